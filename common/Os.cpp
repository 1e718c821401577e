#include "common/Os.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/sem.h>
#include <unistd.h>

struct ZQ_THREAD
{
    pthread_t id;
};

struct ZQ_EVENT
{
    bool bManualReset = false;
    sem_t semaphore{};
    std::mutex guard;  // For set and close. A reset goes without: the thread that was just woken would block on it.
    // Repeats the ordering that the semaphore gives, for race detectors that do not know sem_clockwait.
    std::atomic<uint32_t> nSets{0};
};

namespace {

/// Lies just below an aligned block.
struct BlockHeader
{
    void* pRaw;
    size_t nMappedSize;  ///< 0 for a block of the heap.
};

// Frame buffers are sized for the worst case and mostly stay unwritten. Mapped apart, they take memory only where they
// are used and give it back when freed; on the heap, weeks of reopening would leave every page of theirs resident.
#ifdef ZQ_SANITIZED
constexpr size_t kMapFromSize = SIZE_MAX;  // The sanitizers guard only the heap.
#else
constexpr size_t kMapFromSize = 256 * 1024;
#endif

BlockHeader AllocateRaw(size_t nSize, bool bCleared)
{
    if (nSize < kMapFromSize)
        return {bCleared ? std::calloc(1, nSize) : std::malloc(nSize), 0};
    void* pMapped = mmap(nullptr, nSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return {pMapped == MAP_FAILED ? nullptr : pMapped, nSize};
}

void* AllocateAligned(size_t nSize, size_t nAlignment, bool bCleared)
{
    if ((nAlignment & (nAlignment - 1)) != 0)
        return nullptr;
    nAlignment = std::max(nAlignment, sizeof(BlockHeader));

    size_t nRawSize = 0;
    if (__builtin_add_overflow(nSize, nAlignment, &nRawSize) || nRawSize > PTRDIFF_MAX)
        return nullptr;
    const BlockHeader header = AllocateRaw(nRawSize, bCleared);
    if (!header.pRaw)
        return nullptr;

    static_assert(sizeof header <= alignof(std::max_align_t), "the least padding must hold the header");
    auto* pBlock = static_cast<char*>(header.pRaw) + nAlignment - reinterpret_cast<uintptr_t>(header.pRaw) % nAlignment;
    std::memcpy(pBlock - sizeof header, &header, sizeof header);
    return pBlock;
}

int FifoPriority(uint32_t nIndex)
{
    constexpr int kPriorities[] = {1, 25, 50, 75, 99, 99};
    const int nPriority = nIndex < std::size(kPriorities) ? kPriorities[nIndex] : 50;
    return std::clamp(nPriority, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
}

bool StartRealTime(pthread_t& id, uint32_t nIndex, void* (*pRoutine)(void*), void* pArgument)
{
    const sched_param parameters{.sched_priority = FifoPriority(nIndex)};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attributes, SCHED_FIFO);
    pthread_attr_setschedparam(&attributes, &parameters);
    const bool bStarted = pthread_create(&id, &attributes, pRoutine, pArgument) == 0;
    pthread_attr_destroy(&attributes);
    return bStarted;
}

int ChangeSemaphore(int nSemaphoreId, short nChange)
{
    sembuf operation{.sem_num = 0, .sem_op = nChange, .sem_flg = SEM_UNDO};
    return semop(nSemaphoreId, &operation, 1);
}

int WaitForSemaphore(sem_t& semaphore, int32_t nTimeoutMs)
{
    if (nTimeoutMs == kWaitForever)
        return sem_wait(&semaphore) == 0 ? 0 : errno;
    if (nTimeoutMs == 0)
        return sem_trywait(&semaphore) == 0 ? 0 : ETIMEDOUT;

    constexpr int64_t kNanosPerSecond = 1'000'000'000;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const int64_t nNanos = deadline.tv_nsec + int64_t{nTimeoutMs} * 1'000'000;
    deadline.tv_sec += nNanos / kNanosPerSecond;
    deadline.tv_nsec = nNanos % kNanosPerSecond;
    return sem_clockwait(&semaphore, CLOCK_MONOTONIC, &deadline) == 0 ? 0 : errno;
}

}  // namespace

void* ZQ_Memset(void* pBuffer, int nFill, size_t nLength)
{
    return std::memset(pBuffer, nFill, nLength);
}

void* ZQ_ZeroMemory(void* pBuffer, size_t nLength)
{
    return std::memset(pBuffer, 0, nLength);
}

void* ZQ_Memcpy(void* pDestination, const void* pSource, size_t nLength)
{
    return std::memcpy(pDestination, pSource, nLength);
}

void* ZQ_Memmove(void* pDestination, const void* pSource, size_t nLength)
{
    return std::memmove(pDestination, pSource, nLength);
}

void* ZQ_AlignedMalloc(size_t nSize, size_t nAlignment)
{
    return AllocateAligned(nSize, nAlignment, false);
}

void* ZQ_AlignedCalloc(size_t nSize, size_t nAlignment)
{
    return AllocateAligned(nSize, nAlignment, true);
}

void ZQ_AlignedFree(void* pBlock)
{
    if (!pBlock)
        return;
    const BlockHeader header = static_cast<BlockHeader*>(pBlock)[-1];
    if (header.nMappedSize != 0)
        munmap(header.pRaw, header.nMappedSize);
    else
        std::free(header.pRaw);
}

int ZQ_EnsureBuffer(void** ppBuffer, uint32_t nSize, uint32_t* pCapacity)
{
    if (*ppBuffer && *pCapacity >= nSize)
        return 0;
    ZQ_AlignedFree(*ppBuffer);
    *ppBuffer = ZQ_AlignedCalloc(nSize, 64);
    *pCapacity = *ppBuffer ? nSize : 0;
    return *ppBuffer ? 0 : -1;
}

ZQ_THREAD* ZQ_CreateThread(const uint32_t* pPriorityIndex, void* (*pRoutine)(void*), void* pArgument)
{
    std::unique_ptr<ZQ_THREAD> thread(new (std::nothrow) ZQ_THREAD);
    if (!thread)
        return nullptr;
    if (pPriorityIndex && geteuid() == 0 && StartRealTime(thread->id, *pPriorityIndex, pRoutine, pArgument))
        return thread.release();
    return pthread_create(&thread->id, nullptr, pRoutine, pArgument) == 0 ? thread.release() : nullptr;
}

int ZQ_JoinThread(ZQ_THREAD* hThread)
{
    if (hThread && pthread_join(hThread->id, nullptr) != 0)
        std::puts("*******************thread join fail ");
    return 0;
}

int ZQ_CloseThread(ZQ_THREAD* hThread)
{
    if (!hThread)
        return 1;
    delete hThread;
    return 0;
}

void ZQ_ExitThread()
{
    pthread_exit(nullptr);
}

void ZQ_InitMutex(pthread_mutex_t* pMutex)
{
    if (!pMutex)
        return;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(pMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

int ZQ_LockMutex(pthread_mutex_t* pMutex)
{
    return pMutex ? pthread_mutex_lock(pMutex) : 0;
}

int ZQ_UnlockMutex(pthread_mutex_t* pMutex)
{
    return pMutex ? pthread_mutex_unlock(pMutex) : 0;
}

int ZQ_DestroyMutex(pthread_mutex_t* pMutex)
{
    return pMutex ? pthread_mutex_destroy(pMutex) : 0;
}

int ZQ_CreateSemaphore(const ZQ_SEMAPHORE_KEY* pKey, int* pSemaphoreId)
{
    constexpr int kMode = 0666;
    const key_t key = ftok(pKey->pPath, pKey->nProjectId);
    *pSemaphoreId = semget(key, 1, IPC_CREAT | IPC_EXCL | kMode);
    if (*pSemaphoreId >= 0)
        return semctl(*pSemaphoreId, 0, SETVAL, 1);
    *pSemaphoreId = semget(key, 1, kMode);
    return *pSemaphoreId;
}

int ZQ_SemaphoreWait(const int* pSemaphoreId)
{
    return ChangeSemaphore(*pSemaphoreId, -1);
}

int ZQ_SemaphorePost(const int* pSemaphoreId)
{
    return ChangeSemaphore(*pSemaphoreId, 1);
}

ZQ_EVENT* ZQ_CreateEvent(int32_t bManualReset, uint32_t nInitialCount)
{
    std::unique_ptr<ZQ_EVENT> event(new (std::nothrow) ZQ_EVENT);
    if (!event || sem_init(&event->semaphore, 0, nInitialCount) != 0)
    {
        errno = ENOMEM;
        return nullptr;
    }
    event->bManualReset = bManualReset != 0;
    return event.release();
}

int ZQ_WaitForSingleEvent(ZQ_EVENT* hEvent, int32_t nTimeoutMs)
{
    if (!hEvent || nTimeoutMs < kWaitForever)
        return EINVAL;
    if (const int nError = WaitForSemaphore(hEvent->semaphore, nTimeoutMs))
        return nError;
    static_cast<void>(hEvent->nSets.load(std::memory_order_acquire));
    if (hEvent->bManualReset)
        ZQ_SetEvent(hEvent);
    return 0;
}

int ZQ_SetEvent(ZQ_EVENT* hEvent)
{
    if (!hEvent)
        return 0;
    std::lock_guard lock(hEvent->guard);
    hEvent->nSets.fetch_add(1);
    int nCount = 0;
    sem_getvalue(&hEvent->semaphore, &nCount);
    return nCount > 0 || sem_post(&hEvent->semaphore) == 0;
}

int ZQ_ResetEvent(ZQ_EVENT* hEvent)
{
    if (!hEvent)
        return 0;
    while (sem_trywait(&hEvent->semaphore) == 0)
        continue;
    return 1;
}

int ZQ_CloseEvent(ZQ_EVENT* hEvent)
{
    if (!hEvent)
        return 0;
    {
        std::lock_guard lock(hEvent->guard);  // The set that woke the closing thread may still be on its way out.
        sem_destroy(&hEvent->semaphore);
    }
    delete hEvent;
    return 1;
}

void* ZQ_LoadLibrary(const char* pPath)
{
    return dlopen(pPath, RTLD_LAZY);
}

void* ZQ_GetProcAddress(void* hLibrary, const char* pName)
{
    return dlsym(hLibrary, pName);
}

int ZQ_FreeLibrary(void* hLibrary)
{
    return dlclose(hLibrary);
}

int ZQ_StrCopyN(char* pDestination, size_t nSize, const char* pSource)
{
    ZQ_Strncpy(pDestination, pSource, nSize);
    return 0;
}

char* ZQ_Strncpy(char* pDestination, const char* pSource, size_t nSize)
{
    return std::strncpy(pDestination, pSource, nSize);
}

int ZQ_GetLastError()
{
    return errno;
}

void ZQ_SetLastError(int nError)
{
    errno = nError;
}
