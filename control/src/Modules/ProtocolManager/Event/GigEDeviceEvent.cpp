#include "Modules/ProtocolManager/Event/GigEDeviceEvent.h"

#include "Modules/ProtocolManager/GenlCam/GenICamImpl.h"
#include "common/Log.h"

namespace nsZqLynsor {
namespace {

constexpr const char* kAllEventsClosed = "Register AllEvent CallBack failed, IsOpen[false], Ret[0x%x]";
constexpr const char* kOneEventClosed = "Register Event CallBackEx failed, IsOpen[false], Ret[0x%x]";
constexpr const char* kOneEventFailed = "Register Event CallBackEx failed, Ret[0x%x]";

}  // namespace

void CGigEDeviceEvent::Init(const std::string& deviceId, void* hTransport, CGenICam& genICam)
{
    m_deviceId = deviceId;
    m_hTransport = hTransport;
    m_pGenICam = &genICam;
    m_notification.Init(deviceId, &genICam);
}

uint32_t CGigEDeviceEvent::RegisterExceptionCallBack(ZQ_GIGE_ExceptionCallBack pfnCallBack, void* pUser)
{
    if (!m_hTransport)
    {
        ZQ_LOG_ERROR(m_deviceId, "Register Exception CallBack failed, IsOpen[false], Ret[0x%x]", ZQ_LYNSOR_E_CALLORDER);
        return ZQ_LYNSOR_E_CALLORDER;
    }

    const uint32_t nRet = gige::ZQ_GIGE_RegisterExceptionCallBack(m_hTransport, pfnCallBack, pUser);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "Register Exception CallBack failed, Ret[0x%x]", nRet);
    else if (pfnCallBack)
        ZQ_LOG_INFO(m_deviceId, "Register Exception CallBack success!");
    else
        ZQ_LOG_INFO(m_deviceId, "Cancel Register Exception CallBack success!");
    return nRet;
}

/// The transport library knows no description file, so each registration brings it the events' names and ids.
template <typename Function, typename... Arguments>
uint32_t CGigEDeviceEvent::RegisterWithEventList(const char* pCaller, const char* pClosedLine, const char* pFailureLine,
                                                 const Function& registration, Arguments... arguments)
{
    if (!m_hTransport)
    {
        ZQ_LOG_AS(kLogError, pCaller, m_deviceId, pClosedLine, ZQ_LYNSOR_E_CALLORDER);
        return ZQ_LYNSOR_E_CALLORDER;
    }

    const std::unique_ptr<ZQ_LYNSOR_EVENT_LIST> pEvents(new (std::nothrow) ZQ_LYNSOR_EVENT_LIST{});
    if (!pEvents)
        return ZQ_LYNSOR_E_RESOURCE;
    if (const uint32_t nRet = m_pGenICam->GetEventSelectorList(pEvents.get()))
    {
        ZQ_LOG_AS(kLogError, pCaller, m_deviceId, "[GetEventSelectorList] failed. Ret[0x%x]", nRet);
        return nRet;
    }

    const uint32_t nRet = registration(m_hTransport, arguments..., pEvents.get());
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_AS(kLogError, pCaller, m_deviceId, pFailureLine, nRet);
    return nRet;
}

uint32_t CGigEDeviceEvent::RegisterAllEventCallBack(ZQ_GIGE_EventCallBack pfnCallBack, void* pUser)
{
    return RegisterWithEventList(__func__, kAllEventsClosed, "Register AllEvent CallBack failed, Ret[0x%x]",
                                 gige::ZQ_GIGE_RegisterAllEventCallBack, pfnCallBack, pUser);
}

uint32_t CGigEDeviceEvent::RegisterEventCallBackEx(const char* pEventName, ZQ_GIGE_EventCallBack pfnCallBack,
                                                   void* pUser)
{
    return RegisterWithEventList(__func__, kOneEventClosed, kOneEventFailed, gige::ZQ_GIGE_RegisterEventCallBack,
                                 pEventName, pfnCallBack, pUser);
}

uint32_t CGigEDeviceEvent::RegisterAllEventCallBackJava(ZQ_GIGE_EventCallBackJava pfnCallBack, void* pUser)
{
    return RegisterWithEventList(__func__, kAllEventsClosed, "Register AllEvent java CallBack failed, Ret[0x%x]",
                                 gige::ZQ_GIGE_RegisterAllEventCallBackJava, pfnCallBack, pUser);
}

uint32_t CGigEDeviceEvent::RegisterEventCallBackExJava(const char* pEventName, ZQ_GIGE_EventCallBackJava pfnCallBack,
                                                       void* pUser)
{
    return RegisterWithEventList(__func__, kOneEventClosed, kOneEventFailed, gige::ZQ_GIGE_RegisterEventCallBackJava,
                                 pEventName, pfnCallBack, pUser);
}

uint32_t CGigEDeviceEvent::RegisterTriggerCallBack(ZQ_GIGE_TriggerCallBack pfnCallBack, void* pUser)
{
    return m_hTransport ? gige::ZQ_GIGE_RegisterTriggerCallback(m_hTransport, pfnCallBack, pUser)
                        : ZQ_LYNSOR_E_CALLORDER;
}

uint32_t CGigEDeviceEvent::RegisterLeaderEventCallBack(ZQ_GIGE_LeaderEventCallBack pfnCallBack, void* pUser)
{
    return m_hTransport ? gige::ZQ_GIGE_RegisterLeaderEventCallBack(m_hTransport, pfnCallBack, pUser)
                        : ZQ_LYNSOR_E_CALLORDER;
}

uint32_t CGigEDeviceEvent::EnableEventNotification(const char* pEventName)
{
    return m_notification.SetEventNotification(pEventName, 1);
}

uint32_t CGigEDeviceEvent::DisableEventNotification(const char* pEventName)
{
    return m_notification.SetEventNotification(pEventName, 0);
}

}  // namespace nsZqLynsor
