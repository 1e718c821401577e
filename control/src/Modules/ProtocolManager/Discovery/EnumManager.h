#pragma once

#include "Modules/ProtocolManager/Base/DeviceRecords.h"

namespace nsZqLynsor {

enum class SortKind : int32_t
{
    None = -1,
    BySerialNumber = 0,
    ByUserName = 1,
    ByIpAscending = 2,
    ByIpDescending = 3,
};

/// The operations that need no device object. For a transport layer other than kTransportLayerGigE they do nothing
/// and answer 0.
class EnumManager
{
public:
    /// nMask is one of the kEnumMask values.
    static uint32_t EnumDevices(uint32_t nTLayerType, uint32_t nMask, ZQ_JT_DEVICE_INFO_LIST* pList);
    /// Keeps the devices of one manufacturer.
    static uint32_t EnumDevicesEx(uint32_t nTLayerType, uint32_t nMask, ZQ_JT_DEVICE_INFO_LIST* pList,
                                  const char* pManufacturer);
    /// A null or empty manufacturer keeps every device.
    static uint32_t EnumDevicesEx2(uint32_t nTLayerType, uint32_t nMask, ZQ_JT_DEVICE_INFO_LIST* pList,
                                   const char* pManufacturer, SortKind enSort);
    static uint32_t SetEnumDevTimeout(uint32_t nTLayerType, uint32_t nMillisec);
    static bool IsDeviceAccessible(uint32_t nTLayerType, const ZQ_JT_DEVICE_INFO* pDevInfo, uint32_t nAccessMode);
};

}  // namespace nsZqLynsor
