#include "Modules/ProtocolManager/Discovery/DeviceEnumerator.h"

#include "Modules/ProtocolManager/Base/Common.h"
#include "Modules/ProtocolManager/LoadLibrary/GigELoadLibrary.h"
#include "common/Log.h"
#include "common/Text.h"

#include <algorithm>

namespace nsZqLynsor {

uint32_t CDeviceEnumeratorBase::EnumDevicesAsync()
{
    if (m_thread.Joinable())
        return ZQ_LYNSOR_E_CALLORDER;

    const bool bStarted = m_thread.Start([this] {
        const std::lock_guard lock(m_discoveryMutex);
        m_nStatus = DoEnumDevices();
    });
    if (!bStarted)
    {
        ZQ_LOG_ERROR("", "ZQ_CreateThread failed");
        return ZQ_LYNSOR_E_RESOURCE;
    }
    return ZQ_LYNSOR_OK;
}

uint32_t CDeviceEnumeratorBase::CollectDevices(ZQ_JT_DEVICE_INFO_LIST& list)
{
    m_thread.Join();
    if (m_nStatus != ZQ_LYNSOR_OK)
        return m_nStatus;

    list = {.nDeviceNum = m_nDeviceCount};
    for (uint32_t i = 0; i < m_nDeviceCount; ++i)
        list.pDeviceInfo[i] = &m_devices[i];
    return ZQ_LYNSOR_OK;
}

uint32_t CDeviceEnumeratorBase::FindIpConflict(const ZQ_JT_DEVICE_INFO& device)
{
    const std::lock_guard lock(m_discoveryMutex);
    const bool bConflict = std::ranges::any_of(std::span(m_devices).first(m_nDeviceCount), [&](const auto& other) {
        return other.nCurrentIp == device.nCurrentIp && other.nHostIp == device.nHostIp &&
               FieldText(other.chSerialNumber) != FieldText(device.chSerialNumber);
    });
    return bConflict ? ZQ_LYNSOR_E_IP_CONFLICT : ZQ_LYNSOR_OK;
}

uint32_t CGigEDeviceEnumerator::SetDiscoveryBroadcastAck(uint32_t bBroadcast)
{
    if (bBroadcast > 1)
        return ZQ_LYNSOR_E_PARAMETER;
    m_bBroadcastAck = bBroadcast;
    return ZQ_LYNSOR_OK;
}

uint32_t CGigEDeviceEnumerator::SetEnumDevTimeout(uint32_t nMillisec)
{
    if (const uint32_t nRet = LoadGigEAllFunctions())
        return nRet;
    return gige::ZQ_GIGE_SetEnumDevTimeout(nMillisec);
}

uint32_t CGigEDeviceEnumerator::DoEnumDevices()
{
    if (const uint32_t nRet = LoadGigEAllFunctions())
        return nRet;

    const NetObject socket(gige::ZQ_GIGE_CreateNetObject(true, 0));
    if (!socket)
    {
        ZQ_LOG_ERROR("", "ZQ_GIGE_CreateNetObject failed!");
        return ZQ_LYNSOR_E_RESOURCE;
    }

    int32_t nCount = 0;
    const uint32_t nRet =
        gige::ZQ_GIGE_EnumDevice(socket.get(), &nCount, m_answers.data(), kMaxDeviceCount, m_bBroadcastAck, m_nMask);
    if (nRet != ZQ_LYNSOR_OK)
    {
        ZQ_LOG_ERROR("", "ZQ_GIGE_EnumDevice failed! Ret[0x%x]", nRet);
        return nRet;
    }

    m_nDeviceCount = std::clamp<int32_t>(nCount, 0, kMaxDeviceCount);
    for (uint32_t i = 0; i < m_nDeviceCount; ++i)
    {
        ConvertDeviceInfo(m_answers[i], m_devices[i]);
        m_devices[i].nDeviceType = m_answers[i].nAckWord56;
    }
    return ZQ_LYNSOR_OK;
}

}  // namespace nsZqLynsor
