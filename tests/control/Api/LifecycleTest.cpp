// Stopping, closing and destroying while polls, callbacks and the device do what they like.
#include "control/Api/Belt.h"
#include "support/OfflineHandle.h"
#include "support/ProcessUsage.h"

namespace {

using testing::AnyOf;

/// Keeps results coming on every channel, for as long as the reader can send them.
std::jthread KeepSending(sim::CReader& reader, uint16_t nChannels)
{
    // The jthread asks for a stop and joins when it is destroyed, so the reader, held by
    // reference, must outlive it. The channel count must not be 0.
    return std::jthread([&reader, nChannels](std::stop_token stop) {
        for (uint32_t nFrame = 1; !stop.stop_requested(); ++nFrame)
        {
            // With two channels, frames 1, 2 and 3 go to channels 1, 0 and 1.
            SendParcel(reader, nFrame % nChannels, nFrame);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
}

uint32_t ReadWidth(void* handle)
{
    // Left unset because the callers look at the status alone, which tells them whether the handle
    // still exists and the device still answers.
    ZQ_LYNSOR_INT_VALUE_EX width;
    return ZQ_LYNSOR_GetIntValue(handle, "Width", &width);
}

/// Takes a grabbing handle through every transition, and sees frames after each start.
void Cycle(const ReaderHandle& handle, const std::atomic<int>& nFrames)
{
    // The count is taken anew at each use, so frames from before a transition do not help: from
    // 10, it waits for 14.
    const auto framesFlow = [&] { return Eventually([&, nBefore = nFrames.load()] { return nFrames > nBefore + 3; }); };
    EXPECT_TRUE(framesFlow());
    EXPECT_OK(ZQ_LYNSOR_StopGrabbing(handle));
    EXPECT_OK(ZQ_LYNSOR_StartGrabbing(handle));
    EXPECT_TRUE(framesFlow());
    // The handle is still grabbing here, so the close has to end the grab as well.
    EXPECT_OK(ZQ_LYNSOR_CloseDevice(handle));
    EXPECT_OK(handle.Grab());
    EXPECT_TRUE(framesFlow());
}

/// Runs the round on a fresh handle again and again; no thread or descriptor may stay behind.
void ExpectCleanRounds(const std::function<void(ReaderHandle&)>& round)
{
    sim::CReader reader({.nChannels = 2});
    long nThreads = 0;
    long nDescriptors = 0;
    for (int i = 0; i < 3; ++i)
    {
        {
            // Declared before the handle and so destroyed after it: results keep arriving while
            // the handle goes away.
            const std::jthread sender = KeepSending(reader, 2);
            ReaderHandle handle(reader);
            round(handle);
        }
        EXPECT_EQ(reader.Privilege(), 0u);
        // The simulated reader lives in this same process, so its channels are closed before
        // anything is counted.
        reader.Results(0).Close();
        reader.Results(1).Close();
        // The baseline is taken after the first round, so what is set up once and kept does not
        // count as left behind. The two later rounds may add nothing to it.
        if (i == 0)
            std::tie(nThreads, nDescriptors) = std::pair(ThreadCount(), DescriptorCount());
    }
    EXPECT_TRUE(Eventually([&] { return ThreadCount() <= nThreads && DescriptorCount() <= nDescriptors; }));
}

TEST(Lifecycle, CyclesBesideTwoPollersAreClean)
{
    ExpectCleanRounds([](ReaderHandle& handle) {
        std::atomic<int> nFrames = 0;
        // The pollers hold the plain handle value and go on calling after the destroy. E_HANDLE is
        // what ends their loop.
        const auto pollUntilDestroyed = [&nFrames, raw = static_cast<void*>(handle)] {
            for (PolledFrame f; f.nStatus != ZQ_LYNSOR_E_HANDLE; std::this_thread::yield())
            {
                // The wait has no limit, so a stop, close or destroy has to wake a poller that
                // sits in it.
                f.nStatus = ZQ_LYNSOR_GetOneFrameTimeoutForCodeReader(raw, &f.pImage, &f.info, ZQ_LYNSOR_INFINITE);
                EXPECT_THAT(f.nStatus, AnyOf(0u, ZQ_LYNSOR_E_NODATA, ZQ_LYNSOR_E_CALLORDER, ZQ_LYNSOR_E_HANDLE));
                nFrames += f.nStatus == ZQ_LYNSOR_OK;
            }
        };
        ASSERT_OK(handle.Grab());
        const std::jthread first(pollUntilDestroyed);
        const std::jthread second(pollUntilDestroyed);
        Cycle(handle, nFrames);
        // This must come before the threads are joined at the end of the round, since they run
        // until the handle is gone. It also keeps them from outliving the frame counter.
        EXPECT_OK(handle.Destroy());
    });
}

TEST(Lifecycle, CyclesBesideACallbackThatReadsFeaturesAreClean)
{
    ExpectCleanRounds([](ReaderHandle& handle) {
        std::atomic<int> nFrames = 0;
        ImageReceiver receiver{[&nFrames, raw = static_cast<void*>(handle)](unsigned char* pImage, FrameInfo* pInfo) {
            const uint32_t nRet = ReadWidth(raw);
            // E_HANDLE is not accepted: a destroy has to wait for the callback before the handle
            // disappears.
            EXPECT_THAT(nRet, AnyOf(0u, ZQ_LYNSOR_E_CALLORDER));
            EXPECT_TRUE(IsNumberedParcel({0, pImage, *pInfo}));
            nFrames += nRet == ZQ_LYNSOR_OK;
        }};
        ASSERT_OK(handle.Open());
        ASSERT_OK(ZQ_LYNSOR_RegisterImageCallBackForCodeReader(handle, receiver.Call, &receiver));
        ASSERT_OK(ZQ_LYNSOR_StartGrabbing(handle));
        // Nothing is registered again after the close within the cycle, so frames flow at its end
        // only if the registration outlasted that close.
        Cycle(handle, nFrames);
        // The receiver is local to this round and the handle is not, so the handle is destroyed
        // before the receiver goes out of scope.
        EXPECT_OK(handle.Destroy());
    });
}

// Registers image, trigger, event and exception callbacks that all end in Work. A test hands Begin
// or Run a way to provoke a callback and the work to do in it, and then calls the library from its
// own thread, from the callback, or from both at once.
class InCallback : public testing::Test
{
protected:
    using TriggerReceiver = Receiver<ZQ_LYNSOR_TRIGGER_INFO*>;
    using EventReceiver = Receiver<ZQ_LYNSOR_EVENT_INFO*>;

    void SetUp() override
    {
        ASSERT_OK(m_handle.Open());
        ASSERT_OK(ZQ_LYNSOR_RegisterImageCallBackForCodeReader(m_raw, m_image.Call, &m_image));
        ASSERT_OK(ZQ_LYNSOR_RegisterTriggerCallBack(m_raw, m_trigger.Call, &m_trigger));
        ASSERT_OK(ZQ_LYNSOR_RegisterAllEventCallBack(m_raw, m_event.Call, &m_event));
        ASSERT_OK(ZQ_LYNSOR_RegisterExceptionCallBack(m_raw, m_exception.Call, &m_exception));
        ASSERT_OK(ZQ_LYNSOR_StartGrabbing(m_raw));
    }

    /// Has the next callback run the work, and returns once it has begun.
    void Begin(const std::function<bool()>& provoke, std::function<void()> work)
    {
        // The work is a plain function that the callback's thread reads, so it is set before
        // anything is provoked, and no earlier callback may still be in Work.
        m_work = std::move(work);
        m_nBegun = m_nEnded = 0;
        ASSERT_TRUE(provoke());
        ASSERT_TRUE(Eventually([&] { return m_nBegun > 0; }));
    }

    // Returns once Work is over, which is slightly before the library has its thread back.
    void Run(const std::function<bool()>& provoke, std::function<void()> work)
    {
        Begin(provoke, std::move(work));
        ASSERT_TRUE(Eventually([&] { return m_nEnded > 0; }));
    }

    void Work()
    {
        // The increment yields 0 to a single callback even if several arrive at once. The later
        // ones are counted but do no work.
        if (m_nBegun++ == 0)
            m_work();
        ++m_nEnded;
    }

    /// Calls the library for as long as it is let in.
    void CallUntilTurnedAway() const
    {
        // SetFastQuit needs no particular device state, so E_CALLORDER here means that another
        // thread's call has begun to turn this callback away.
        EXPECT_TRUE(Eventually([&] { return ZQ_LYNSOR_SetFastQuit(m_raw, false) == ZQ_LYNSOR_E_CALLORDER; }));
    }

    std::function<void()> m_work;
    std::atomic<int> m_nBegun = 0;
    std::atomic<int> m_nEnded = 0;
    PolledFrame m_frame;

    ImageReceiver m_image{[this](unsigned char* pImage, FrameInfo* pInfo) {
        // Keeps the library's image pointer, not a copy of the pixels, so a later check shows
        // whether the buffer was reused.
        m_frame = {0, pImage, *pInfo};
        Work();
    }};
    TriggerReceiver m_trigger{[this](ZQ_LYNSOR_TRIGGER_INFO* pTrigger) {
        EXPECT_EQ(pTrigger->nTriggerIndex, 7u);
        Work();
    }};
    EventReceiver m_event{[this](ZQ_LYNSOR_EVENT_INFO* pEvent) {
        EXPECT_STREQ(pEvent->EventName, "FrameStart");
        Work();
    }};
    ExceptionReceiver m_exception{[this](uint32_t nMessage) {
        EXPECT_EQ(nMessage, ZQ_LYNSOR_EXCEPTION_DEVICE_OFFLINE);
        Work();
    }};

    sim::CReader m_reader{{.nHeartbeatTimeoutMs = 1000}};
    // Declared after the receivers and the reader, and so destroyed before them, while the
    // callbacks' targets still exist.
    ReaderHandle m_handle{m_reader};
    // Keeps its value after m_handle.Destroy(), so a test can still present the dead handle to the
    // library.
    void* const m_raw = m_handle;

    const std::function<bool()> m_anImage = [this] { return SendParcel(m_reader, 0, 1); };
    const std::function<bool()> m_aTrigger = [this] { return m_reader.Results().Send(sim::Trigger{.nIndex = 7}); };
    const std::function<bool()> m_anEvent = [this] {
        return m_reader.Events().Send(sim::Event{sim::event::kFrameStart});
    };
    const std::function<bool()> m_aLoss = [this] {
        m_reader.RevokePrivilege();
        return true;
    };
};

TEST_F(InCallback, OnlyTheCallsThatWouldJoinTheirOwnThreadAreRefused)
{
    for (const auto& provoke : {m_aTrigger, m_anEvent})
        Run(provoke, [&] {
            EXPECT_OK(ReadWidth(m_raw));
            // A close waits for trigger and event callbacks, so from inside one it would wait for
            // itself.
            EXPECT_EQ(ZQ_LYNSOR_CloseDevice(m_raw), ZQ_LYNSOR_E_CALLORDER);
            EXPECT_EQ(ZQ_LYNSOR_DestroyHandle(m_raw), ZQ_LYNSOR_E_CALLORDER);
        });
    Run(m_anImage, [&] {
        EXPECT_EQ(ZQ_LYNSOR_DestroyHandle(m_raw), ZQ_LYNSOR_E_CALLORDER);
        EXPECT_OK(ZQ_LYNSOR_StopGrabbing(m_raw));
        // An image callback may stop and close, but a start or an open waits for it to end and is
        // therefore refused here.
        EXPECT_EQ(ZQ_LYNSOR_StartGrabbing(m_raw), ZQ_LYNSOR_E_CALLORDER);
        EXPECT_OK(ZQ_LYNSOR_CloseDevice(m_raw));
        EXPECT_EQ(m_handle.Open(), ZQ_LYNSOR_E_CALLORDER);
    });
    EXPECT_OK(m_handle.Grab());
}

TEST_F(InCallback, AStartOrAReopenWaitsForASlowCallbackWhoseFrameStaysWhole)
{
    const auto linger = [&] {
        CallUntilTurnedAway();
        EXPECT_TRUE(IsNumberedParcel(m_frame));
    };
    Begin(m_anImage, linger);
    ASSERT_OK(ZQ_LYNSOR_StopGrabbing(m_raw));
    ASSERT_OK(ZQ_LYNSOR_StartGrabbing(m_raw));
    // The callback lingers until it is turned away, so a count of 1 shows that the start returned
    // after it had ended.
    EXPECT_EQ(m_nEnded, 1);

    Begin(m_anImage, linger);
    ASSERT_OK(ZQ_LYNSOR_CloseDevice(m_raw));
    m_reader.SetInteger("PayloadSize", 100);  // So that the reopen needs other buffers.
    ASSERT_OK(m_handle.Grab());
    EXPECT_EQ(m_nEnded, 1);

    Begin(m_anImage, linger);
    ASSERT_OK(m_handle.Destroy());
    EXPECT_EQ(m_nEnded, 1);
}

TEST_F(InCallback, ACloseOrADestroyTurnsAwayTheEventsAndTriggersThatItWaitsFor)
{
    Begin(m_anEvent, [&] { CallUntilTurnedAway(); });
    ASSERT_OK(ZQ_LYNSOR_CloseDevice(m_raw));
    EXPECT_EQ(m_nEnded, 1);

    ASSERT_OK(m_handle.Grab());
    Begin(m_aTrigger, [&] { CallUntilTurnedAway(); });
    ASSERT_OK(m_handle.Destroy());
    EXPECT_EQ(m_nEnded, 1);
}

TEST_F(InCallback, FinalizeEndsBesideACallbackThatCallsTheLibrary)
{
    Begin(m_anImage, [&] {
        // Finalize has to withdraw the handle before it waits for the callback, or this loop would
        // run until its time limit.
        EXPECT_TRUE(Eventually([&] { return ReadWidth(m_raw) == ZQ_LYNSOR_E_HANDLE; }));
        EXPECT_EQ(ZQ_LYNSOR_GetVersion(), ZQ_LYNSOR_SDK_VERSION);
    });
    EXPECT_OK(ZQ_LYNSOR_Finalize());
    EXPECT_EQ(m_nEnded, 1);
    EXPECT_EQ(m_reader.Privilege(), 0u);
}

TEST_F(InCallback, TheExceptionCallbackMayCloseReopenAndDestroy)
{
    Run(m_aLoss, [&] {
        EXPECT_OK(ZQ_LYNSOR_CloseDevice(m_raw));
        EXPECT_OK(m_handle.Grab());
    });
    Run(m_anImage, [] {});
    // The work ends after the destroy has returned, so the handle is already invalid when Run
    // comes back.
    Run(m_aLoss, [&] { EXPECT_OK(ZQ_LYNSOR_DestroyHandle(m_raw)); });
    EXPECT_EQ(ReadWidth(m_raw), ZQ_LYNSOR_E_HANDLE);
}

TEST_F(InCallback, ADestroyWaitsForTheExceptionCallbackAndTurnsItsCallsAway)
{
    Begin(m_aLoss, [&] {
        CallUntilTurnedAway();
        EXPECT_EQ(ZQ_LYNSOR_CloseDevice(m_raw), ZQ_LYNSOR_E_CALLORDER);
        EXPECT_EQ(ZQ_LYNSOR_DestroyHandle(m_raw), ZQ_LYNSOR_E_CALLORDER);
        // The refusal concerns the handle being destroyed; this thread may still use another one.
        EXPECT_OK(ZQ_LYNSOR_SetFastQuit(OfflineHandle(), true));
    });
    ASSERT_OK(ZQ_LYNSOR_CloseDevice(m_raw));
    // The callback ends only when it is turned away, so 0 shows that the close neither waited for
    // it nor refused its calls.
    EXPECT_EQ(m_nEnded, 0);
    ASSERT_OK(m_handle.Destroy());
    EXPECT_EQ(m_nEnded, 1);
}

TEST_F(InCallback, RegistrationsOutlastACloseUntilTheyAreRemoved)
{
    ASSERT_OK(ZQ_LYNSOR_CloseDevice(m_raw));
    ASSERT_OK(m_handle.Grab());
    // The loss comes last because it takes away the connection that the others need.
    for (const auto& provoke : {m_anImage, m_aTrigger, m_anEvent, m_aLoss})
        Run(provoke, [] {});

    ASSERT_OK(ZQ_LYNSOR_RegisterTriggerCallBack(m_raw, nullptr, nullptr));
    ASSERT_OK(ZQ_LYNSOR_RegisterAllEventCallBack(m_raw, nullptr, nullptr));
    ASSERT_OK(ZQ_LYNSOR_RegisterExceptionCallBack(m_raw, nullptr, nullptr));
    ASSERT_OK(ZQ_LYNSOR_CloseDevice(m_raw));
    ASSERT_OK(m_handle.Grab());
    // The event and the trigger go out ahead of the image, whose callback is the one still
    // registered.
    Run([&] { return m_anEvent() && m_aTrigger() && m_anImage(); }, [] {});
    m_aLoss();
    ASSERT_TRUE(Eventually([&] { return ReadWidth(m_raw) == ZQ_LYNSOR_E_NET_EXCHANGE; }));
    // The destroy waits for callbacks under way, so the count below is final. It is 1 for the
    // image and would be higher if a removed callback had run.
    ASSERT_OK(m_handle.Destroy());
    EXPECT_EQ(m_nBegun, 1);
}

TEST(Lifecycle, AReaderThatDiesInMidStreamIsReportedAndCanBeReopened)
{
    std::atomic<uint32_t> nMessage = 0;
    ExceptionReceiver receiver{[&](uint32_t nType) { nMessage = nType; }};
    sim::CReader reader({.nHeartbeatTimeoutMs = 1000});
    ReaderHandle handle(reader);
    ASSERT_OK(handle.Grab());
    ASSERT_OK(ZQ_LYNSOR_RegisterExceptionCallBack(handle, receiver.Call, &receiver));

    ASSERT_TRUE(SendParcel(reader, 0, 1));
    ASSERT_OK(handle.Poll().nStatus);
    // Only the first 1000 bytes of parcel 2 go out, so the power fails in the middle of a result.
    ASSERT_TRUE(reader.Results().Send(sim::Slice(Encode(NumberedParcel(0, 2)), 0, 1000)));
    reader.PowerOff();
    ASSERT_TRUE(Eventually([&] { return nMessage == ZQ_LYNSOR_EXCEPTION_DEVICE_OFFLINE; }));

    EXPECT_EQ(ReadWidth(handle), ZQ_LYNSOR_E_NET_EXCHANGE);
    // The stop reports the dead connection but still ends the grab, which is why the second one is
    // out of order.
    EXPECT_EQ(ZQ_LYNSOR_StopGrabbing(handle), ZQ_LYNSOR_E_NET_EXCHANGE);
    EXPECT_EQ(ZQ_LYNSOR_StopGrabbing(handle), ZQ_LYNSOR_E_CALLORDER);
    EXPECT_OK(ZQ_LYNSOR_CloseDevice(handle));

    reader.PowerOn();
    ASSERT_OK(handle.Grab());
    ASSERT_TRUE(SendParcel(reader, 0, 3));
    const PolledFrame frame = handle.Poll();
    ASSERT_OK(frame.nStatus);
    // Nothing of the broken parcel 2 may be left in front of parcel 3.
    EXPECT_EQ(frame.info.nFrameNum, 3u);
    EXPECT_TRUE(IsNumberedParcel(frame));
}

TEST(LifecycleDeathTest, AnApplicationMayExitWhileItGrabs)
{
    // The child is started afresh. It leaves memory and threads behind on purpose; faults and races still count.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The sanitizers read their options as a process starts, so these are set before the child is
    // launched and inherits them.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    setenv("TSAN_OPTIONS", "report_thread_leaks=0", 1);

    const auto exitWhileGrabbing = [] {
        sim::CReader reader;
        const std::jthread sender = KeepSending(reader, 1);
        const ReaderHandle handle(reader);
        // std::exit does not unwind the locals, so handle, sender and reader are still at work as
        // the process ends. The code is 0 only if a frame was really received.
        std::exit(handle.Grab() == ZQ_LYNSOR_OK && handle.Poll().nStatus == ZQ_LYNSOR_OK ? 0 : 1);
    };
    EXPECT_EXIT(exitWhileGrabbing(), testing::ExitedWithCode(0), "");
}

}  // namespace
