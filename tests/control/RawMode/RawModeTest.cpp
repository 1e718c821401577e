// Raw mode through the public interface.

#include "simulator/StreamChannel.h"
#include "support/Eventually.h"
#include "support/ReaderHandle.h"

#include <gmock/gmock.h>

namespace {

// With the 200 rows in Pixels this gives images of 64,000 bytes.
constexpr uint32_t kWidth = 320;

/// Small enough for any socket buffer.
sim::Bytes Pixels(uint64_t nSeed)
{
    // The seed picks the pattern, so comparing with Pixels(n) tells which block a frame came from.
    return sim::Pattern(kWidth * 200, nSeed);
}

// The block number doubles as the seed of the image, so the frame from block n must equal
// Pixels(n).
sim::Block WithChunks(uint64_t nId, const sim::Result& result)
{
    return sim::ChunkBlock(nId, Pixels(nId),
                           {{sim::chunk::kResultHeader, sim::EncodeRawHeaderChunk(result)},
                            {sim::chunk::kResultCodes, sim::EncodeRawCodeChunk(result)}});
}

TEST(RawMode, BothResultFormsArriveWithTheirImage)
{
    // Each pass has its own reader and stream. The first switches raw mode on through
    // RawModeEnable with plain block ids, the second through RunningMode with extended ones.
    for (const bool bExtendedIds : {false, true})
    {
        sim::CReader reader;
        reader.SetInteger(bExtendedIds ? "RunningMode" : "RawModeEnable", 1);
        reader.SetInteger("GevGVSPExtendedIDMode", bExtendedIds);
        sim::CStreamChannel stream(reader, bExtendedIds);
        const ReaderHandle handle(reader);
        ASSERT_EQ(handle.Grab(), ZQ_LYNSOR_OK);

        const sim::Result first{.nFrame = 11, .nTriggerIndex = 5, .codes = {{"4711"}, {"0815"}}};
        // First form: the result message overwrites the start of the pixels and no chunks are
        // sent, so the parser has only the image to read it from.
        const sim::Bytes image = sim::CPacket(Pixels(1)).Put(0, sim::EncodeRawMessage(first)).Take();
        ASSERT_TRUE(stream.Send(sim::ImageBlock(1, kWidth, image)));
        PolledFrame frame = handle.Poll();
        ASSERT_EQ(frame.nStatus, ZQ_LYNSOR_OK);
        // The expected image includes the message bytes, because they are not cut out of the
        // delivered frame.
        EXPECT_TRUE(frame.Image() == image);
        EXPECT_EQ(std::tie(frame.info.nWidth, frame.info.nFrameNum, frame.info.nTriggerIndex),
                  std::tuple(kWidth, 11, 5));
        ASSERT_EQ(frame.info.pstCodeList->nCodeNum, 2u);
        EXPECT_EQ(frame.Code(1), "0815");

        // Second form: the pixels stay whole and the result travels in two chunks beside them.
        ASSERT_TRUE(stream.Send(WithChunks(2, {.nFrame = 12, .codes = {{"next parcel"}}})));
        frame = handle.Poll();
        ASSERT_EQ(frame.nStatus, ZQ_LYNSOR_OK);
        EXPECT_TRUE(frame.Image() == Pixels(2));
        EXPECT_EQ(frame.info.nFrameNum, 12u);
        // One code, not two: nothing of the previous frame's list may remain.
        ASSERT_EQ(frame.info.pstCodeList->nCodeNum, 1u);
        EXPECT_EQ(frame.Code(), "next parcel");
    }
}

TEST(RawMode, FrameBehindAnOversizedOneArrivesWithItsResult)
{
    sim::CReader reader;
    reader.SetInteger("RawModeEnable", 1);
    reader.SetInteger("Width", kWidth);
    reader.SetInteger("Height", 10);
    // The reader announces 320 * 10 = 3,200 bytes, while both blocks below carry 64,000.
    reader.SetInteger("PayloadSize", kWidth * 10);
    sim::CStreamChannel stream(reader);
    const ReaderHandle handle(reader);
    ASSERT_EQ(handle.Grab(), ZQ_LYNSOR_OK);

    ASSERT_TRUE(stream.Send(WithChunks(1, {.codes = {{"too large"}}})));
    ASSERT_TRUE(stream.Send(WithChunks(2, {.codes = {{"next"}}})));
    // The first poll must already return block 2. Both blocks are equally large, so the receiver
    // has to make room after the first one instead of dropping the second as well.
    const PolledFrame frame = handle.Poll();
    ASSERT_EQ(frame.nStatus, ZQ_LYNSOR_OK);
    EXPECT_TRUE(frame.Image() == Pixels(2));
    EXPECT_EQ(frame.Code(), "next");
}

TEST(RawMode, OnlyTheOutputChannelIsPolledAndItsChangeIsReported)
{
    sim::CReader reader({.nChannels = 3});
    reader.SetInteger("RawModeEnable", 1);
    reader.SetInteger("OutputChannelSelector", 1);
    sim::CStreamChannel stream(reader);
    // Starts at a value that is no channel here, so the wait below cannot succeed before the
    // callback has run. Declared ahead of the handle, it is also destroyed after it.
    std::atomic<uint32_t> reported = UINT32_MAX;
    const ReaderHandle handle(reader);
    ASSERT_EQ(handle.Grab(), ZQ_LYNSOR_OK);
    // Captures nothing, so that it converts to a plain function pointer; its target comes in
    // through pUser.
    const auto onChannel = [](uint32_t nChannel, void* pUser) {
        *static_cast<std::atomic<uint32_t>*>(pUser) = nChannel;
    };
    ASSERT_EQ(ZQ_LYNSOR_RegisterChannelIDCallBack(handle, onChannel, &reported), ZQ_LYNSOR_OK);

    // The number serves as channel, block id and image seed. The selector stays at 1, so in the
    // second pass the change to channel 2 is announced by the stream alone.
    for (const uint16_t nChannel : {1, 2})
    {
        ASSERT_TRUE(stream.Send(WithChunks(nChannel, {.nChannel = nChannel, .codes = {{"4711"}}})));
        // Waiting for the report keeps the polls below from running ahead of the frame that
        // switches the channel.
        ASSERT_TRUE(Eventually([&] { return reported == nChannel; }));
        // The second pass asks for channel 1 here, which was still accepted one pass earlier.
        EXPECT_EQ(handle.PollChannel(nChannel - 1, 0).nStatus, ZQ_LYNSOR_E_PARAMETER);
        const PolledFrame frame = handle.PollChannel(nChannel);
        ASSERT_EQ(frame.nStatus, ZQ_LYNSOR_OK);
        EXPECT_TRUE(frame.Image() == Pixels(nChannel));
    }
}

TEST(RawMode, StreamResumesAfterTheDeviceWasLost)
{
    sim::CReader reader({.nHeartbeatTimeoutMs = 500});
    reader.SetInteger("RawModeEnable", 1);
    sim::CStreamChannel stream(reader);
    std::atomic<bool> bLost = false;
    const ReaderHandle handle(reader);
    ASSERT_EQ(handle.Grab(), ZQ_LYNSOR_OK);
    const auto onException = [](uint32_t, void* pUser) { *static_cast<std::atomic<bool>*>(pUser) = true; };
    ASSERT_EQ(ZQ_LYNSOR_RegisterExceptionCallBack(handle, onException, &bLost), ZQ_LYNSOR_OK);
    // The high block id matters: after the restart the stream begins again at 1, and that block
    // must not pass for an old one.
    ASSERT_TRUE(stream.Send(WithChunks(500, {.codes = {{"before"}}})));
    ASSERT_EQ(handle.Poll().nStatus, ZQ_LYNSOR_OK);

    reader.PowerOff();
    // Closing only after the report makes sure that the library noticed the loss itself.
    ASSERT_TRUE(Eventually([&] { return bLost.load(); }));
    ZQ_LYNSOR_CloseDevice(handle);
    reader.PowerOn();
    // Grabs again on the same handle, not on a new one.
    ASSERT_EQ(handle.Grab(), ZQ_LYNSOR_OK);

    ASSERT_TRUE(stream.Send(WithChunks(1, {.codes = {{"after"}}})));
    const PolledFrame frame = handle.Poll();
    ASSERT_EQ(frame.nStatus, ZQ_LYNSOR_OK);
    EXPECT_EQ(frame.Code(), "after");
}

}  // namespace
