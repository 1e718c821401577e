#pragma once

#include "Modules/ProtocolManager/Discovery/DeviceEnumerator.h"
#include "Modules/ProtocolManager/Discovery/EnumManager.h"

#include <string_view>

namespace nsZqLynsor {

/// Appends as many as the list has room for.
void AppendDevices(ZQ_JT_DEVICE_INFO_LIST& list, const ZQ_JT_DEVICE_INFO_LIST& more);

/// An empty name keeps every device.
void KeepManufacturer(ZQ_JT_DEVICE_INFO_LIST& list, std::string_view manufacturer);

/// The process's one enumerator, and the lock that lets one enumeration run at a time.
class DeviceEnumManager
{
public:
    static DeviceEnumManager& GetInstance();

    CGigEDeviceEnumerator& Enumerator() { return m_enumerator; }

    uint32_t EnumDevices(uint32_t nMask, ZQ_JT_DEVICE_INFO_LIST* pList)
    {
        return EnumDevicesEx2(nMask, pList, nullptr, SortKind::None);
    }
    uint32_t EnumDevicesEx2(uint32_t nMask, ZQ_JT_DEVICE_INFO_LIST* pList, const char* pManufacturer, SortKind enSort);

private:
    CMutex m_mutex;
    CGigEDeviceEnumerator m_enumerator;
};

}  // namespace nsZqLynsor
