#pragma once

#include "ZqLynsor.h"

#include <string>

/**
 * Carries the loss of a device to the application's exception callback.
 *
 * Nothing waits for the thread that reports a loss, so it can start, run or end after the handle is gone. The transport
 * library therefore gets a ticket in place of a pointer, and the thread works on a copy of what the ticket stands for.
 */
class CExceptionRelay
{
public:
    CExceptionRelay();
    ~CExceptionRelay();
    CExceptionRelay(const CExceptionRelay&) = delete;
    CExceptionRelay& operator=(const CExceptionRelay&) = delete;

    void Set(ZQ_LYNSOR_ExceptionCallBack pfnCallBack, void* pUser, const std::string& strDevID,
             const std::string& strSerialNumber);

    /// The user pointer for VirtualExceptionCallBack.
    void* Ticket() const { return reinterpret_cast<void*>(m_nTicket); }

    static void VirtualExceptionCallBack(uint32_t nMsgType, void* pTicket);

private:
    const uintptr_t m_nTicket;
};
