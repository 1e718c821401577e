#include "ResultChannelFixture.h"
#include "support/ProcessUsage.h"

#include <future>
#include <poll.h>
#include <sys/socket.h>

using namespace sim;
using namespace std::chrono_literals;

TEST_F(ResultChannel, AFullQueueKeepsTheNewestFrames)
{
    for (uint32_t nFrame = 1; nFrame <= 10; ++nFrame)
        ASSERT_TRUE(reader.Results().Send(Numbered(nFrame)));
    Settle();

    for (uint32_t nFrame : {8, 9, 10})
        ExpectNext(Numbered(nFrame));
    EXPECT_EQ(Lend(0, 0).nStatus, ZQ_LYNSOR_E_NODATA);
    EXPECT_EQ(Lend(1, 20).nStatus, ZQ_LYNSOR_E_NODATA);
}

TEST_F(ResultChannel, HeldFramesNeverChange)
{
    std::vector<Frame> held;
    for (uint32_t nFrame = 0; nFrame < kNodes; ++nFrame)
    {
        ASSERT_TRUE(reader.Results().Send(Numbered(nFrame)));
        held.push_back(Lend());
        ASSERT_EQ(held.back().nStatus, 0u);
    }
    ASSERT_TRUE(reader.Results().Reconnect());
    for (uint32_t nFrame = 100; nFrame <= 120; ++nFrame)
        ASSERT_TRUE(reader.Results().Send(Numbered(nFrame)));
    Settle();

    EXPECT_EQ(Lend().nStatus, ZQ_LYNSOR_E_NOBUFFER);
    for (uint32_t nFrame = 0; nFrame < kNodes; ++nFrame)
    {
        EXPECT_EQ(held[nFrame].Image(), Numbered(nFrame).image);
        EXPECT_EQ(held[nFrame].Result(), EncodeBody(Numbered(nFrame)));
        EXPECT_EQ(ZQ_GIGE_MSC_FreeImageBuffer(handle, held[nFrame].pBuffer, 1), ZQ_LYNSOR_E_PARAMETER);
        EXPECT_EQ(ZQ_GIGE_FreeImageBuffer(handle, held[nFrame].pBuffer), 0u);
        EXPECT_EQ(ZQ_GIGE_FreeImageBuffer(handle, held[nFrame].pBuffer), ZQ_LYNSOR_E_PARAMETER);
    }
    ExpectNext(Numbered(120));
}

TEST_F(ResultChannel, ACopyOutNeverWaitsAndLeavesTheResultLent)
{
    Bytes image(5000);
    ZQ_GIGE_FRAME_OUT_INFO info{};
    EXPECT_EQ(ZQ_GIGE_GetOneFrameTimeout(handle, image.data(), 5000, &info, ZQ_GIGE_INFINITE), ZQ_LYNSOR_E_NODATA);

    for (uint32_t nFrame : {1, 2})
        ASSERT_TRUE(reader.Results(1).Send(Numbered(nFrame)));
    Settle(1);
    EXPECT_EQ(ZQ_GIGE_MSC_GetOneFrameTimeout(handle, image.data(), 4999, &info, 1, 0), ZQ_LYNSOR_E_BUFSMALL);
    EXPECT_EQ(info.nFrameLen, 5000u);
    ASSERT_EQ(ZQ_GIGE_MSC_GetOneFrameTimeout(handle, image.data(), 5000, &info, 1, 0), 0u);
    EXPECT_EQ(image, Numbered(2).image);
    EXPECT_EQ(ZQ_GIGE_MSC_FreeImageBuffer(handle, info.pChunkList->pChunkData - info.nFrameLen, 1), 0u);
}

TEST_F(ResultChannel, AClearAndARestartTakeEveryFrameBack)
{
    const std::function<uint32_t()> clears[] = {
        [&] { return ZQ_GIGE_ClearImageBuffer(handle); },
        [&] { return ZQ_GIGE_StopAcquisition(handle) | ZQ_GIGE_StartAcquisition(handle, &kStart); },
    };
    for (const auto& clear : clears)
    {
        for (uint32_t nFrame : {1, 2})
            ASSERT_TRUE(reader.Results().Send(Numbered(nFrame)));
        Settle();
        const Frame lent = Lend();

        ASSERT_EQ(clear(), 0u);
        EXPECT_EQ(ZQ_GIGE_FreeImageBuffer(handle, lent.pBuffer), ZQ_LYNSOR_E_PARAMETER);
        EXPECT_EQ(Lend(0, 0).nStatus, ZQ_LYNSOR_E_NODATA);
    }
}

TEST_F(ResultChannel, AMessageSurvivesARestartWithOtherPools)
{
    const Bytes wire = Encode(Numbered(1, 300'000));
    ASSERT_TRUE(reader.Results().Send(Slice(wire, 0, 100'000)));

    const ZQ_GIGE_START_PARAM larger{.nPayloadSize = 2'000'000};
    ASSERT_EQ(ZQ_GIGE_StopAcquisition(handle), 0u);
    ASSERT_EQ(ZQ_GIGE_SetImageNodeNum(handle, 1), 0u);
    ASSERT_EQ(ZQ_GIGE_StartAcquisition(handle, &larger), 0u);

    ASSERT_TRUE(reader.Results().Send(Slice(wire, 100'000)));
    ExpectNext(Numbered(1, 300'000));
}

TEST_F(ResultChannel, ReconnectsInMidMessageLoseOnlyThatMessageAndLeakNothing)
{
    const Bytes cut = Copy(Slice(Encode(Numbered(666)), 0, 2000));
    Settle();
    const long nThreads = ThreadCount();
    const long nDescriptors = DescriptorCount();

    for (uint32_t nFrame = 1; nFrame <= 10; ++nFrame)
    {
        ASSERT_TRUE(reader.Results().Send(cut));
        reader.Results().Close();
        ASSERT_TRUE(reader.Results().Send(Numbered(nFrame)));
        ExpectNext(Numbered(nFrame));
    }
    EXPECT_TRUE(Eventually([&] { return ThreadCount() == nThreads && DescriptorCount() == nDescriptors; }));

    // A device that restarts leaves the old connections open.
    for (uint32_t nFrame = 11; nFrame <= 15; ++nFrame)
    {
        ASSERT_TRUE(reader.Results().Send(cut));
        ASSERT_TRUE(reader.Results().Reconnect());
        ASSERT_TRUE(reader.Results().Send(Numbered(nFrame)));
        ExpectNext(Numbered(nFrame));
    }
    EXPECT_TRUE(Eventually([&] { return ThreadCount() == nThreads + 1; }));
}

TEST_F(ResultChannel, TwoConnectionsDeliverAndAThirdReplacesTheFirst)
{
    const auto deliver = [&](const CSocket& connection, uint32_t nFrame) {
        const Bytes wire = Encode(Numbered(nFrame, 100));
        ASSERT_EQ(send(connection.Descriptor(), wire.data(), wire.size(), MSG_NOSIGNAL), std::ssize(wire));
        ExpectNext(Numbered(nFrame, 100));
    };
    CSocket connections[3];
    for (uint32_t i = 0; i < 3; ++i)
    {
        connections[i] = reader.Link().OpenTcp();
        ASSERT_TRUE(connections[i].Connect(reader.Results().Destination(), milliseconds(kPatienceMs)));
        deliver(connections[i], i);
    }
    EXPECT_TRUE(connections[0].Wait(POLLRDHUP, milliseconds(kPatienceMs)));
    deliver(connections[1], 7);
}

TEST_F(ResultChannel, EveryUnlimitedWaitEndsAtAStopAFastQuitOrTheLossOfTheDevice)
{
    const auto endsTheWaits = [&](const std::function<void()>& action, milliseconds headStart) {
        std::vector<std::future<Frame>> waits;
        for (uint32_t nChannel : {0, 0, 0, 1})
            waits.push_back(std::async(std::launch::async, [=, this] { return Lend(nChannel, ZQ_GIGE_INFINITE); }));
        EXPECT_EQ(waits.back().wait_for(headStart), std::future_status::timeout);
        action();
        for (auto& wait : waits)
            EXPECT_EQ(wait.get().nStatus, ZQ_LYNSOR_E_NODATA);
    };

    for (const milliseconds headStart : {0ms, 0ms, 1ms, 50ms})
    {
        endsTheWaits([&] { EXPECT_EQ(ZQ_GIGE_StopAcquisition(handle), 0u); }, headStart);
        ASSERT_EQ(ZQ_GIGE_StartAcquisition(handle, &kStart), 0u);
        endsTheWaits([&] { ZQ_GIGE_SetFastQuit(handle, 1); }, headStart);
        ZQ_GIGE_SetFastQuit(handle, 0);
    }
    endsTheWaits([&] { reader.PowerOff(); }, 10ms);
}

TEST_F(ResultChannel, QueuedFramesOutlastAStopButAFastQuitHidesThem)
{
    ASSERT_TRUE(reader.Results().Send(Numbered(1)));
    Settle();
    ZQ_GIGE_SetFastQuit(handle, 1);
    EXPECT_EQ(Lend().nStatus, ZQ_LYNSOR_E_NODATA);
    ZQ_GIGE_SetFastQuit(handle, 0);
    ASSERT_EQ(ZQ_GIGE_StopAcquisition(handle), 0u);
    ExpectNext(Numbered(1));
}

TEST_F(ResultChannel, ATriggerCallbackMayCallTheLibraryButNotCloseItsHandle)
{
    std::vector<uint32_t> statuses;
    onTrigger = [&](const GVMP_TRIGGER_INFO&) {
        uint32_t nValue = 0;
        statuses = {ZQ_GIGE_ReadReg(handle, &nValue, reg::kVersion, 4), ZQ_GIGE_DisConnectDevice(handle),
                    ZQ_GIGE_DestroyHandle(handle)};
    };
    Settle();
    EXPECT_EQ(statuses, (std::vector<uint32_t>{0, ZQ_LYNSOR_E_CALLORDER, ZQ_LYNSOR_E_CALLORDER}));
}

TEST_F(ResultChannel, ADestroyTurnsAwayTheTriggerCallbackThatItWaitsFor)
{
    std::atomic<bool> bEntered = false;
    uint32_t nStatus = 0;
    onTrigger = [&](const GVMP_TRIGGER_INFO&) {
        bEntered = true;
        for (uint32_t nTimeout = 0; nStatus == 0; std::this_thread::yield())
            nStatus = ZQ_GIGE_GetGvcpTimeout(handle, &nTimeout);
    };
    ASSERT_TRUE(reader.Results().Send(Trigger{}));
    ASSERT_TRUE(Eventually([&] { return bEntered.load(); }));

    EXPECT_EQ(ZQ_GIGE_DestroyHandle(handle), 0u);
    EXPECT_EQ(nStatus, ZQ_LYNSOR_E_CALLORDER);
    EXPECT_TRUE(Eventually([&] { return reader.Results().IsClosed(); }));
}
