#pragma once

#include "common/Clock.h"

#include <condition_variable>
#include <mutex>

/// Wakes every poll that waits on it, where an event would wake one. A poll notes the count, looks at the queues and
/// waits only while the count is the same, so no signal falls between its look and its wait.
class CFrameSignal
{
public:
    uint64_t Count() const
    {
        const std::lock_guard lock(m_mutex);
        return m_nCount;
    }

    void Signal()
    {
        {
            const std::lock_guard lock(m_mutex);
            ++m_nCount;
        }
        m_changed.notify_all();
    }

    /// False when the deadline came first.
    bool WaitPast(uint64_t nCount, const Deadline& deadline)
    {
        const auto signalled = [&] { return m_nCount != nCount; };
        const int64_t nRemainingUs = deadline.RemainingUs();

        std::unique_lock lock(m_mutex);
        if (nRemainingUs >= 0)
            return nRemainingUs > 0 && m_changed.wait_for(lock, std::chrono::microseconds(nRemainingUs), signalled);
        m_changed.wait(lock, signalled);
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_nCount = 0;
};
