/*
 * Gives the engine's parts one set of status numbers and turns the signed codes of the lower
 * checks into them. Zero means success in both sets. Code that receives an internal code passes it
 * through ZQB_MapErrorCode before returning it, so the two numberings have to stay in step.
 */
#pragma once

#include <cstdint>

namespace nsWaybill {

/// The engine's statuses. They never leave the waybill module.
constexpr uint32_t ZQB_OK = 0;
constexpr uint32_t ZQB_E_UNKNOWN = 0x10000000;
constexpr uint32_t ZQB_E_HANDLE = 0x10000001;  ///< No handle, or bad creation parameters.
constexpr uint32_t ZQB_E_MEM_NULL = 0x10000002;
constexpr uint32_t ZQB_E_MEM_ALIGNMENT = 0x10000003;
constexpr uint32_t ZQB_E_MEM_TOO_SMALL = 0x10000004;
constexpr uint32_t ZQB_E_MEM_SIZE_UNALIGNED = 0x10000005;
constexpr uint32_t ZQB_E_MEM_BASE_UNALIGNED = 0x10000006;
constexpr uint32_t ZQB_E_IMAGE_FORMAT = 0x10000007;
constexpr uint32_t ZQB_E_IMAGE_SIZE = 0x10000008;
constexpr uint32_t ZQB_E_IMAGE_STEP = 0x10000009;
constexpr uint32_t ZQB_E_IMAGE_PLANE = 0x1000000A;
constexpr uint32_t ZQB_E_CONFIG_TYPE = 0x1000000B;
constexpr uint32_t ZQB_E_CONFIG_SIZE = 0x1000000C;
constexpr uint32_t ZQB_E_PROCESS_TYPE = 0x1000000D;
constexpr uint32_t ZQB_E_PROCESS_SIZE = 0x1000000E;
constexpr uint32_t ZQB_E_PARAM_INDEX = 0x10000011;
constexpr uint32_t ZQB_E_PARAM_VALUE = 0x10000012;
constexpr uint32_t ZQB_E_PARAM_COUNT = 0x10000013;
constexpr uint32_t ZQB_E_NULL = 0x10000014;
constexpr uint32_t ZQB_E_OVERFLOW = 0x10000015;
constexpr uint32_t ZQB_E_ARGUMENT = 0x10000019;
constexpr uint32_t ZQB_E_PLANE_SIZE = 0x1000001A;
constexpr uint32_t ZQB_E_PLANE_STEP = 0x1000001B;
constexpr uint32_t ZQB_E_ALLOCATION = 0x1000002B;

/// The internal codes of the descriptor check and the short tabs.
constexpr int32_t kInternalFormat = -8;
constexpr int32_t kInternalSize = -9;
constexpr int32_t kInternalStep = -10;
constexpr int32_t kInternalPlane = -11;
constexpr int32_t kInternalNull = -21;
constexpr int32_t kInternalArgument = -26;

/// Internal code -(k + 1) stands for status ZQB_E_UNKNOWN + k.
constexpr uint32_t ZQB_MapErrorCode(int32_t nInternal)
{
    constexpr int32_t kLowestInternal = -29;
    if (nInternal == 0)
        return ZQB_OK;
    // The one positive code does not fit the formula, so it takes the number after the last mapped
    // one, which is 0x1000001C for -29.
    if (nInternal == 1)
        return 0x1000001D;
    // The range is tested before the negation below, which would overflow for the least int32_t.
    if (nInternal < kLowestInternal || nInternal > 1)
        return ZQB_E_UNKNOWN;
    // For example kInternalFormat, -8, gives k = 7 and so 0x10000007, ZQB_E_IMAGE_FORMAT; -1 gives
    // ZQB_E_UNKNOWN itself.
    return ZQB_E_UNKNOWN + static_cast<uint32_t>(-nInternal - 1);
}

constexpr uint32_t ZQB_CheckPointer(const void* p)
{
    return p ? ZQB_OK : ZQB_E_NULL;
}

}  // namespace nsWaybill
