/*
 * Checks the wrappers for aligned memory, events, threads and semaphores at their edges: refused
 * sizes, repeated signals, interrupted waits, a thread that deletes its own object, and a
 * semaphore created twice.
 */
#include "common/AlignedBuffer.h"
#include "common/Event.h"
#include "common/Thread.h"
#include "common/Utilities.h"
#include "support/Eventually.h"
#include "support/ProcessUsage.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/sem.h>

TEST(AlignedMemory, IsAlignedOrRefused)
{
    for (const size_t nAlignment : {0, 4, 8, 32, 64, 4096})
    {
        void* pBlock = ZQ_AlignedMalloc(100, nAlignment);
        ASSERT_NE(pBlock, nullptr);
        // Requests of 0 and 4 still give 8-byte alignment.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pBlock) % std::max<size_t>(nAlignment, 8), 0u);
        ZQ_Memset(pBlock, 0xFF, 100);
        ZQ_AlignedFree(pBlock);
    }
    EXPECT_EQ(ZQ_AlignedMalloc(100, 3), nullptr);
    // Room for the alignment would carry this size past SIZE_MAX.
    EXPECT_EQ(ZQ_AlignedMalloc(SIZE_MAX - 10, 64), nullptr);
}

TEST(AlignedMemory, GrowingKeepsTheBytesAndNeverShrinks)
{
    CAlignedBuffer buffer;
    ASSERT_EQ(GrowBuffer(buffer, 100), 0u);
    EXPECT_EQ(std::ranges::count(buffer.Bytes(), 0), 100);
    std::ranges::fill(buffer.Bytes(), 7);

    // A smaller size succeeds without effect, and the one that fails leaves the 100 bytes in
    // place.
    EXPECT_EQ(GrowBuffer(buffer, 50), 0u);
    EXPECT_EQ(GrowBuffer(buffer, SIZE_MAX), 0x82000006u);
    EXPECT_EQ(buffer.Size(), 100u);
    EXPECT_EQ(GrowBuffer(buffer, 200), 0u);
    EXPECT_EQ(std::ranges::count(buffer.Bytes().first(100), 7), 100);
}

TEST(Event, HoldsOneSignal)
{
    ZQ_EVENT* hEvent = ZQ_CreateEvent(0, 0);
    ZQ_SetEvent(hEvent);
    // The second signal merges with the first, so one wait succeeds and the next finds nothing.
    ZQ_SetEvent(hEvent);
    EXPECT_EQ(ZQ_WaitForSingleEvent(hEvent, 0), 0);
    EXPECT_EQ(ZQ_WaitForSingleEvent(hEvent, 0), ETIMEDOUT);

    ZQ_SetEvent(hEvent);
    ZQ_ResetEvent(hEvent);
    EXPECT_EQ(ZQ_WaitForSingleEvent(hEvent, 10), ETIMEDOUT);
    EXPECT_EQ(ZQ_WaitForSingleEvent(hEvent, -5), EINVAL);
    EXPECT_EQ(ZQ_WaitForSingleEvent(nullptr, 100), EINVAL);
    ZQ_CloseEvent(hEvent);
}

TEST(Event, ManualResetStaysSignalled)
{
    ZQ_EVENT* hEvent = ZQ_CreateEvent(1, 1);
    EXPECT_EQ(ZQ_WaitForSingleEvent(hEvent, kWaitForever), 0);
    EXPECT_EQ(ZQ_WaitForSingleEvent(hEvent, 0), 0);
    ZQ_ResetEvent(hEvent);
    EXPECT_EQ(ZQ_WaitForSingleEvent(hEvent, 0), ETIMEDOUT);
    ZQ_CloseEvent(hEvent);
}

TEST(Event, TheApplicationsSignalsDoNotShortenAWait)
{
    // An empty handler, because the default action of this signal ends the process.
    std::signal(SIGUSR1, [](int) {});
    const pthread_t waiter = pthread_self();
    CEvent done;
    CThread interrupter;
    ASSERT_TRUE(interrupter.Start([&] {
        // The wait is both the 2 ms pause between signals and the way to end the loop.
        while (!done.Wait(2))
            pthread_kill(waiter, SIGUSR1);
    }));

    const double fStart = GetMonotonicMillis();
    EXPECT_FALSE(CEvent().Wait(50));
    EXPECT_GE(GetMonotonicMillis() - fStart, 50);
    done.Set();
}

TEST(Thread, RunsWhereRealTimeIsRefusedAndMayDestroyItsOwner)
{
    ASSERT_TRUE(CThread().Start([] {}));  // A sanitizer starts a thread of its own with the first one.
    const long nThreads = ThreadCount();

    auto* pThread = new CThread;
    CEvent destroyed;
    ASSERT_TRUE(pThread->Start(
        [&] {
            EXPECT_TRUE(pThread->IsCurrent());
            // The thread runs on after its object is gone, so the destructor must not wait for it,
            // and the closure must still be there for the next line.
            delete pThread;
            destroyed.Set();
        },
        CThread::Priority::RealTime));
    EXPECT_TRUE(destroyed.Wait(20'000));
    // The thread sets the event shortly before it ends, so the count may take a moment to fall.
    EXPECT_TRUE(Eventually([&] { return ThreadCount() <= nThreads; }));
}

TEST(Semaphore, ASecondCreationAttachesToTheFirst)
{
    const TempFolder folder;
    const ZQ_SEMAPHORE_KEY key{folder.Path().c_str(), 1};
    int nFirst = -1;
    int nSecond = -1;
    ASSERT_EQ(ZQ_CreateSemaphore(&key, &nFirst), 0);
    // Succeeds at once, so a new semaphore starts at 1, and it leaves 0.
    EXPECT_EQ(ZQ_SemaphoreWait(&nFirst), 0);

    // The result is the existing semaphore's number, not 0. The value read next shows that the
    // second creation did not set it back to 1.
    EXPECT_EQ(ZQ_CreateSemaphore(&key, &nSecond), nFirst);
    EXPECT_EQ(semctl(nSecond, 0, GETVAL), 0);
    EXPECT_EQ(ZQ_SemaphorePost(&nSecond), 0);
    EXPECT_EQ(semctl(nFirst, 0, GETVAL), 1);
    // A System V semaphore outlives the process unless it is removed.
    semctl(nFirst, 0, IPC_RMID);
}
