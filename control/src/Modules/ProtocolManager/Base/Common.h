#pragma once

#include "ZQGigEVision.h"
#include "common/ByteReader.h"

#include <string>

namespace nsZqLynsor {

/// "Model(Serial)": how log lines name a device.
std::string MakeDeviceId(const ZQ_JT_DEVICE_INFO& device);

/// Copies what a device says of itself, except its type code. Reserved bytes are not written.
void ConvertDeviceInfo(const ZQ_GIGE_DEVICE_INFO& source, ZQ_JT_DEVICE_INFO& device);

/// Unpacks a zipped description file, without its byte-order mark and the XML declaration behind such a mark.
/// @retval ZQ_LYNSOR_E_BUFSMALL  nLength is the size that the output needs.
uint32_t GetXmlDataFromZipData(const std::string& deviceId, ByteView zip, std::span<uint8_t> output, uint32_t& nLength);

bool FileExists(const std::string& path);

/// Steps a counter whose low byte is never 0: that byte goes from 255 back to 1.
constexpr uint32_t StepCounter(uint32_t nCounter)
{
    return (nCounter + 1) % 256 != 0 ? nCounter + 1 : nCounter - 254;
}

}  // namespace nsZqLynsor
