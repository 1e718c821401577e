/*
 * Follows frames from the simulated reader through the receive thread and the host's queues to the
 * caller, and checks contents, order, limits and recovery. Most tests send a known result, fetch
 * it, compare it and give the buffer back, because a frame that is not returned keeps one of the
 * few buffers occupied. Some tests bind a wrapper or a stub over a transport function to count
 * calls or to feed in frames that the simulator would not send.
 */
#include "DeviceFixture.h"
#include "Modules/ProtocolManager/Device/GigEDevice.h"
#include "Modules/ProtocolManager/LoadLibrary/GigELoadLibrary.h"
#include "Modules/ProtocolManager/Stream/GigEStream.h"
#include "Modules/ProtocolManager/Stream/StreamChannel.h"
#include "simulator/StreamChannel.h"
#include "support/Eventually.h"

#include <future>

using namespace nsZqLynsor;

namespace {

// An upper limit for waits that should succeed much sooner; it is reached only when something has
// gone wrong.
constexpr uint32_t kPatienceMs = 20'000;

// Builds a result whose fields follow from the frame and channel numbers, so the expected result
// can be built again at the time of the comparison.
sim::Result MakeResult(uint32_t nFrame, size_t nImageSize = 5000, uint16_t nChannel = 0)
{
    // The timestamp has 1 in its upper half and 2 in its lower half, so swapped halves are
    // noticed. The image seed is distinct for each frame and channel below 16: frame 2 on channel
    // 1 gives 33.
    return {.nChannel = nChannel,
            .nFrame = nFrame,
            .nTimestamp = 0x100000002,
            .nWidth = 640,
            .nHeight = 480,
            .nImageCost = 17,
            .nNoReads = 2,
            .nTriggerIndex = 40 + nFrame,
            .codes = {{"parcel " + std::to_string(nFrame)}},
            .image = sim::Pattern(nImageSize, nFrame * 16 + nChannel)};
}

// Makes a copy, because the chunk points into a buffer that goes back with its frame.
sim::Bytes DataOf(const ZQ_LYNSOR_CHUNK_ENTRY& chunk)
{
    return sim::Copy({chunk.pChunkData, chunk.nChunkLen});
}

/// Fetches the next frame of the result's channel, compares the two and gives the frame back.
void ExpectNext(const Device& device, const sim::Result& result)
{
    ZQ_LYNSOR_FRAME_OUT frame{};
    ASSERT_EQ(device->GetImageBuffer(&frame, result.nChannel, kPatienceMs), kOk);

    const ZQ_LYNSOR_FRAME_OUT_INFO& info = frame.stFrameInfo;
    EXPECT_EQ(std::tuple(info.nFrameNum, info.nWidth, info.nHeight, info.nDevTimeStampHigh, info.nDevTimeStampLow),
              std::tuple(result.nFrame, result.nWidth, result.nHeight, 1u, 2u));
    EXPECT_EQ(std::tuple(info.nEventID, info.nPackageIndex, info.nChannelID, info.nImageCost, info.nNoReadNum),
              std::tuple(result.nEventId, result.nTriggerIndex, result.nChannel, result.nImageCost, result.nNoReads));
    // Compares inside EXPECT_TRUE, so a mismatch does not print thousands of bytes.
    EXPECT_TRUE(sim::Copy({frame.pBufAddr, info.nFrameLen}) == result.image);
    // Has to hold before the first entry is read. The encoded body of the result arrives as this
    // one chunk, with the event number as its identifier.
    ASSERT_EQ(info.nChunkNum, 1u);
    EXPECT_EQ(info.stChunks[0].nChunkID, result.nEventId);
    EXPECT_EQ(DataOf(info.stChunks[0]), sim::EncodeBody(result));
    EXPECT_EQ(device->FreeImageBuffer(&frame, result.nChannel), kOk);
}

void ExpectRoundTrip(Device& device, const sim::Result& result)
{
    // A failed assertion leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(device.reader.Results(result.nChannel).Send(result));
    ExpectNext(device, result);
}

/// Switches the reader off and waits for the report. The flag must outlive the device.
void LoseDevice(Device& device, std::atomic<bool>& bLost)
{
    // Captures nothing so that it can serve as a plain callback; the flag travels through the user
    // pointer.
    const auto onLost = [](uint32_t, void* pLost) { *static_cast<std::atomic<bool>*>(pLost) = true; };
    ASSERT_EQ(device->RegisterExceptionCallBack(onLost, &bLost), kOk);
    // Short, so that unanswered commands are given up quickly. It stays in force afterwards, so a
    // test that goes on with the device has to raise it again.
    ASSERT_EQ(device->SetGvcpTimeout(50), kOk);
    device.reader.PowerOff();
    ASSERT_TRUE(Eventually([&] { return bLost.load(); }));
}

TEST(Stream, FramesArriveExactAndInOrderOnEveryChannel)
{
    constexpr uint16_t kChannels = 3;
    Device device({.nChannels = kChannels});
    ASSERT_EQ(device.Start(kChannels), kOk);

    // Bursts as long as the queues, each with all channels under way at once.
    for (uint32_t nFirst = 1; nFirst < 30; nFirst += 3)
    {
        std::vector<sim::Result> burst;
        // Nine results make a burst, three for each channel. The size grows with the frame number,
        // from 1000 to 30000 bytes, so buffers are reused for larger contents.
        for (uint32_t nFrame = nFirst; nFrame < nFirst + 3; ++nFrame)
            for (uint16_t nChannel = 0; nChannel < kChannels; ++nChannel)
                burst.push_back(MakeResult(nFrame, 1000 * nFrame, nChannel));
        // The whole burst is sent before the first fetch, so the frames have to wait in their
        // queues without mixing or loss.
        for (const sim::Result& result : burst)
            ASSERT_TRUE(device.reader.Results(result.nChannel).Send(result));
        for (const sim::Result& result : burst)
            ExpectNext(device, result);
    }

    ZQ_LYNSOR_FRAME_OUT frame{};
    EXPECT_EQ(device->GetImageBuffer(&frame, 0, 0), ZQ_LYNSOR_E_NODATA);
    // This record was never filled by a fetch, so there is nothing to give back.
    EXPECT_EQ(device->FreeImageBuffer(&frame, 0), ZQ_LYNSOR_E_PARAMETER);
    // 3 is the first number behind the three open channels. The others would lead far outside if
    // they were used as an index unchecked.
    for (const uint32_t nChannel : {3u, 16u, UINT32_MAX})
    {
        EXPECT_EQ(device->GetImageBuffer(&frame, nChannel, 0), ZQ_LYNSOR_E_PARAMETER);
        EXPECT_EQ(device->FreeImageBuffer(&frame, nChannel), ZQ_LYNSOR_E_PARAMETER);
    }
}

TEST(Stream, FrameLargerThanThePayloadSizeArrivesWholeAlsoWithoutThatFeature)
{
    for (const bool bReadable : {true, false})
    {
        Device device;
        if (!bReadable)
            device.reader.Inject(
                sim::Fault::Refuse(sim::status::kError).At(device.reader.AddressOf("PayloadSize")).Always());
        ASSERT_EQ(device.Start(), kOk);
        ExpectRoundTrip(device, MakeResult(1));
        // Three million bytes after a small frame force the buffers to grow, and the small frame
        // that follows shows that the channel still works normally.
        ExpectRoundTrip(device, MakeResult(2, 3'000'000));
        ExpectRoundTrip(device, MakeResult(3));
    }
}

TEST(Stream, RawFrameArrivesWithItsChunks)
{
    Device device;
    sim::CStreamChannel stream(device.reader);
    // Chosen before the start, since the raw mode decides how the frames travel.
    device.reader.SetInteger("RawModeEnable", 1);
    ASSERT_EQ(device.Start(), kOk);

    const sim::Bytes image = sim::Pattern(20'000);
    const std::vector<sim::Chunk> chunks = {{0x2C2C0101, sim::Pattern(44, 2)}, {0x2C2C0102, sim::Pattern(400, 3)}};
    ASSERT_TRUE(stream.Send(sim::ChunkBlock(1, image, chunks)));

    ZQ_LYNSOR_FRAME_OUT frame{};
    ASSERT_EQ(device->GetImageBuffer(&frame, 0, kPatienceMs), kOk);
    EXPECT_TRUE(sim::Copy({frame.pBufAddr, image.size()}) == image);
    // Sorted by identifier, so neither the order of the chunks nor additional ones matter to the
    // comparison.
    std::map<uint32_t, sim::Bytes> delivered;
    for (const ZQ_LYNSOR_CHUNK_ENTRY& chunk : std::span(frame.stFrameInfo.stChunks, frame.stFrameInfo.nChunkNum))
        delivered[chunk.nChunkID] = DataOf(chunk);
    for (const sim::Chunk& chunk : chunks)
        EXPECT_EQ(delivered[chunk.nId], chunk.data);

    ZQ_JT_NET_TRANS_INFO statistics{};
    EXPECT_EQ(device->GetNetTransInfo(&statistics), kOk);
    EXPECT_EQ(statistics.nReceivedFrameCount, 1u);
}

TEST(Stream, AFrameWithFewerChunksKeepsNoneOfTheFrameBefore)
{
    Device device;
    sim::CStreamChannel stream(device.reader);
    device.reader.SetInteger("RawModeEnable", 1);
    ASSERT_EQ(device.Start(), kOk);
    const sim::Bytes image = sim::Pattern(2000);
    const sim::Chunk chunk{0x2C2C0101, sim::Pattern(44, 2)};

    // The same record is used for both fetches on purpose: entries left over from the first frame
    // would still be in it.
    ZQ_LYNSOR_FRAME_OUT frame{};
    ASSERT_TRUE(stream.Send(sim::ChunkBlock(1, image, {chunk, {0x2C2C0102, sim::Pattern(400, 3)}})));
    ASSERT_EQ(device->GetImageBuffer(&frame, 0, kPatienceMs), kOk);
    ASSERT_EQ(frame.stFrameInfo.nChunkNum, 2u);
    ASSERT_EQ(device->FreeImageBuffer(&frame, 0), kOk);

    ASSERT_TRUE(stream.Send(sim::ChunkBlock(2, image, {chunk})));
    ASSERT_EQ(device->GetImageBuffer(&frame, 0, kPatienceMs), kOk);
    const ZQ_LYNSOR_FRAME_OUT_INFO& info = frame.stFrameInfo;
    ASSERT_EQ(info.nChunkNum, 1u);
    EXPECT_EQ(DataOf(info.stChunks[0]), chunk.data);
    // The second entry lies beyond the chunk count, yet it must be cleared too, or it would point
    // into the buffer of a frame that was given back.
    EXPECT_EQ(std::tuple(info.stChunks[1].pChunkData, info.stChunks[1].nChunkID, info.stChunks[1].nChunkLen),
              std::tuple(nullptr, 0u, 0u));
}

TEST(Stream, StalledReaderKeepsTheNewestFrames)
{
    Device device;
    // The node count has to be set before the start. Four nodes mean that four frames can wait.
    ASSERT_EQ(device->SetFrameNodeNum(4), kOk);

    // A frame goes back to the transport library once it is queued here.
    static std::atomic<uint32_t> nQueued;
    static const auto giveBack = TRANSPORT_FUNCTION(ZQ_GIGE_MSC_FreeImageBuffer);
    gige::ZQ_GIGE_MSC_FreeImageBuffer.Bind([](void* handle, uint8_t* pBuffer, uint32_t nChannel) {
        ++nQueued;
        return giveBack(handle, pBuffer, nChannel);
    });
    ASSERT_EQ(device.Start(), kOk);

    for (uint32_t nFrame = 1; nFrame <= 10; ++nFrame)
    {
        ASSERT_TRUE(device.reader.Results().Send(MakeResult(nFrame)));
        // Waits for each frame to reach the host's queue before the next is sent, so the overflow
        // happens in that queue and not somewhere on the way.
        ASSERT_TRUE(Eventually([&] { return nQueued == nFrame; }));
    }
    // Ten frames met four places, so 1 to 6 were pushed out and 7 to 10 remain, oldest first.
    for (uint32_t nFrame = 7; nFrame <= 10; ++nFrame)
        ExpectNext(device, MakeResult(nFrame));
}

TEST(Stream, LentFramesStayIntactUntilAStartTakesThemBack)
{
    Device device;
    ASSERT_EQ(device.Start(), kOk);

    // The default is three buffers, and holding three frames uses all of them.
    ZQ_LYNSOR_FRAME_OUT held[4] = {};
    for (uint32_t i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(device.reader.Results().Send(MakeResult(i)));
        ASSERT_EQ(device->GetImageBuffer(&held[i], 0, kPatienceMs), kOk);
    }
    ASSERT_TRUE(device.reader.Results().Send(MakeResult(3)));
    // A code different from that for an empty queue: the caller has to return a frame, and waiting
    // longer would not help.
    EXPECT_EQ(device->GetImageBuffer(&held[3], 0, kPatienceMs), ZQ_LYNSOR_E_NOBUFFER);
    EXPECT_EQ(device->FreeImageBuffer(&held[1], 0), kOk);
    // The second return of the same frame is refused, so a buffer cannot enter the free list
    // twice.
    EXPECT_EQ(device->FreeImageBuffer(&held[1], 0), ZQ_LYNSOR_E_PARAMETER);
    // Frame 3 was not sent again, so it must have been kept while no buffer was free to lend.
    ExpectNext(device, MakeResult(3));
    EXPECT_EQ(sim::Copy({held[0].pBufAddr, held[0].stFrameInfo.nFrameLen}), MakeResult(0).image);

    ASSERT_EQ(device->StopGrabbing(), kOk);
    ASSERT_EQ(device->StartGrabbing(), kOk);
    // The new start reclaimed the buffers, so a frame lent out before it no longer counts as lent.
    EXPECT_EQ(device->FreeImageBuffer(&held[0], 0), ZQ_LYNSOR_E_PARAMETER);
    device.reader.Results().Close();
    ExpectRoundTrip(device, MakeResult(4));
}

TEST(Stream, QueueIsWatchedAndEmptiedWithoutFetching)
{
    sim::CReader reader;
    CGigEDevice device;
    CStreamGrab& grab = device.GetStreamGrab();
    // The stream part is used directly, so the channel count and the port, which the reader needs
    // as its destination, are passed on by hand.
    const ZQ_LYNSOR_ACQUISITION_INFO info{.nChannelCount = 1};
    uint16_t nPort = 0;
    ASSERT_EQ(LoadGigEAllFunctions(), kOk);
    ASSERT_EQ(device.Init(RecordOf(reader)), kOk);
    ASSERT_EQ(device.OpenDevice(ZQ_GIGE_CONNECT_NORMAL, ZQ_GIGE_ACCESS_EXCLUSIVE, nullptr), kOk);
    ASSERT_EQ(grab.SetAcquisitionInfo(&info), kOk);
    ASSERT_EQ(device.GetStreamChannelDestinationPort(0, &nPort), kOk);
    reader.Results().SetDestination({reader.HostAddress(), nPort});

    ZQ_LYNSOR_FRAME_OUT frame{};
    EXPECT_EQ(grab.CallStream(&IDeviceStream::GetImageBuffer, frame, 0), ZQ_LYNSOR_E_CALLORDER);
    ASSERT_EQ(grab.StartGrabbing(true), kOk);
    EXPECT_EQ(grab.CallStream(&IDeviceStream::GetImageBuffer, frame, 0), ZQ_LYNSOR_E_NODATA);

    ASSERT_TRUE(reader.Results().Send(MakeResult(1)));
    // Waiting takes nothing out of the queue, so the frame is still reported by the check below.
    ASSERT_TRUE(grab.WaitFrame(0, Deadline::AfterMs(kPatienceMs)));
    EXPECT_TRUE(grab.HasFrame(0));
    EXPECT_FALSE(grab.HasFrame(1));
    // The result counts the dropped frames: one was waiting, and the queue is empty afterwards.
    EXPECT_EQ(grab.DropOldestFrames(0, 0), 1);
    EXPECT_FALSE(grab.HasFrame(0));
}

TEST(Stream, ChannelCountIsBounded)
{
    Device device({.nChannels = 16});
    // Zero channels and more than sixteen are refused, and a refusal must not spoil the later
    // start of the same device.
    for (const uint32_t nChannels : {0u, 17u, UINT32_MAX})
        EXPECT_EQ(device.Start(nChannels), ZQ_LYNSOR_E_PARAMETER);
    ASSERT_EQ(device.Start(16), kOk);
    // Channel 15 is the last one with sixteen channels open.
    ExpectRoundTrip(device, MakeResult(1, 100, 15));
}

TEST(Stream, StopEndsAnUnlimitedWait)
{
    Device device;
    ASSERT_EQ(device.Start(), kOk);
    for (int i = 0; i < 10; ++i)
    {
        // The stop can come before or after this thread has entered the wait, and so both codes
        // are accepted below. Repeating the round gives both orders a chance.
        auto waiter = std::async(std::launch::async, [&] {
            ZQ_LYNSOR_FRAME_OUT frame{};
            return device->GetImageBuffer(&frame, 0, ZQ_LYNSOR_INFINITE);
        });
        ASSERT_EQ(device->StopGrabbing(), kOk);
        // The waiter is collected before the next start, as it could otherwise begin its unlimited
        // wait on the new stream and never return.
        EXPECT_THAT(waiter.get(), testing::AnyOf(ZQ_LYNSOR_E_NODATA, ZQ_LYNSOR_E_CALLORDER));
        EXPECT_FALSE(device.reader.IsAcquiring());
        EXPECT_EQ(device->StopGrabbing(), ZQ_LYNSOR_E_CALLORDER);
        ASSERT_EQ(device->StartGrabbing(), kOk);
    }
}

TEST(Stream, RefusedStartOrStopLeavesAStreamThatStartsAgain)
{
    Device device;
    // Clears the fault set before, so exactly one register is refused at a time. Only writes are
    // affected.
    const auto refuse = [&](uint32_t nAddress) {
        device.reader.Control().ClearFaults();
        device.reader.Inject(
            sim::Fault::Refuse(sim::status::kAccessDenied).On(sim::cmd::kWriteReg).At(nAddress).Always());
    };

    refuse(device.reader.AddressOf("AcquisitionStart"));
    EXPECT_EQ(device.Start(), ZQ_LYNSOR_E_GEV_ACCESS_DENIED);
    // This register is written during the stop, so the start passes and the stop fails. The fault
    // stays active for the start after it, which must succeed all the same.
    refuse(sim::reg::kStreamPort);
    ASSERT_EQ(device->StartGrabbing(), kOk);
    EXPECT_EQ(device->StopGrabbing(), ZQ_LYNSOR_E_GEV_ACCESS_DENIED);
    ASSERT_EQ(device->StartGrabbing(), kOk);
    ExpectRoundTrip(device, MakeResult(1));
}

TEST(Stream, ReopenAfterADeviceLossBringsFramesAgain)
{
    std::atomic<bool> bLost = false;
    Device device({.nHeartbeatTimeoutMs = 1000});
    ASSERT_EQ(device.Start(), kOk);
    ExpectRoundTrip(device, MakeResult(1));

    LoseDevice(device, bLost);
    // The stop cannot reach the reader and says so, but the host's side is cleaned up and the
    // close succeeds.
    EXPECT_EQ(device->StopGrabbing(), ZQ_LYNSOR_E_NET_EXCHANGE);
    EXPECT_EQ(device->CloseDevice(), kOk);

    device.reader.PowerOn();
    // Undoes the 50 that LoseDevice left behind, which is short for a reopen.
    ASSERT_EQ(device->SetGvcpTimeout(500), kOk);
    ASSERT_EQ(device.Start(), kOk);
    ExpectRoundTrip(device, MakeResult(2));
}

TEST(Stream, ReceiveThreadDoesNotSpinOnALostDevice)
{
    // Static, because the bound lambda captures nothing.
    static std::atomic<uint32_t> nFetches;
    static const auto fetch = TRANSPORT_FUNCTION(ZQ_GIGE_MSC_GetImageBuffer);
    for (const bool bRaw : {false, true})
    {
        std::atomic<bool> bLost = false;
        Device device({.nHeartbeatTimeoutMs = 1000});
        gige::ZQ_GIGE_MSC_GetImageBuffer.Bind([](auto... arguments) {
            ++nFetches;
            return fetch(arguments...);
        });
        device.reader.SetInteger("RawModeEnable", bRaw);
        ASSERT_EQ(device.Start(), kOk);
        LoseDevice(device, bLost);

        const double fStartMs = GetMonotonicMillis();
        // Reset after the start time is taken, and read before the time is taken again. The
        // measured span therefore covers the whole count.
        nFetches = 0;
        // Three fetches prove that the thread still runs; a dead thread would pass the limit below
        // without effort.
        ASSERT_TRUE(Eventually([] { return nFetches >= 3; }));
        const uint32_t nCounted = nFetches;
        // One fetch per millisecond is allowed, plus 2 for the edges: 10 milliseconds permit 12.
        EXPECT_LE(nCounted, 2 + GetMonotonicMillis() - fStartMs) << "More than one a millisecond; raw: " << bRaw;
    }
}

TEST(Stream, ReleaseWhileStreamingClosesTheDevice)
{
    Device device({.nChannels = 2});
    ASSERT_EQ(device.Start(2), kOk);
    // Ends on request or once a send fails, which happens when the host closes the connection.
    const auto flood = [&](std::stop_token stop, uint16_t nChannel) {
        const sim::Bytes message = sim::Encode(MakeResult(1, 200'000, nChannel));
        while (!stop.stop_requested() && device.reader.Results(nChannel).Send(message))
            ;
    };
    // Both threads are declared after the device, so they are joined before it is destroyed.
    const std::jthread first(flood, 0);
    const std::jthread second(flood, 1);
    // Proves that both channels are streaming before the release. Each message is the same frame
    // 1, so it does not matter which copy arrives.
    for (const uint16_t nChannel : {0, 1})
        ExpectNext(device, MakeResult(1, 200'000, nChannel));

    // Called with neither a stop nor a close before it, so it has to end the acquisition and give
    // up control of the reader by itself.
    EXPECT_EQ(device->DeInitDevice(), kOk);
    EXPECT_FALSE(device.reader.IsAcquiring());
    EXPECT_EQ(device.reader.Privilege(), 0u);
}

TEST(FrameRecord, WhatDoesNotFitIsCut)
{
    static uint8_t bytes[200];
    static ZQ_GIGE_CHUNK_ENTRY chunks[200];
    // Each chunk is a single byte whose identifier equals its position, which shows which of them
    // survive the cut.
    for (uint32_t i = 0; i < 200; ++i)
        chunks[i] = {&bytes[i], i, 1};
    gige::ZQ_GIGE_MSC_GetImageBuffer.Bind(
        [](void*, uint8_t** ppBuffer, ZQ_GIGE_FRAME_OUT_INFO* pInfo, uint32_t, uint32_t) {
            *ppBuffer = bytes;
            *pInfo = {.nWidth = 70'000,
                      .nHeight = 65'535,
                      .nFrameNum = 0x100000005,
                      .nUnparsedChunkNum = 200,
                      .pChunkList = chunks};
            return kOk;
        });

    ZQ_LYNSOR_FRAME_OUT frame{};
    ASSERT_EQ(CGigEStream("").MSC_GetImageBuffer(frame, 0, 0), kOk);
    ZQ_LYNSOR_FRAME_OUT_INFO& info = frame.stFrameInfo;
    // Width and height stop at 65535, while the frame number keeps its lower 32 bits: 0x100000005
    // becomes 5.
    EXPECT_EQ(std::tuple(info.nWidth, info.nHeight, info.nFrameNum), std::tuple(65'535, 65'535, 5u));
    // Of 200 chunks the first 131 are kept, so the last entry has the identifier 130.
    EXPECT_EQ(std::tuple(info.nChunkNum, info.stChunks[130].nChunkID), std::tuple(131u, 130u));

    // Lengths whose sum wraps 32 bits cost that frame, and nothing else.
    CStreamChannel channel;
    ASSERT_TRUE(channel.Create(1, 16));
    // With the 130 other chunks of one byte the sum is 2^32 + 129, which would look like 129 bytes
    // in 32 bits and let far too small a buffer pass.
    info.stChunks[0].nChunkLen = UINT32_MAX;
    EXPECT_EQ(channel.Store(frame), CStreamChannel::StoreResult::NoMemory);
    info.stChunks[0].nChunkLen = 1;
    // The same channel takes the repaired frame, so the failed attempt did not use up its buffer.
    EXPECT_EQ(channel.Store(frame), CStreamChannel::StoreResult::Queued);
    // Removes the stub, whose frames would otherwise reach later tests in this process.
    UnloadGigEAllFunctions();
}

}  // namespace
