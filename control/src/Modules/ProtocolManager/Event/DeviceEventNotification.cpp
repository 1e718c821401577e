#include "Modules/ProtocolManager/Event/DeviceEventNotification.h"

#include "Modules/ProtocolManager/GenlCam/GenICamImpl.h"
#include "common/Log.h"

namespace nsZqLynsor {

void DeviceEventNotification::Init(const std::string& deviceId, CGenICam* pGenICam)
{
    m_deviceId = deviceId;
    m_pGenICam = pGenICam;
}

uint32_t DeviceEventNotification::SetEventNotification(const char* pEventName, uint32_t nValue)
{
    if (!pEventName)
        return ZQ_LYNSOR_E_PARAMETER;
    if (!m_pGenICam)
        return ZQ_LYNSOR_E_CALLORDER;

    if (const uint32_t nRet = m_pGenICam->SetEnumValueByString("EventSelector", pEventName))
    {
        ZQ_LOG_ERROR(m_deviceId, "SetEnumValueByString failed! NodeName[EventSelector], Value[%s]", pEventName);
        return nRet;
    }
    const uint32_t nRet = m_pGenICam->SetEnumValue("EventNotification", nValue);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "SetEnumValue failed! NodeName[EventNotification], Value[%d]", nValue);
    return nRet;
}

}  // namespace nsZqLynsor
