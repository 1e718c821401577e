#pragma once

#include "common/Clock.h"
#include "common/Os.h"

#include <cerrno>

/// An auto-reset event that starts unsignalled.
class CEvent
{
public:
    CEvent() = default;
    ~CEvent() { ZQ_CloseEvent(m_hEvent); }
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    /// False when there was no memory for it.
    explicit operator bool() const { return m_hEvent != nullptr; }

    void Set() { ZQ_SetEvent(m_hEvent); }
    void Reset() { ZQ_ResetEvent(m_hEvent); }

    /// True when signalled. The application's signal handlers do not end the wait.
    bool Wait(const Deadline& deadline)
    {
        int nResult = EINTR;
        while (nResult == EINTR)
            nResult = ZQ_WaitForSingleEvent(m_hEvent, deadline.RemainingMs());
        return nResult == 0;
    }

    /// A negative time-out (kWaitForever) has no limit.
    bool Wait(int64_t nTimeoutMs) { return Wait(Deadline::AfterMs(nTimeoutMs)); }

private:
    ZQ_EVENT* m_hEvent = ZQ_CreateEvent(0, 0);
};
