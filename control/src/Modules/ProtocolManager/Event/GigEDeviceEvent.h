#pragma once

#include "Modules/ProtocolManager/Event/DeviceEventNotification.h"
#include "Modules/ProtocolManager/LoadLibrary/GigELoadLibrary.h"

namespace nsZqLynsor {

/// Registers a device's callbacks, from its first open on. A null callback cancels.
class CDeviceEventGrab
{
public:
    virtual ~CDeviceEventGrab() = default;

    virtual uint32_t RegisterExceptionCallBack(ZQ_GIGE_ExceptionCallBack pfnCallBack, void* pUser) = 0;
    virtual uint32_t RegisterAllEventCallBack(ZQ_GIGE_EventCallBack pfnCallBack, void* pUser) = 0;
    virtual uint32_t RegisterEventCallBackEx(const char* pEventName, ZQ_GIGE_EventCallBack pfnCallBack,
                                             void* pUser) = 0;
    virtual uint32_t RegisterAllEventCallBackJava(ZQ_GIGE_EventCallBackJava pfnCallBack, void* pUser) = 0;
    virtual uint32_t RegisterEventCallBackExJava(const char* pEventName, ZQ_GIGE_EventCallBackJava pfnCallBack,
                                                 void* pUser) = 0;
    virtual uint32_t RegisterTriggerCallBack(ZQ_GIGE_TriggerCallBack pfnCallBack, void* pUser) = 0;
    virtual uint32_t RegisterLeaderEventCallBack(ZQ_GIGE_LeaderEventCallBack pfnCallBack, void* pUser) = 0;
    virtual uint32_t EnableEventNotification(const char* pEventName) = 0;
    virtual uint32_t DisableEventNotification(const char* pEventName) = 0;
};

/// The transport library keeps the registrations and calls back on its own threads.
class CGigEDeviceEvent final : public CDeviceEventGrab
{
public:
    void Init(const std::string& deviceId, void* hTransport, CGenICam& genICam);

    uint32_t RegisterExceptionCallBack(ZQ_GIGE_ExceptionCallBack pfnCallBack, void* pUser) override;
    uint32_t RegisterAllEventCallBack(ZQ_GIGE_EventCallBack pfnCallBack, void* pUser) override;
    uint32_t RegisterEventCallBackEx(const char* pEventName, ZQ_GIGE_EventCallBack pfnCallBack, void* pUser) override;
    uint32_t RegisterAllEventCallBackJava(ZQ_GIGE_EventCallBackJava pfnCallBack, void* pUser) override;
    uint32_t RegisterEventCallBackExJava(const char* pEventName, ZQ_GIGE_EventCallBackJava pfnCallBack,
                                         void* pUser) override;
    uint32_t RegisterTriggerCallBack(ZQ_GIGE_TriggerCallBack pfnCallBack, void* pUser) override;
    uint32_t RegisterLeaderEventCallBack(ZQ_GIGE_LeaderEventCallBack pfnCallBack, void* pUser) override;
    uint32_t EnableEventNotification(const char* pEventName) override;
    uint32_t DisableEventNotification(const char* pEventName) override;

private:
    template <typename Function, typename... Arguments>
    uint32_t RegisterWithEventList(const char* pCaller, const char* pClosedLine, const char* pFailureLine,
                                   const Function& registration, Arguments... arguments);

    void* m_hTransport = nullptr;
    CGenICam* m_pGenICam = nullptr;
    std::string m_deviceId;
    DeviceEventNotification m_notification;
};

}  // namespace nsZqLynsor
