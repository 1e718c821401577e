#include "Modules/ProtocolManager/Discovery/DeviceEnumManager.h"

#include "common/Immortal.h"
#include "common/Log.h"
#include "common/Text.h"

#include <algorithm>
#include <span>

namespace nsZqLynsor {
namespace {

bool IsKnownMask(uint32_t nMask)
{
    return nMask == kEnumMaskStandard || nMask == kEnumMaskFamily1 || nMask == kEnumMaskFamily2 ||
           nMask == kEnumMaskFamily3 || nMask == kEnumMaskFamily4;
}

void Sort(ZQ_JT_DEVICE_INFO_LIST& list, SortKind enSort)
{
    const auto precedes = [enSort](const ZQ_JT_DEVICE_INFO* pLeft, const ZQ_JT_DEVICE_INFO* pRight) {
        switch (enSort)
        {
        case SortKind::BySerialNumber:
            return FieldText(pLeft->chSerialNumber) < FieldText(pRight->chSerialNumber);
        case SortKind::ByUserName:
            return FieldText(pLeft->chUserDefinedName) < FieldText(pRight->chUserDefinedName);
        case SortKind::ByIpAscending:
            return pLeft->nCurrentIp < pRight->nCurrentIp;
        case SortKind::ByIpDescending:
            return pLeft->nCurrentIp > pRight->nCurrentIp;
        default:
            return false;
        }
    };
    std::stable_sort(list.pDeviceInfo, list.pDeviceInfo + list.nDeviceNum, precedes);
}

}  // namespace

void AppendDevices(ZQ_JT_DEVICE_INFO_LIST& list, const ZQ_JT_DEVICE_INFO_LIST& more)
{
    const uint32_t nCount = std::min(more.nDeviceNum, kMaxDeviceCount - list.nDeviceNum);
    std::copy_n(more.pDeviceInfo, nCount, list.pDeviceInfo + list.nDeviceNum);
    list.nDeviceNum += nCount;
}

void KeepManufacturer(ZQ_JT_DEVICE_INFO_LIST& list, std::string_view manufacturer)
{
    if (manufacturer.empty())
        return;
    const auto others = std::ranges::remove_if(std::span(list.pDeviceInfo, list.nDeviceNum), [&](const auto* pDevice) {
        return FieldText(pDevice->chManufacturerName) != manufacturer;
    });
    std::ranges::fill(others, nullptr);
    list.nDeviceNum -= others.size();
}

DeviceEnumManager& DeviceEnumManager::GetInstance()
{
    static Immortal<DeviceEnumManager> manager;
    return *manager;
}

uint32_t DeviceEnumManager::EnumDevicesEx2(uint32_t nMask, ZQ_JT_DEVICE_INFO_LIST* pList, const char* pManufacturer,
                                           SortKind enSort)
{
    if (!pList)
    {
        ZQ_LOG_ERROR("", "Parameter pstDevList is NULL");
        return ZQ_LYNSOR_E_PARAMETER;
    }
    if (!IsKnownMask(nMask))
    {
        ZQ_LOG_ERROR("", "Invalid TLayerType[0x%x]", nMask);
        return ZQ_LYNSOR_E_SUPPORT;
    }

    *pList = {};
    if (nMask == kEnumMaskFamily2)  // These devices listen on a port that an open never uses.
        return ZQ_LYNSOR_OK;

    const std::lock_guard lock(m_mutex);
    m_enumerator.SetMask(nMask);
    if (const uint32_t nRet = m_enumerator.EnumDevicesAsync())
        return nRet;
    ZQ_JT_DEVICE_INFO_LIST found{};
    if (const uint32_t nRet = m_enumerator.CollectDevices(found))
        return nRet;

    AppendDevices(*pList, found);
    KeepManufacturer(*pList, TextOrEmpty(pManufacturer));
    Sort(*pList, enSort);
    return ZQ_LYNSOR_OK;
}

}  // namespace nsZqLynsor
