// The entries of a result message. Each function reads one at the cursor into a record that is clear, and leaves the
// record alone when the cursor overruns. Code types are left as the device sent them.
#pragma once

#include "ZqLynsor.h"
#include "common/ByteReader.h"

constexpr size_t kShortCodeSize = 320;
constexpr size_t kWaybillBoxSize = 80;

/// The public code type for a device's.
uint32_t ConvertCodeType(uint32_t nDeviceType);

/// BCR_INFO: a code of up to 256 bytes.
void ReadShortCode(ByteReader& in, ZQ_LYNSOR_CODE_INFO& code);

/// BCR_INFO_EX: the same with quality grades and trigger times.
void ReadShortCodeWithQuality(ByteReader& in, ZQ_LYNSOR_CODE_INFO& code);

/// BCR_BASE_INFO: a code of up to 4096 bytes, followed by quality grades if it says so.
void ReadLongCode(ByteReader& in, ZQ_LYNSOR_CODE_INFO& code);

/// BCR_BASE_INFO as the raw stream has it: without quality grades and trigger times.
void ReadRawLongCode(ByteReader& in, ZQ_LYNSOR_CODE_INFO& code);

/// IM_WAYBILL_DATA.
void ReadWaybillBox(ByteReader& in, ZQ_LYNSOR_WAYBILL_INFO& waybill, bool bWithOcr);

void ReadOcrRow(ByteReader& in, ZQ_LYNSOR_OCR_INFO& row);

ZQ_LYNSOR_AGV_POINT ReadAgvPoint(ByteReader& in);
ZQ_LYNSOR_AGV_BOX ReadAgvBox(ByteReader& in);
