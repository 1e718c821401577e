#include "Modules/ProtocolManager/Base/Common.h"

#include "Modules/ProtocolManager/Base/DeviceRecords.h"
#include "common/Log.h"
#include "common/Text.h"
#include "common/Unzip.h"

#include <algorithm>
#include <unistd.h>

namespace nsZqLynsor {

std::string MakeDeviceId(const ZQ_JT_DEVICE_INFO& device)
{
    return std::string(FieldText(device.chModelName)) + '(' + std::string(FieldText(device.chSerialNumber)) + ')';
}

void ConvertDeviceInfo(const ZQ_GIGE_DEVICE_INFO& source, ZQ_JT_DEVICE_INFO& device)
{
    device.nMajorVer = source.nSpecVersionMajor;
    device.nMinorVer = source.nSpecVersionMinor;
    device.nMacAddrHigh = source.nDevMacHigh;
    device.nMacAddrLow = source.nDevMacLow;
    device.nTLayerType = kTransportLayerGigE;
    device.nIpCfgOption = source.nIpConfigOptions;
    device.nIpCfgCurrent = source.nIpConfigCurrent;
    device.nCurrentIp = source.nCurrentIp;
    device.nCurrentSubNetMask = source.nSubnetMask;
    device.nDefaultGateway = source.nDefaultGateway;
    std::ranges::copy(source.chManufacturerName, device.chManufacturerName);
    std::ranges::copy(source.chModelName, device.chModelName);
    std::ranges::copy(source.chDeviceVersion, device.chDeviceVersion);
    std::ranges::copy(source.chManufacturerInfo, device.chManufacturerSpecificInfo);
    std::ranges::copy(source.chSerialNumber, device.chSerialNumber);
    std::ranges::copy(source.chUserDefinedName, device.chUserDefinedName);
    device.nHostIp = source.nHostIp;
    device.nVendorWord = source.nAckWord72;
    device.nMulticastWord = source.nAckHalf16;
    device.nAckByte32 = source.byAck32;
    device.nAckByte33 = source.byAck33;
    device.nAckByte36 = source.byAck36;
    device.nAckByte37 = source.byAck37;
    device.nAckWord38 = source.nAckHalf38;
    device.nAckByte34 = source.byAck34;
}

uint32_t GetXmlDataFromZipData(const std::string& deviceId, ByteView zip, std::span<uint8_t> output, uint32_t& nLength)
{
    const auto [status, nSize] = UnzipFirstEntry(zip, output);
    switch (status)
    {
    case UnzipStatus::Done:
        nLength = static_cast<uint32_t>(nSize - CutXmlDeclaration(output.first(nSize)));
        return ZQ_LYNSOR_OK;
    case UnzipStatus::OutputTooSmall:
        nLength = static_cast<uint32_t>(std::min<uint64_t>(nSize, UINT32_MAX));
        return ZQ_LYNSOR_E_BUFSMALL;
    case UnzipStatus::EmptyEntry:
        ZQ_LOG_ERROR(deviceId, "GetXmlDataFromZipData failed, zip's item length is 0");
        return ZQ_LYNSOR_E_RESOURCE;
    default:
        ZQ_LOG_ERROR(deviceId, "GetXmlDataFromZipData failed, Can't open zip file");
        return ZQ_LYNSOR_E_RESOURCE;
    }
}

bool FileExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

}  // namespace nsZqLynsor
