/*
 * Runs the host's side of a camera's event channel on a single thread. The thread sleeps until the
 * socket or a stop signal becomes readable, parses the datagram, acknowledges it if asked, drops
 * an immediate repeat and hands each registered event to its callback. Registrations come from
 * other threads and are read here under a mutex, while the records passed to callbacks are filled
 * by the event thread. The socket has to be set before the thread starts, and registrations are
 * accepted only once it runs.
 */
#include "MsgChannelModule/GigEVisionMsgChannel.h"

#include "CallbackKinds.h"
#include "NetModule/NetUdp.h"
#include "common/ByteWriter.h"
#include "common/Clock.h"
#include "common/Log.h"
#include "common/Text.h"

#include <sys/eventfd.h>

namespace {

constexpr uint32_t kCapabilityEvents = 0x08 | 0x10;  // With or without data.

struct JavaHooks
{
    ZQ_GIGE_JavaAttachHook pfnAttach = nullptr;
    ZQ_GIGE_JavaDetachHook pfnDetach = nullptr;
    void* pVirtualMachine = nullptr;
};

// Neither has a destructor, so event threads can outlive the exit handlers.
constinit std::mutex g_javaMutex;
constinit JavaHooks g_javaHooks;

// Hands out a copy, so the hooks themselves run without the mutex and all three values stem from
// the same call to SetJavaAttachDetach.
JavaHooks CurrentJavaHooks()
{
    std::lock_guard lock(g_javaMutex);
    return g_javaHooks;
}

}  // namespace

bool CGigEVisionMsgChannel::IsEventChannelSupported(uint32_t nGvcpCapability)
{
    // One of the two bits is enough: 0x08, 0x10 and 0x18 pass, 0x07 does not.
    return (nGvcpCapability & kCapabilityEvents) != 0;
}

void CGigEVisionMsgChannel::SetJavaAttachDetach(ZQ_GIGE_JavaAttachHook pfnAttach, ZQ_GIGE_JavaDetachHook pfnDetach,
                                                void* pVirtualMachine)
{
    std::lock_guard lock(g_javaMutex);
    g_javaHooks = {pfnAttach, pfnDetach, pVirtualMachine};
}

uint32_t CGigEVisionMsgChannel::StartEventThread()
{
    // Only the caller that turns the flag from false to true goes on, so a second start returns 0
    // and makes no second thread. The flag has to be up before the thread exists, because its loop
    // tests it.
    if (m_bRunning.exchange(true))
        return 0;
    // Made before the thread, which puts this descriptor in its poll list. A counter of 0 is not
    // readable, so the thread sleeps until StopEventThread writes to it.
    m_stopSignal = CDescriptor(eventfd(0, EFD_CLOEXEC));
    if (m_stopSignal && m_thread.Start([this] { EventThread(); }, CThread::Priority::RealTime))
        return 0;
    // Taken back so that a later start can try again and registrations are refused meanwhile.
    m_bRunning = false;
    return ZQ_LYNSOR_E_RESOURCE;
}

void CGigEVisionMsgChannel::StopEventThread()
{
    // The flag falls before the write, so the woken thread finds it false. The thread waits
    // without a time limit; without the write it would sleep until the next datagram.
    if (m_bRunning.exchange(false))
        eventfd_write(m_stopSignal.Get(), 1);
    m_thread.Join();
    // Closed only after the join, since the thread polls this descriptor to its end.
    m_stopSignal.Close();
}

void CGigEVisionMsgChannel::Release()
{
    // Has to come first: the thread uses the socket and fills the records until it has been
    // joined.
    StopEventThread();
    m_pNet = nullptr;
    m_registrations.fill(std::nullopt);
    m_table.fill({});
}

// Entry i of the list goes to slot i and replaces what was there. Slots past the end of the list
// keep their registrations: after a list of 5, a list of 3 changes slots 0 to 2 only.
uint32_t CGigEVisionMsgChannel::RegisterAll(const Listener& listener, const ZQ_LYNSOR_EVENT_LIST* pList)
{
    if (const uint32_t nRet = CheckRegistration(pList))
        return nRet;

    std::lock_guard lock(m_registrationMutex);
    for (size_t i = 0; i < pList->nEventNum; ++i)
        m_registrations[i] = {pList->stEvents[i], listener};
    return 0;
}

uint32_t CGigEVisionMsgChannel::RegisterOne(const char* pName, const Listener& listener,
                                            const ZQ_LYNSOR_EVENT_LIST* pList)
{
    if (!pName)
        return ZQ_LYNSOR_E_PARAMETER;
    if (const uint32_t nRet = CheckRegistration(pList))
        return nRet;

    // The slot is the position in the caller's list, so registering an event again replaces the
    // earlier callback only if the list has kept its order.
    for (size_t i = 0; i < pList->nEventNum; ++i)
    {
        if (FieldText(pList->stEvents[i].chEventName) == pName)
        {
            std::lock_guard lock(m_registrationMutex);
            m_registrations[i] = {pList->stEvents[i], listener};
            return 0;
        }
    }
    // The name is not in the list. The code is the same as for a channel that is not running.
    return ZQ_LYNSOR_E_SUPPORT;
}

uint32_t CGigEVisionMsgChannel::CheckRegistration(const ZQ_LYNSOR_EVENT_LIST* pList) const
{
    if (!m_bRunning)
        return ZQ_LYNSOR_E_SUPPORT;
    // The cast turns a negative count such as -1 into 4294967295, which fails the limit. A count
    // of 0 passes and registers nothing.
    return pList && static_cast<uint32_t>(pList->nEventNum) <= m_table.size() ? 0 : ZQ_LYNSOR_E_PARAMETER;
}

void CGigEVisionMsgChannel::EventThread()
{
    // Lives until the function returns, so it spans the Java hooks as well as the callbacks.
    const CHandleGate::InCallback inCallback(m_gate, kEventCallback);
    const auto nThreadId = static_cast<int>(pthread_self());
    ZQ_LOG_INFO(m_deviceTag, "GigE EventThread Start, ThreadId[%d]", nThreadId);
    if (m_pNet)
    {
        // One copy serves both ends of the thread, so the detach hook belongs to the attach hook
        // even if the hooks are replaced in between. Without an attach hook, Java callbacks get a
        // null environment.
        const JavaHooks java = CurrentJavaHooks();
        EventThreadProc(java.pfnAttach ? java.pfnAttach(java.pVirtualMachine) : nullptr);
        if (java.pfnDetach)
            java.pfnDetach(java.pVirtualMachine);
    }
    else
        ZQ_LOG_WARNING(m_deviceTag, "Gvsp Module is NULL.");
    ZQ_LOG_INFO(m_deviceTag, "GigE EventThread End, ThreadId[%d]", nThreadId);
}

void CGigEVisionMsgChannel::EventThreadProc(void* pJavaEnvironment)
{
    std::array<uint8_t, kGvcpMaxDatagram> datagram;
    // Holds only the id just before: of 7, 7, 8 the second 7 is acknowledged but not delivered,
    // while 7, 8, 7 is delivered three times. The start value 0 is no valid request id in GVCP.
    uint16_t nPreviousId = 0;
    m_nAnswerCode = 0;
    pollfd sources[] = {{m_pNet->GetSocket(), POLLIN}, {m_stopSignal.Get(), POLLIN}};
    while (m_bRunning)
    {
        // The stop signal is never read, so once written it stays readable and no later wait can
        // block.
        WaitForAny(sources, Deadline::AfterMs(kWaitForever));
        uint32_t nAddress = 0;
        uint16_t nPort = 0;
        // The wait is already over, hence the timeout of 0. After a stop signal there may be no
        // datagram at all.
        const int nLength = m_pNet->UDP_ReadnTimeout(datagram.data(), datagram.size(), &nAddress, &nPort, 0);
        // A negative result becomes an empty span; converted to a size as it is, -1 would be a
        // huge length.
        auto packet = EventPacket::Parse(std::span(datagram).first(std::max(nLength, 0)));
        if (!packet)
            continue;

        // Comes before the callbacks, so a slow one cannot delay the answer, and before the test
        // for repeats, so a repeat is answered too.
        if (packet->bAckWanted)
            Acknowledge(*packet, nAddress, nPort);
        // The device repeats a packet whose acknowledge was lost.
        if (std::exchange(nPreviousId, packet->nRequestId) == packet->nRequestId)
            continue;

        while (const auto event = packet->NextEvent())
        {
            if (ZQ_GIGE_EVENT_INFO* pRecord = UpdateRecord(*event, packet->bExtendedIds))
                Deliver(*pRecord, *packet, pJavaEnvironment);
        }
    }
}

void CGigEVisionMsgChannel::Acknowledge(const EventPacket& packet, uint32_t nAddress, uint16_t nPort)
{
    // In GVCP an acknowledge has the code of its command plus one, as 0x00C1 answers 0x00C0.
    if (packet.nCommand == kCmdEvent || packet.nCommand == kCmdEventData)
        m_nAnswerCode = packet.nCommand + 1;

    std::array<uint8_t, 8> ack;
    // Status 0, answer code, payload length 0 and the echoed request id, all big-endian. Code
    // 0x00C1 with id 0x0102 gives the bytes 00 00 00 C1 00 00 01 02.
    ByteWriter(ack).U16Be(0).U16Be(m_nAnswerCode).U16Be(0).U16Be(packet.nRequestId);
    if (const int nSent = m_pNet->UDP_Writen(ack.data(), ack.size(), nAddress, nPort); nSent <= 0)
    {
        ZQ_LOG_WARNING(m_deviceTag, "Send Event ACK Failed! DeviceIP[%d.%d.%d.%d], EventPort[%d], Ret[%d]",
                       ZQ_OCTETS(nAddress), nPort, nSent);
    }
}

/// Null for an event that nobody has registered.
ZQ_GIGE_EVENT_INFO* CGigEVisionMsgChannel::UpdateRecord(const DeviceEvent& event, bool bExtendedIds)
{
    // Held until the record is filled, because entry and listener refer into the registrations. It
    // is free again before Deliver, so a callback can register events itself.
    std::lock_guard lock(m_registrationMutex);
    // Empty slots are passed over, and the first slot wins if two hold the same event id.
    const auto found = std::ranges::find_if(m_registrations, [&](const auto& registration) {
        return registration && registration->event.nEventID == event.nEventID;
    });
    if (found == m_registrations.end())
        return nullptr;

    const auto& [entry, listener] = **found;
    ZQ_GIGE_EVENT_INFO& record = m_table[found - m_registrations.begin()];
    // Copied anew for each event, so a replaced callback takes effect with the next event.
    CopyText(record.EventName, FieldText(entry.chEventName));
    record.EventID = entry.nEventID;
    record.pfnCallBack = listener.pfnCallBack;
    record.pfnCallBackJava = listener.pfnCallBackJava;
    record.pUser = listener.pUser;

    record.nChannel = event.nChannel;
    if (bExtendedIds)
        record.nBlockIdHi = event.nBlockIdHi;
    record.nBlockIdLo = event.nBlockIdLo;
    record.nDevTimeStampHi = event.nDevTimeStampHi;
    record.nDevTimeStampLo = event.nDevTimeStampLo;
    // Lent for the callback only. The next event or datagram may replace both record and data, so
    // a callback that needs them later has to copy them.
    record.pData = event.data.empty() ? nullptr : const_cast<uint8_t*>(event.data.data());
    record.nDataLen = event.data.size();
    return &record;
}

// Runs on the event thread, so the next packet waits until the callback returns.
void CGigEVisionMsgChannel::Deliver(ZQ_GIGE_EVENT_INFO& record, const EventPacket& packet, void* pJavaEnvironment)
{
    const double fStart = GetMonotonicMillis();
    if (record.pfnCallBack)
        record.pfnCallBack(&record, record.pUser);
    else if (record.pfnCallBackJava)
        record.pfnCallBackJava(&record, pJavaEnvironment, record.pUser);
    else
        ZQ_LOG_TRACE(m_deviceTag, "GEV Event CallBack is null!");

    const double fCost = GetMonotonicMillis() - fStart;
    // Widened before the shift, as shifting a 32-bit value by 32 is undefined. High 1 and low 5
    // give 4294967301.
    const uint64_t nTimeStamp = uint64_t{record.nDevTimeStampHi} << 32 | record.nDevTimeStampLo;
    const uint64_t nBlockId = uint64_t{record.nBlockIdHi} << 32 | record.nBlockIdLo;
    if (!packet.bExtendedIds)
    {
        ZQ_LOG_TRACE(
            m_deviceTag,
            "GEV EventCallBack end, EventName[%s] EventID[%d] nBlockId[%d] nDevTimeStamp[%lu] CallbackTime[%f]",
            record.EventName, record.EventID, record.nBlockIdLo, nTimeStamp, fCost);
        return;
    }
    ZQ_LOG_TRACE(m_deviceTag,
                 packet.nCommand == kCmdEvent ? "GEV EventCallBack Java end, EventName[%s] EventID[%d] nBlockId[%lu] "
                                                "nDevTimeStamp[%lu] CallbackTime[%f]"
                                              : "GEV EventCallBack end, EventName[%s] EventID[%d] nBlockId[%lu] "
                                                "nDevTimeStamp[%lu] CallbackTime[%f]",
                 record.EventName, record.EventID, nBlockId, nTimeStamp, fCost);
}
