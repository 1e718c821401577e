#include "Modules/ProtocolManager/Discovery/EnumManager.h"

#include "Modules/ProtocolManager/Device/GigEDevice.h"
#include "Modules/ProtocolManager/Discovery/DeviceEnumManager.h"
#include "Modules/ProtocolManager/System/SystemManager.h"

namespace nsZqLynsor {

uint32_t EnumManager::EnumDevices(uint32_t nTLayerType, uint32_t nMask, ZQ_JT_DEVICE_INFO_LIST* pList)
{
    return EnumDevicesEx2(nTLayerType, nMask, pList, nullptr, SortKind::None);
}

uint32_t EnumManager::EnumDevicesEx(uint32_t nTLayerType, uint32_t nMask, ZQ_JT_DEVICE_INFO_LIST* pList,
                                    const char* pManufacturer)
{
    if (nTLayerType == kTransportLayerGigE && !pManufacturer)
        return ZQ_LYNSOR_E_PARAMETER;
    return EnumDevicesEx2(nTLayerType, nMask, pList, pManufacturer, SortKind::None);
}

uint32_t EnumManager::EnumDevicesEx2(uint32_t nTLayerType, uint32_t nMask, ZQ_JT_DEVICE_INFO_LIST* pList,
                                     const char* pManufacturer, SortKind enSort)
{
    if (nTLayerType != kTransportLayerGigE)
        return ZQ_LYNSOR_OK;
    SystemManager::Init();
    return DeviceEnumManager::GetInstance().EnumDevicesEx2(nMask, pList, pManufacturer, enSort);
}

uint32_t EnumManager::SetEnumDevTimeout(uint32_t nTLayerType, uint32_t nMillisec)
{
    if (nTLayerType != kTransportLayerGigE)
        return ZQ_LYNSOR_OK;
    SystemManager::Init();
    return DeviceEnumManager::GetInstance().Enumerator().SetEnumDevTimeout(nMillisec);
}

bool EnumManager::IsDeviceAccessible(uint32_t nTLayerType, const ZQ_JT_DEVICE_INFO* pDevInfo, uint32_t nAccessMode)
{
    if (nTLayerType != kTransportLayerGigE || !pDevInfo || pDevInfo->nTLayerType != kTransportLayerGigE)
        return false;
    SystemManager::Init();
    return CGigEDevice::IsDeviceAccessible(*pDevInfo, nAccessMode);
}

}  // namespace nsZqLynsor
