#pragma once

#include "MsgChannelModule/EventPacket.h"
#include "ZQGigEVision.h"
#include "common/Descriptor.h"
#include "common/HandleGate.h"
#include "common/Mutex.h"
#include "common/Thread.h"

#include <array>
#include <string>

class CNetUdp;

/// The host's end of a device's message channel: acknowledges events and calls the callback registered for each.
class CGigEVisionMsgChannel
{
public:
    /// The gate is that of the handle whose callbacks this channel runs.
    CGigEVisionMsgChannel(std::string_view deviceTag, const CHandleGate& gate) : m_deviceTag(deviceTag), m_gate(gate) {}
    ~CGigEVisionMsgChannel() { Release(); }

    static bool IsEventChannelSupported(uint32_t nGvcpCapability);

    /// For every event thread that starts later.
    static void SetJavaAttachDetach(ZQ_GIGE_JavaAttachHook pfnAttach, ZQ_GIGE_JavaDetachHook pfnDetach,
                                    void* pVirtualMachine);

    /// The socket is borrowed, and the thread's alone while that runs.
    void SetNetModule(CNetUdp* pNet) { m_pNet = pNet; }
    uint32_t StartEventThread();
    /// Waits for a callback that is running. The registrations stay.
    void StopEventThread();
    /// Stops, and forgets the socket and the registrations.
    void Release();

    // Only while the thread runs.
    uint32_t RegisterAllEventCallBack(ZQ_GIGE_EventCallBack pfnCallBack, void* pUser, const ZQ_LYNSOR_EVENT_LIST* pList)
    {
        return RegisterAll({pfnCallBack, nullptr, pUser}, pList);
    }
    uint32_t RegisterAllEventCallBackJava(ZQ_GIGE_EventCallBackJava pfnCallBack, void* pUser,
                                          const ZQ_LYNSOR_EVENT_LIST* pList)
    {
        return RegisterAll({nullptr, pfnCallBack, pUser}, pList);
    }
    uint32_t RegisterEventCallBack(const char* pName, ZQ_GIGE_EventCallBack pfnCallBack, void* pUser,
                                   const ZQ_LYNSOR_EVENT_LIST* pList)
    {
        return RegisterOne(pName, {pfnCallBack, nullptr, pUser}, pList);
    }
    uint32_t RegisterEventCallBackJava(const char* pName, ZQ_GIGE_EventCallBackJava pfnCallBack, void* pUser,
                                       const ZQ_LYNSOR_EVENT_LIST* pList)
    {
        return RegisterOne(pName, {nullptr, pfnCallBack, pUser}, pList);
    }

private:
    struct Listener
    {
        ZQ_GIGE_EventCallBack pfnCallBack;
        ZQ_GIGE_EventCallBackJava pfnCallBackJava;
        void* pUser;
    };

    struct Registration
    {
        ZQ_LYNSOR_EVENT_ENTRY event;
        Listener listener;
    };

    uint32_t RegisterAll(const Listener& listener, const ZQ_LYNSOR_EVENT_LIST* pList);
    uint32_t RegisterOne(const char* pName, const Listener& listener, const ZQ_LYNSOR_EVENT_LIST* pList);
    uint32_t CheckRegistration(const ZQ_LYNSOR_EVENT_LIST* pList) const;

    void EventThread();
    void EventThreadProc(void* pJavaEnvironment);
    void Acknowledge(const EventPacket& packet, uint32_t nAddress, uint16_t nPort);
    ZQ_GIGE_EVENT_INFO* UpdateRecord(const DeviceEvent& event, bool bExtendedIds);
    void Deliver(ZQ_GIGE_EVENT_INFO& record, const EventPacket& packet, void* pJavaEnvironment);

    const std::string m_deviceTag;
    const CHandleGate& m_gate;
    CNetUdp* m_pNet = nullptr;
    uint16_t m_nAnswerCode = 0;

    CMutex m_registrationMutex;  // Never held during a callback.
    std::array<std::optional<Registration>, ZQ_GIGE_MAX_EVENTS> m_registrations;
    /// The record of each registration. Only the event thread writes here, so none changes under its callback.
    std::array<ZQ_GIGE_EVENT_INFO, ZQ_GIGE_MAX_EVENTS> m_table{};

    std::atomic<bool> m_bRunning{false};
    CDescriptor m_stopSignal;
    CThread m_thread;
};
