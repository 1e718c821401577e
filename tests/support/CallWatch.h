// Counts the allocations and sleeps of threads that have set t_bWatched. It stands in for the C library's calls, so
// one file includes it, in a program of its own.
#pragma once

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

thread_local bool t_bWatched = false;
std::atomic<int> g_nAllocations = 0;
std::atomic<int> g_nSleeps = 0;

void NoteAllocation()
{
    if (t_bWatched)
        ++g_nAllocations;
}

}  // namespace

#pragma GCC visibility push(default)
extern "C" {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
void __sanitizer_malloc_hook(const volatile void*, size_t)
{
    NoteAllocation();
}
#else
void* __libc_malloc(size_t nSize);
void* __libc_calloc(size_t nCount, size_t nSize);

void* malloc(size_t nSize)
{
    NoteAllocation();
    return __libc_malloc(nSize);
}

void* calloc(size_t nCount, size_t nSize)
{
    NoteAllocation();
    return __libc_calloc(nCount, nSize);
}

// Large buffers are mapped.
void* mmap(void* pAddress, size_t nSize, int nProtection, int nFlags, int nDescriptor, off_t nOffset) noexcept
{
    NoteAllocation();
    return reinterpret_cast<void*>(syscall(SYS_mmap, pAddress, nSize, nProtection, nFlags, nDescriptor, nOffset));
}
#endif

int nanosleep(const timespec* pDuration, timespec* pLeft)
{
    if (t_bWatched)
        ++g_nSleeps;
    return static_cast<int>(syscall(SYS_nanosleep, pDuration, pLeft));
}
}
#pragma GCC visibility pop
