// A program of its own, because it stands in for the C library's allocation and sleep calls.
#include "ResultChannelFixture.h"

#include <sys/syscall.h>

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
#endif

int nanosleep(const timespec* pDuration, timespec* pLeft)
{
    if (t_bWatched)
        ++g_nSleeps;
    return static_cast<int>(syscall(SYS_nanosleep, pDuration, pLeft));
}
}
#pragma GCC visibility pop

TEST_F(ResultChannel, AFrameCostsNoAllocationAndNoSleep)
{
    onTrigger = [](const GVMP_TRIGGER_INFO&) { t_bWatched = true; };
    Settle();
    const auto watched = [](auto call) {
        t_bWatched = true;
        call();
        t_bWatched = false;
    };

    const sim::Bytes wire = Encode(Numbered(1, 1'000'000));
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_TRUE(reader.Results().Send(wire));
        uint32_t nStatus = 0;
        watched([&] { nStatus = ZQ_GIGE_FreeImageBuffer(handle, Lend().pBuffer); });
        ASSERT_EQ(nStatus, 0u);
    }
    EXPECT_EQ(g_nAllocations, 0);
    EXPECT_EQ(g_nSleeps, 0);

    // The counters do see the library: a stop sleeps, and new pools are allocated.
    const ZQ_GIGE_START_PARAM other{.nPayloadSize = 1000};
    watched([&] { ZQ_GIGE_StopAcquisition(handle), ZQ_GIGE_StartAcquisition(handle, &other); });
    EXPECT_GT(g_nAllocations, 0);
    EXPECT_GT(g_nSleeps, 0);
}
