// The operating-system layer. Most code uses its owning wrappers: CAlignedBuffer, CThread, CMutex and CEvent.
// Nothing here logs, since the log is built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <pthread.h>

void* ZQ_Memset(void* pBuffer, int nFill, size_t nLength);
void* ZQ_ZeroMemory(void* pBuffer, size_t nLength);
void* ZQ_Memcpy(void* pDestination, const void* pSource, size_t nLength);
void* ZQ_Memmove(void* pDestination, const void* pSource, size_t nLength);

/// Null unless the alignment is a power of two (or 0).
void* ZQ_AlignedMalloc(size_t nSize, size_t nAlignment);
/// A cleared block. A large one takes no memory until it is written.
void* ZQ_AlignedCalloc(size_t nSize, size_t nAlignment);
void ZQ_AlignedFree(void* pBlock);
/// Replaces a missing or too small buffer by a cleared one; -1 leaves none.
int ZQ_EnsureBuffer(void** ppBuffer, uint32_t nSize, uint32_t* pCapacity);

struct ZQ_THREAD;

/// With a priority index, root gets SCHED_FIFO where the system allows it. Everyone else gets default scheduling.
ZQ_THREAD* ZQ_CreateThread(const uint32_t* pPriorityIndex, void* (*pRoutine)(void*), void* pArgument);
int ZQ_JoinThread(ZQ_THREAD* hThread);
int ZQ_CloseThread(ZQ_THREAD* hThread);
[[noreturn]] void ZQ_ExitThread();

/// Every mutex made here is recursive.
void ZQ_InitMutex(pthread_mutex_t* pMutex);
int ZQ_LockMutex(pthread_mutex_t* pMutex);
int ZQ_UnlockMutex(pthread_mutex_t* pMutex);
int ZQ_DestroyMutex(pthread_mutex_t* pMutex);

/// Names a System V semaphore, which processes share.
struct ZQ_SEMAPHORE_KEY
{
    const char* pPath;
    int32_t nProjectId;
};

int ZQ_CreateSemaphore(const ZQ_SEMAPHORE_KEY* pKey, int* pSemaphoreId);
int ZQ_SemaphoreWait(const int* pSemaphoreId);
int ZQ_SemaphorePost(const int* pSemaphoreId);

/// Holds at most one pending signal.
struct ZQ_EVENT;

constexpr int32_t kWaitForever = -1;

ZQ_EVENT* ZQ_CreateEvent(int32_t bManualReset, uint32_t nInitialCount);
/// 0, ETIMEDOUT, EINTR or EINVAL. A step of the wall clock does not move the time-out.
int ZQ_WaitForSingleEvent(ZQ_EVENT* hEvent, int32_t nTimeoutMs);
/// These three answer 1 on success.
int ZQ_SetEvent(ZQ_EVENT* hEvent);
int ZQ_ResetEvent(ZQ_EVENT* hEvent);
int ZQ_CloseEvent(ZQ_EVENT* hEvent);

void* ZQ_LoadLibrary(const char* pPath);
void* ZQ_GetProcAddress(void* hLibrary, const char* pName);
int ZQ_FreeLibrary(void* hLibrary);

/// Neither terminates a source of nSize characters or more; CopyText does.
int ZQ_StrCopyN(char* pDestination, size_t nSize, const char* pSource);
char* ZQ_Strncpy(char* pDestination, const char* pSource, size_t nSize);

int ZQ_GetLastError();
void ZQ_SetLastError(int nError);
