#pragma once

#include "common/Os.h"

#include <atomic>
#include <functional>
#include <mutex>

/// Owns a thread. The owner tells the thread to end; the destructor waits for it, so declare this member after
/// everything that the thread uses. Start and Join are the owner's to serialise.
class CThread
{
public:
    enum class Priority
    {
        Default,
        RealTime,  ///< Only root gets it.
    };

    CThread() = default;
    ~CThread() { Join(); }
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    /// Joins an earlier thread first.
    [[nodiscard]] bool Start(std::function<void()> body, Priority priority = Priority::Default);

    /// Waits for the thread, if there is one. A thread that joins itself is let go instead: it runs on, and must not
    /// touch an owner that is being destroyed.
    void Join();

    /// True from Start to Join, even when the body has returned.
    bool Joinable() const { return m_hThread != nullptr; }

    /// True on this object's thread. Any thread may ask.
    bool IsCurrent() const;

private:
    static void* Run(void* pArgument);

    std::mutex m_starting;  // Holds the body back until the handle is stored, since the body may destroy this object.
    std::atomic<ZQ_THREAD*> m_hThread{nullptr};
};

void SleepMs(uint32_t nMilliseconds);
