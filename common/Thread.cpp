#include "common/Thread.h"

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

namespace {

constexpr uint32_t kRealTimePriorityIndex = 5;

thread_local const CThread* t_pCurrent = nullptr;

/// The thread owns its body, since it may outlive its CThread.
struct Launch
{
    CThread* pOwner;
    std::function<void()> body;
};

}  // namespace

void* CThread::Run(void* pArgument)
{
    const std::unique_ptr<Launch> launch(static_cast<Launch*>(pArgument));
    {
        std::lock_guard started(launch->pOwner->m_starting);
        t_pCurrent = launch->pOwner;
    }
    launch->body();
    return nullptr;
}

bool CThread::Start(std::function<void()> body, Priority priority)
{
    Join();
    auto* pLaunch = new (std::nothrow) Launch{this, std::move(body)};
    if (!pLaunch)
        return false;
    std::lock_guard starting(m_starting);
    ZQ_THREAD* hThread =
        ZQ_CreateThread(priority == Priority::RealTime ? &kRealTimePriorityIndex : nullptr, Run, pLaunch);
    if (!hThread)
        delete pLaunch;
    m_hThread = hThread;
    return hThread != nullptr;
}

void CThread::Join()
{
    if (!m_hThread)
        return;
    if (IsCurrent())
    {
        t_pCurrent = nullptr;
        pthread_detach(pthread_self());
    }
    else
    {
        ZQ_JoinThread(m_hThread);
    }
    ZQ_CloseThread(m_hThread.exchange(nullptr));
}

bool CThread::IsCurrent() const
{
    return t_pCurrent == this;
}

void SleepMs(uint32_t nMilliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(nMilliseconds));
}
