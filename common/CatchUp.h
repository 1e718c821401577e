#pragma once

#include "common/Event.h"

#include <atomic>
#include <cmath>

/**
 * Lets the consumer of a short frame queue catch up with a burst before the producer drops a frame.
 *
 * One lost TCP segment, or a host that was busy for a moment, delivers several results at once: faster than a sleeping
 * consumer wakes. So the producer of a full queue waits for room, but only shortly after the consumer last stood idle.
 * A consumer that is stalled or too slow holds nobody up, and loses its oldest frames.
 */
class CCatchUp
{
public:
    explicit CCatchUp(int64_t nPatienceMs = 25) : m_nPatienceMs(nPatienceMs) {}

    /// The consumer brackets each wait for a frame with these, or runs it through Idle.
    void BeginIdle() { ++m_nIdle; }
    void EndIdle()
    {
        m_fLastIdleMs = GetMonotonicMillis();
        --m_nIdle;
    }

    template <typename Wait>
    bool Idle(Wait wait)
    {
        BeginIdle();
        const bool bWoken = wait();
        EndIdle();
        return bWoken;
    }

    /// The consumer has taken a frame from the queue, or given a buffer back.
    void MadeRoom() { m_room.Set(); }

    /// For the producer, which must not hold the queue's lock.
    template <typename HasRoom>
    void AwaitRoom(HasRoom hasRoom)
    {
        if (hasRoom())
            return;
        const double fSinceIdleMs = m_nIdle > 0 ? 0 : GetMonotonicMillis() - m_fLastIdleMs;
        if (fSinceIdleMs >= m_nPatienceMs)
            return;
        const Deadline deadline = Deadline::AfterMs(m_nPatienceMs - static_cast<int64_t>(fSinceIdleMs));
        while (m_room.Wait(deadline) && !hasRoom())
            continue;
    }

private:
    const int64_t m_nPatienceMs;
    std::atomic<int> m_nIdle{0};
    std::atomic<double> m_fLastIdleMs{-HUGE_VAL};
    CEvent m_room;
};
