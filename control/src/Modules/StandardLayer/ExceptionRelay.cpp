/*
 * Keeps a process-wide table, under one mutex, from ticket numbers to callbacks and device names.
 * Set fills or replaces a relay's entry and the destructor removes it. VirtualExceptionCallBack
 * turns the ticket back into a copy of the entry, and returns quietly when the entry is gone.
 */
#include "Modules/StandardLayer/ExceptionRelay.h"

#include "Modules/StandardLayer/Callbacks.h"
#include "common/Immortal.h"
#include "common/Log.h"

#include <map>
#include <optional>

namespace {

struct Receiver
{
    Callback<ZQ_LYNSOR_ExceptionCallBack> callback;
    std::string strDevID;
    std::string strSerialNumber;
};

struct Receivers
{
    std::mutex mutex;
    std::map<uintptr_t, Receiver> byTicket;
};

Receivers& AllReceivers()
{
    static Immortal<Receivers> receivers;
    return *receivers;
}

std::optional<Receiver> FindReceiver(uintptr_t nTicket)
{
    Receivers& receivers = AllReceivers();
    const std::lock_guard lock(receivers.mutex);
    const auto found = receivers.byTicket.find(nTicket);
    if (found == receivers.byTicket.end())
        return std::nullopt;
    return found->second;
}

constinit std::atomic<uintptr_t> g_nLastTicket = 0;

}  // namespace

// Tickets count up from 1 and are not handed back, so a late thread with an old ticket does not
// reach the callback of a newer relay.
CExceptionRelay::CExceptionRelay() : m_nTicket(++g_nLastTicket) {}

CExceptionRelay::~CExceptionRelay()
{
    Receivers& receivers = AllReceivers();
    const std::lock_guard lock(receivers.mutex);
    receivers.byTicket.erase(m_nTicket);
}

void CExceptionRelay::Set(ZQ_LYNSOR_ExceptionCallBack pfnCallBack, void* pUser, const std::string& strDevID,
                          const std::string& strSerialNumber)
{
    Receivers& receivers = AllReceivers();
    const std::lock_guard lock(receivers.mutex);
    receivers.byTicket[m_nTicket] = {{pfnCallBack, pUser}, strDevID, strSerialNumber};
}

void CExceptionRelay::VirtualExceptionCallBack(uint32_t, void* pTicket)
{
    const std::optional<Receiver> receiver = FindReceiver(reinterpret_cast<uintptr_t>(pTicket));
    if (!receiver)
        return;

    const char* pSerialNumber = receiver->strSerialNumber.c_str();
    ZQ_LOG_AS(kLogInfo, "ExceptionCallBack", receiver->strDevID,
              "The camera(%s) begin exception callback: camera is offline", pSerialNumber);
    // The mutex is already released here, so the callback may register anew or destroy the relay
    // without a deadlock. The application gets the offline code whatever message type came in.
    receiver->callback(ZQ_LYNSOR_EXCEPTION_DEVICE_OFFLINE);
    ZQ_LOG_AS(kLogInfo, "ExceptionCallBack", receiver->strDevID,
              "The camera(%s) end exception callback: camera is offline", pSerialNumber);
}
