#pragma once

#include "common/Os.h"

#include <mutex>

/// A recursive mutex, to be taken with std::lock_guard or std::unique_lock.
class CMutex
{
public:
    CMutex() { ZQ_InitMutex(&m_mutex); }
    ~CMutex() { ZQ_DestroyMutex(&m_mutex); }
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    void lock() { ZQ_LockMutex(&m_mutex); }
    void unlock() { ZQ_UnlockMutex(&m_mutex); }
    bool try_lock() { return pthread_mutex_trylock(&m_mutex) == 0; }

private:
    pthread_mutex_t m_mutex;
};
