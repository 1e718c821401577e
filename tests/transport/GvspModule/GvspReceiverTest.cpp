// The receiver without sockets and threads: the tests hand it datagrams and tell it the time.

#include "GvspModule/GigEVisionGVSP.h"

#include "simulator/StreamBlock.h"

#include <gmock/gmock.h>
#include <random>
#include <set>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Image bytes in a full payload packet. The 36 bytes added for the packetizer are the IP, UDP and
// plain GVSP headers: 20 + 8 + 8.
constexpr uint32_t kPerPacket = 100;
// Room for 40 full packets. Tests that need more replace the buffers themselves.
constexpr uint32_t kBufferSize = 4000;
// Last packet id of a request whose end is not known.
constexpr uint32_t kOpen = GVSP_LOST_RANGE::kToEndOfBlock;

/// Block id, first and last packet id.
using Request = std::tuple<uint64_t, uint32_t, uint32_t>;

// A delivered frame, with its data cut to the length the receiver reported.
struct Frame
{
    GVSP_FRAME_INFO info;
    sim::Bytes data;
};

/// One line to a packet, so that the trailer is packet nLines + 1.
sim::Block Image(uint64_t nId, uint32_t nLines = 10)
{
    return sim::ImageBlock(nId, kPerPacket, sim::Pattern(nLines * kPerPacket, nId));
}

// Returns the data as the receiver should deliver it when these payload packets are missing.
// Payload ids start at 1, so packet 3 covers bytes 200 to 299; the leader 0 and the trailer have
// no place here.
sim::Bytes WithHoles(sim::Bytes data, const std::set<uint32_t>& packetIds)
{
    for (const uint32_t nId : packetIds)
        std::fill_n(data.begin() + (nId - 1) * kPerPacket, kPerPacket, 0);
    return data;
}

// Drives one receiver from a single thread. Feed() hands over datagrams at the current time, and
// only Pass() moves the clock, so a test decides exactly which time-outs have run when it takes
// frames or requests.
class GvspReceiver : public testing::Test
{
protected:
    GvspReceiver() { Configure(); }

    // Also used in the middle of a test to start over with other resend settings. It reads the
    // datagram size from m_packetizer, so a test that changes the packet size has to call it
    // afterwards.
    void Configure(bool bResend = true, uint32_t nQuota = 1000)
    {
        // The receiver has to let go of the storages before their buffers are allocated and filled
        // again.
        m_receiver.Stop();
        m_requests.clear();
        for (GVSP_FRAME_STORAGE& storage : m_storage)
        {
            ASSERT_TRUE(storage.buffer.Allocate(kBufferSize));
            // The filler differs from zero, so a hole that was not cleared shows up in the
            // comparison with WithHoles().
            std::ranges::fill(storage.buffer.Bytes(), 0xEE);
        }
        ASSERT_EQ(m_receiver.Init("test"), 0u);
        m_receiver.SetPacketSize(m_packetizer.DatagramSize());
        // The resend time-out is 50 ms: a frame with open gaps is still held after Pass(50) and
        // goes with the next millisecond.
        m_receiver.SetResendParam(bResend, nQuota, 50);
        m_receiver.SetInterEventSwitch({.bBufferTooSmall = true});
        m_receiver.SetLostPacketCallback(
            [](const GVSP_RESEND_REQUEST* pRequest, void* pUser) {
                static_cast<std::vector<Request>*>(pUser)->emplace_back(pRequest->nBlockId, pRequest->nStartPacketId,
                                                                        pRequest->nEndPacketId);
            },
            &m_requests);
        // Four storages form the queue and the fifth is passed separately, which leaves one to
        // receive into while four frames are lent.
        ASSERT_EQ(m_receiver.SetBufferNode({std::span(m_storage).first(4), &m_storage[4]}), 0u);
    }

    uint32_t Feed(sim::ByteView datagram) { return m_receiver.ParseGvspPacket(datagram, m_nNow); }

    uint32_t Feed(const sim::Block& block, uint32_t nPacketId, uint16_t nStatus = 0)
    {
        return Feed(m_packetizer.Packet(block, nPacketId, nStatus));
    }

    // Sends leader, payload and trailer in order without moving the clock. The statuses are
    // ignored, because some tests feed blocks that the receiver refuses.
    void FeedBlock(const sim::Block& block, const std::set<uint32_t>& lost = {})
    {
        for (uint32_t nId = 0; nId <= m_packetizer.TrailerId(block); ++nId)
        {
            if (!lost.contains(nId))
                Feed(block, nId);
        }
    }

    // Goes forward one millisecond at a time, so that a time-out fires at its own moment and
    // repeated requests are not merged into one. Time-outs run first, so a frame given up in this
    // step is not asked for again.
    void Pass(uint32_t nMilliseconds)
    {
        for (uint32_t i = 0; i < nMilliseconds; ++i)
        {
            m_receiver.ProcessTimeouts(++m_nNow);
            m_receiver.ResendLostPackets(m_nNow);
        }
    }

    // Returns nothing when GetOneFrame() fails, which ends the loops that drain the queue. The
    // buffer is twice kBufferSize because one test enlarges the storages and receives 6000 bytes.
    std::optional<Frame> Take()
    {
        Frame frame{{}, sim::Bytes(2 * kBufferSize)};
        uint32_t nLength = 0;
        if (m_receiver.GetOneFrame(frame.data, nLength, frame.info) != 0)
            return {};
        frame.data.resize(nLength);
        return frame;
    }

    // Empties the queue and returns the block ids in the order of delivery, whether the frames are
    // complete or not.
    std::vector<uint64_t> TakeIds()
    {
        std::vector<uint64_t> ids;
        while (const auto frame = Take())
            ids.push_back(uint64_t{frame->info.nBlockId});
        return ids;
    }

    // Takes the next frame and compares length, bytes and lost count. If there is none, an empty
    // frame stands in for it, so the test reports failures instead of reading an empty optional.
    GVSP_FRAME_INFO ExpectFrame(const sim::Bytes& data, uint32_t nLost = 0)
    {
        const auto frame = Take();
        EXPECT_TRUE(frame);
        EXPECT_EQ(frame.value_or(Frame{}).data, data);
        EXPECT_EQ(frame.value_or(Frame{}).info.nLostPacketCount, nLost);
        return frame.value_or(Frame{}).info;
    }

    // Leaves the list empty, so the next call returns only the requests made since this one.
    std::vector<Request> TakeRequests() { return std::exchange(m_requests, {}); }
    ZQ_GIGE_NET_TRANS_INFO Statistics() const { return m_receiver.GetStatisticsInfo(); }

    sim::Packetizer m_packetizer{kPerPacket + 36};
    GVSP_FRAME_STORAGE m_storage[5];
    std::vector<Request> m_requests;
    uint64_t m_nNow = 1000;
    // Declared last and therefore destroyed first, while the storages and the request list it was
    // given still exist.
    CGigEVisionGVSP m_receiver;
};

TEST_F(GvspReceiver, MalformedPacketsAreRefusedAndLeaveTheBlockAlone)
{
    const sim::Block block = Image(1);
    const auto packet = [&](uint32_t nId) { return sim::CPacket(m_packetizer.Packet(block, nId)); };
    const auto cut = [&](uint32_t nId, size_t nSize) { return sim::Copy(sim::Slice(packet(nId).Take(), 0, nSize)); };
    // The sizes sit one byte below a limit: 8 for the plain header, 20 for the extended one, 44
    // for the image leader and 16 for the trailer. The two oversized images have 2^32 and 2^62
    // pixels, products that would come out as 0 in 32 bits. Block id 0 is ignored without an
    // error.
    const std::pair<sim::Bytes, uint32_t> cases[] = {
        {cut(1, 7), ZQ_LYNSOR_E_PARAMETER},
        {packet(1).Be16(0, 0x8001).Take(), ZQ_LYNSOR_E_PARAMETER},
        {sim::CPacket(cut(1, 19)).U8(4, 0x83).Take(), ZQ_LYNSOR_E_PARAMETER},
        {packet(1).U8(4, 4).Take(), ZQ_LYNSOR_E_SUPPORT},
        {packet(1).U8(4, 7).Take(), ZQ_LYNSOR_E_PARAMETER},
        {packet(1).U8(7, 0).Take(), ZQ_LYNSOR_E_PARAMETER},
        {packet(1).Be16(2, 0).Take(), 0},
        {packet(0).U8(7, 3).Take(), ZQ_LYNSOR_E_PARAMETER},
        {packet(0).Be16(10, 3).Take(), ZQ_LYNSOR_E_PARAMETER},
        {cut(0, 43), ZQ_LYNSOR_E_BAD_PACKET},
        {packet(0).Be32(20, 0x01000001).Take(), ZQ_LYNSOR_E_SUPPORT},
        {packet(0).Be32(24, 0x10000).Be32(28, 0x10000).Take(), ZQ_LYNSOR_E_BAD_PACKET},
        {packet(0).Be32(24, 0x80000000).Be32(28, 0x80000000).Take(), ZQ_LYNSOR_E_BAD_PACKET},
        {cut(11, 15), ZQ_LYNSOR_E_BAD_PACKET},
        {packet(11).Be16(10, 4).Be32(12, 0xFFFFFFFF).Take(), ZQ_LYNSOR_E_BAD_PACKET},
    };
    for (const auto& [datagram, nStatus] : cases)
        EXPECT_EQ(Feed(datagram), nStatus) << testing::PrintToString(datagram);

    // The same block now arrives intact and must come out whole, so none of the refused packets
    // may have left a trace in it.
    FeedBlock(block);
    ExpectFrame(block.data);
    GVSP_INTER_EVENT event;
    // A leader with impossible dimensions must not have asked for a larger buffer either.
    EXPECT_EQ(m_receiver.PopInterEvent(event), ZQ_LYNSOR_E_NODATA);
}

TEST_F(GvspReceiver, BlockIdsWrapSkipAndRestart)
{
    // Can stand for a pause because 0 is not a block id in plain mode: 65535 is followed by 1.
    constexpr uint64_t kSilence = 0;
    // Skipped ids count as lost, and so does an older block that is refused, while a repeat of the
    // newest id adds nothing. For 100, 104, 100 that makes 101 to 103 plus the refused 100, so 4.
    // A lower id may also be a restart, as in 100, 101, 102, 40, 41, where both low blocks are
    // delivered. After silence, 1 following 100 is delivered but counted as a wrap, with 101 to
    // 65535 lost.
    const struct
    {
        std::vector<uint64_t> sent;
        std::vector<uint64_t> delivered;
        uint64_t nLostFrames;
        uint32_t nPeriodMs = 0;  ///< Between blocks; less than the receive time-out.
    } cases[] = {
        {{65534, 65535, 1}, {65534, 65535, 1}, 0},
        {{100, 103}, {100, 103}, 2},
        {{100, 99, 100, 101}, {100, 101}, 1},
        {{65535, 1, 65535}, {65535, 1}, 1},
        {{5, 3, 4, 6}, {5, 6}, 2},
        {{100, 104, 100}, {100, 104}, 4},
        {{1, 2, 3, 1, 2}, {1, 2, 3, 1, 2}, 0},
        {{100, 101, 102, 40, 41}, {100, 101, 102, 40, 41}, 0},
        {{100, 101, 102, 103, 104, 105, 99, 100}, {100, 101, 102, 103, 104, 105, 99, 100}, 0, 20},
        {{100, kSilence, 1}, {100, 1}, 0xFFFF - 100},
        {{1, kSilence, 1}, {1}, 0},
    };
    for (const auto& [sent, delivered, nLostFrames, nPeriodMs] : cases)
    {
        Configure();
        // The test looks at the difference, so it does not depend on whether Configure() resets
        // the counter.
        const uint64_t nLostBefore = Statistics().nNetLostFrame;
        std::vector<uint64_t> ids;
        for (const uint64_t nId : sent)
        {
            // 31 ms is one more than the receive time-out, the shortest pause that counts as
            // silence.
            nId == kSilence ? Pass(31) : FeedBlock(Image(nId));
            Pass(nPeriodMs);
            // Frames are taken after every block, since the queue keeps no more than three ready
            // ones.
            std::ranges::copy(TakeIds(), std::back_inserter(ids));
        }
        EXPECT_EQ(ids, delivered) << testing::PrintToString(sent);
        EXPECT_EQ(Statistics().nNetLostFrame - nLostBefore, nLostFrames) << testing::PrintToString(sent);
    }
}

TEST_F(GvspReceiver, ExtendedIdsRestartFromAnyHeight)
{
    // Extended ids do not wrap at 16 or 32 bits: 0x100000000 directly follows 0xFFFFFFFF, although
    // its low 32 bits are 0. After the silence, 1 starts a new count.
    m_packetizer.bExtendedIds = true;
    FeedBlock(Image(0xFFFFFFFF));
    FeedBlock(Image(0x100000000));
    Pass(31);
    FeedBlock(Image(1));
    EXPECT_THAT(TakeIds(), ElementsAre(0xFFFFFFFF, 0x100000000, 1));
}

TEST_F(GvspReceiver, BlockOneClosesTheOpenBlockAsAnIncompleteFrame)
{
    FeedBlock(Image(65535), {11});
    FeedBlock(Image(1));
    // The missing trailer arrives when block 1 is already complete. It still belongs to 65535,
    // which is delivered first.
    Feed(Image(65535), 11);
    EXPECT_THAT(TakeIds(), ElementsAre(65535, 1));

    // A device that restarts its count abandons the open block, and its leader may be lost too.
    for (const std::set<uint32_t>& lostOfBlockOne : {std::set<uint32_t>{}, {0}})
    {
        Configure();
        // Packet 21 is the trailer of these 20 lines. It counts as lost but carries no image
        // bytes, so the frame has two lost packets and only one hole.
        FeedBlock(Image(40000, 20), {3, 21});
        FeedBlock(Image(1), lostOfBlockOne);
        Pass(51);
        ExpectFrame(WithHoles(Image(40000, 20).data, {3}), 2);
        ExpectFrame(Image(1).data, static_cast<uint32_t>(lostOfBlockOne.size()));
    }
}

TEST_F(GvspReceiver, RenumberedStreamGoesOnAtOnceAndLateAnswersKeepToTheOldRun)
{
    m_receiver.SetGvspTimeout(1000);  // The stream never pauses.
    for (uint64_t nId = 1; nId <= 3; ++nId)
        FeedBlock(Image(nId));
    EXPECT_THAT(TakeIds(), ElementsAre(1, 2, 3));
    FeedBlock(Image(4), {3});
    FeedBlock(Image(5), {2});

    // The device begins again at 1 and answers without marking its answers, the last one after its frame has gone.
    FeedBlock(Image(1, 5));
    // Completes block 5 of the old run, although the new run has already begun.
    Feed(Image(5), 2);
    Pass(51);
    ExpectFrame(WithHoles(Image(4).data, {3}), 1);
    ExpectFrame(Image(5).data);
    ExpectFrame(Image(1, 5).data);
    // Block 4 has been delivered by now. Its late packet must neither open a block nor move the
    // count back to 4, or block 2 would be refused or counted wrongly.
    Feed(Image(4), 3);
    FeedBlock(Image(2, 5));
    ExpectFrame(Image(2, 5).data);
    EXPECT_EQ(Statistics().nNetLostFrame, 0u);
}

TEST_F(GvspReceiver, LateLeaderOfBlockOneBeginsNoNewRun)
{
    // Keeps the 51 ms below from counting as silence, so only the resend time-out closes block 1.
    m_receiver.SetGvspTimeout(1000);
    FeedBlock(Image(1), {0});
    FeedBlock(Image(2));
    Pass(51);
    EXPECT_THAT(TakeIds(), ElementsAre(1, 2));

    // A leader with id 1 looks like a device that starts again. Since block 1 belongs to the
    // current run, it must be ignored, and block 3 then follows 2 without a loss.
    Feed(Image(1), 0);
    FeedBlock(Image(3));
    EXPECT_THAT(TakeIds(), ElementsAre(3));
    EXPECT_EQ(Statistics().nNetLostFrame, 0u);
}

TEST_F(GvspReceiver, GapsAreAskedForAtOnceAndWhatRemainsIsAskedForAgain)
{
    const sim::Block block = Image(7);
    // Packet 2 reveals that 0 and 1 are missing, and packet 8 reveals 4 to 7. Each gap is
    // requested as one range when the packet behind it arrives.
    FeedBlock(block, {0, 1, 4, 5, 6, 7});
    EXPECT_THAT(TakeRequests(), ElementsAre(Request{7, 0, 1}, Request{7, 4, 7}));

    for (const uint32_t nId : {0, 1, 5, 5})
        Feed(block, nId, sim::stream_status::kResent);
    // After 10 ms the rest is requested again. Packet 5 has split the second range, which leaves 4
    // alone and 6 to 7.
    Pass(10);
    EXPECT_THAT(TakeRequests(), ElementsAre(Request{7, 4, 4}, Request{7, 6, 7}));
    EXPECT_FALSE(m_receiver.HasReadableNode());

    for (const uint32_t nId : {7, 4, 6})
        Feed(block, nId);
    EXPECT_EQ(ExpectFrame(block.data).nWidth, kPerPacket);
    // Packets 0, 1, 5, 7, 4 and 6 count once each: the second 5 is not counted, and the last three
    // are, although they are not marked as resent. The requests add up to 2 + 4 + 1 + 2 packets.
    EXPECT_EQ(Statistics().nResendPacketCount, 6u);
    EXPECT_EQ(Statistics().nRequestResendPacketCount, 9u);
}

TEST_F(GvspReceiver, UnansweredFrameGoesAfterTheResendTimeoutWithItsHolesZeroed)
{
    FeedBlock(Image(1), {2, 10});
    FeedBlock(Image(2));
    // The device says it no longer has packet 2. This neither fills the hole nor releases the
    // frame early.
    Feed(Image(1), 2, sim::stream_status::kPacketRemoved);
    Pass(50);
    EXPECT_FALSE(m_receiver.HasReadableNode());
    // Two holes in five rounds, including the requests made at once when the gaps appeared.
    EXPECT_EQ(m_requests.size(), 2u * 5);

    Pass(1);
    ExpectFrame(WithHoles(Image(1).data, {2, 10}), 2);
    // Block 2 was complete all along but had to wait, because frames leave in the order of their
    // blocks.
    ExpectFrame(Image(2).data);
    EXPECT_EQ(Statistics().nLostPackets, 2u);
}

TEST_F(GvspReceiver, LatePacketIsPlacedUnlessItsGapWasGivenUp)
{
    // Without resend a gap stays open for packets that are merely late. With resend and a quota of
    // 0 it is given up at once, and the late packets no longer change the frame.
    const struct
    {
        bool bResend;
        uint32_t nQuota;
        std::set<uint32_t> holes;
    } cases[] = {{false, 1000, {}}, {true, 0, {3, 10}}};
    for (const auto& [bResend, nQuota, holes] : cases)
    {
        Configure(bResend, nQuota);
        FeedBlock(Image(1), {3, 10});
        Feed(Image(1), 3);
        Feed(Image(1), 10);  // Behind the trailer.
        ExpectFrame(WithHoles(Image(1).data, holes), static_cast<uint32_t>(holes.size()));
        EXPECT_THAT(m_requests, IsEmpty());
        // Nothing was requested, so a late packet that is placed does not count as resent.
        EXPECT_EQ(Statistics().nResendPacketCount, 0u);
    }
}

TEST_F(GvspReceiver, WithoutResendAFrameWaitsForStragglersOnlyUntilTheNextBlockOrSilence)
{
    for (const bool bSilence : {false, true})
    {
        Configure(false);
        FeedBlock(Image(1), {3});
        EXPECT_FALSE(m_receiver.HasReadableNode());
        // Either the leader of the next block or 31 ms without packets releases the incomplete
        // frame.
        bSilence ? Pass(31) : static_cast<void>(Feed(Image(2), 0));
        ExpectFrame(WithHoles(Image(1).data, {3}), 1);
    }
}

TEST_F(GvspReceiver, SilenceClosesABlockEvenAfterABadDatagram)
{
    // With the end of the block missing, no later packet reveals the gap. Only silence can.
    FeedBlock(Image(1), {9, 10, 11});
    EXPECT_NE(Feed(sim::Bytes(8, 0xFF)), 0u);
    Pass(30);
    EXPECT_THAT(m_requests, IsEmpty());
    Pass(1);
    // No trailer has fixed the last packet id, so the request is left open at its end.
    EXPECT_THAT(m_requests, ElementsAre(Request{1, 9, kOpen}));
    Pass(51);
    // The lost trailer is counted too, so there are three lost packets but only two holes.
    ExpectFrame(WithHoles(Image(1).data, {9, 10}), 3);
}

TEST_F(GvspReceiver, TrailerEndsATailThatWasGuessedWrong)
{
    // Chunk data announces no size, so each block is expected to be as long as the one before.
    uint64_t nId = 0;
    // With the eight-byte image tag the blocks are 2000, 500 and 1500 bytes long, which puts their
    // trailers at packets 21, 6 and 16. The second block is thus shorter than expected and the
    // third longer.
    for (const size_t nImageSize : {1992, 492, 1492})
    {
        const sim::Block block = sim::ChunkBlock(++nId, sim::Pattern(nImageSize), {});
        for (uint32_t nPacket = 0; nPacket < 4; ++nPacket)
            Feed(block, nPacket);
        Pass(31);
        FeedBlock(block, {0, 1, 2, 3});
        ExpectFrame(block.data);
    }
    // Everything from packet 4 to the trailer came after the request: 4 to 21, 4 to 6 and 4 to 16.
    EXPECT_EQ(Statistics().nResendPacketCount, 18u + 3 + 13);
}

TEST_F(GvspReceiver, LatePacketsApplyToTheirOwnBlock)
{
    sim::Block first = Image(1, 6);
    // The leader announces 30 although 6 lines are sent. It arrives last and must not replace the
    // height of 6.
    first.announced = 30;
    const sim::Block second = sim::ImageBlock(2, 50, sim::Pattern(1000));
    const sim::Block third = sim::ChunkBlock(3, sim::Pattern(292), {});
    FeedBlock(first, {0});
    FeedBlock(second, {11});
    // Both answers arrive while block 2 is the newest, so the leader of block 1 must not give its
    // width of 100 to block 2, which is 50 wide.
    Feed(first, 0);
    Feed(second, 11);
    FeedBlock(third, {4});
    EXPECT_EQ(ExpectFrame(first.data).nHeight, 6u);
    EXPECT_EQ(ExpectFrame(second.data).nWidth, 50u);

    // This answer comes after silence, when a lower id could also be a device that restarted.
    FeedBlock(Image(4));
    // Long enough for silence but shorter than the resend time-out, so block 3 is still open when
    // its trailer arrives.
    Pass(31);
    Feed(third, 4);
    ExpectFrame(third.data);
    ExpectFrame(Image(4).data);
}

TEST_F(GvspReceiver, AnswerForAFrameThatHasGoneDoesNotBringItBack)
{
    // Some devices mark their answers and some do not, so the outcome must not depend on the
    // status.
    for (const uint16_t nStatus : {sim::stream_status::kResent, uint16_t{0}})
    {
        Configure();
        for (uint64_t nId = 1; nId <= 3; ++nId)
            FeedBlock(Image(nId), {0, 4});
        Pass(100);
        EXPECT_THAT(TakeIds(), ElementsAre(1, 2, 3));

        // A leader and a payload packet of frames already delivered. Each comes after a long
        // silence, when a lower id could also mean a restart.
        for (const auto& [nId, nPacketId] : {std::pair{2, 0}, {1, 4}})
        {
            Pass(100);
            Feed(Image(nId), nPacketId, nStatus);
        }
        FeedBlock(Image(1, 5));  // The device restarts.
        // Must hold only the five new lines, without a leftover from the late packet 4 of the old
        // block 1.
        ExpectFrame(Image(1, 5).data);
        Pass(100);
        // A frame opened by mistake would have timed out and appeared here.
        EXPECT_THAT(TakeIds(), IsEmpty());
    }
}

TEST_F(GvspReceiver, OverrunDiscardsItsOwnBlockOnly)
{
    FeedBlock(Image(1));
    FeedBlock(Image(2), {11});
    // The overrun arrives with the leader, so the rest of block 3 is ignored. Block 2 is still
    // waiting for its trailer and must survive.
    Feed(Image(3), 0, sim::stream_status::kOverrun);
    FeedBlock(Image(3), {0});
    FeedBlock(Image(4), {11});
    // Here the overrun arrives last, in place of the missing trailer, and discards what was
    // already received.
    Feed(Image(4), 11, sim::stream_status::kOverrun);
    Pass(100);
    EXPECT_THAT(TakeIds(), ElementsAre(1, 2));
    EXPECT_EQ(Statistics().nNetLostFrame, 2u);
}

TEST_F(GvspReceiver, PayloadBeyondTheBufferDropsTheFrame)
{
    // The extended headers take 20 + 8 + 20 = 48 bytes, which leaves 128 for the payload.
    // Configure() then passes the new datagram size to the receiver.
    m_packetizer = {128 + 48, true};
    Configure();
    Feed(Image(1), 0);
    // In 32 bits this packet's offset would be 0.
    EXPECT_EQ(Feed(sim::CPacket(m_packetizer.Packet(Image(1), 1)).Be32(16, (1 << 25) + 1).Take()), ZQ_LYNSOR_E_UNKNOWN);
    // Block 1 is dropped as a whole and counted as abnormal, and the next block is received
    // normally.
    FeedBlock(Image(2));
    EXPECT_THAT(TakeIds(), ElementsAre(2));
    EXPECT_EQ(Statistics().nAbnormalFrameCount, 1u);
}

TEST_F(GvspReceiver, LengthIsTheAnnouncedOneUnlessTheStreamIsCompressed)
{
    sim::Block block = sim::JpegBlock(1, sim::Pattern(950));
    // With no announced size the receiver falls back on the payload size set below: 950 bytes of
    // data are followed by 250 zeros, not by the filler.
    block.announced = 0;
    m_receiver.SetPayloadSize(1200);
    FeedBlock(block);
    EXPECT_EQ(ExpectFrame(sim::CPacket(1200).Put(0, block.data).Take()).nPixelFormat, 0x80180001);

    // In this mode the frame ends where its data ends, at 950 bytes.
    m_receiver.SetCompressMode(1);
    ++block.nId;
    FeedBlock(block);
    ExpectFrame(block.data);
}

TEST_F(GvspReceiver, FullQueueKeepsTheNewestFramesAndNeverWaitsWithItsLastNode)
{
    for (uint64_t nId = 1; nId <= 5; ++nId)
        FeedBlock(Image(nId));
    // One of the four nodes is needed for receiving, so three ready frames remain and the oldest
    // two are thrown away.
    EXPECT_THAT(TakeIds(), ElementsAre(3, 4, 5));
    EXPECT_EQ(Statistics().nThrowInBufList, 2u);

    for (uint64_t nId = 6; nId <= 8; ++nId)
        FeedBlock(Image(nId), {1});
    EXPECT_THAT(TakeIds(), IsEmpty());
    // Blocks 6 to 8 wait for packet 1, and this leader takes the last node. Block 6 is then
    // released incomplete at once, without its resend time-out, to make room.
    Feed(Image(9), 0);
    EXPECT_THAT(TakeIds(), ElementsAre(6));
}

TEST_F(GvspReceiver, ClearDropsTheReadyFramesAndTheirSignal)
{
    FeedBlock(Image(1));
    FeedBlock(Image(2));
    m_receiver.ClearImageBuffer();
    // A deadline of 0 ms only polls. A signal left over from the dropped frames would wake a
    // reader who then finds nothing.
    EXPECT_FALSE(m_receiver.WaitImageEvent(Deadline::AfterMs(0)));
    EXPECT_EQ(Statistics().nThrowInBufList, 2u);

    FeedBlock(Image(3));
    EXPECT_TRUE(m_receiver.WaitImageEvent(Deadline::AfterMs(0)));
    EXPECT_THAT(TakeIds(), ElementsAre(3));
}

TEST_F(GvspReceiver, LentFramesKeepTheirBytesUntilTheyAreGivenBack)
{
    GVSP_FRAME_STORAGE* lent[5] = {};
    for (uint64_t nId = 1; nId <= 5; ++nId)
    {
        FeedBlock(Image(nId));
        // Four frames can be lent at once. The fifth is received but cannot be lent, and its
        // storage is reused for block 6.
        EXPECT_EQ(m_receiver.GetImageBuffer(lent[nId - 1]), nId < 5 ? 0 : ZQ_LYNSOR_E_NOBUFFER);
    }
    FeedBlock(Image(6));

    CAlignedBuffer larger;
    ASSERT_TRUE(larger.Allocate(2 * kBufferSize));
    // A lent buffer must not be exchanged while its borrower may still read it.
    EXPECT_EQ(m_receiver.RemapNodeBuffer(*lent[0], larger), ZQ_LYNSOR_E_NOBUFFER);
    for (uint64_t nId = 1; nId <= 4; ++nId)
    {
        const CAlignedBuffer& buffer = lent[nId - 1]->buffer;
        EXPECT_EQ(sim::Copy(buffer.Bytes().first(1000)), Image(nId).data);
        // The lent bytes are unchanged although blocks 5 and 6 arrived meanwhile. Giving the same
        // buffer back twice is refused.
        EXPECT_EQ(m_receiver.FreeImageBuffer(buffer.Data()), 0u);
        EXPECT_EQ(m_receiver.FreeImageBuffer(buffer.Data()), ZQ_LYNSOR_E_PARAMETER);
    }
    FeedBlock(Image(7));
    FeedBlock(Image(8));
    EXPECT_THAT(TakeIds(), ElementsAre(6, 7, 8));
}

TEST_F(GvspReceiver, SmallBufferIsReportedOnceAndGrowsUnderItsBlock)
{
    const sim::Block block = Image(2, 60);
    // Chunk data announces no size, so the need of 4992 + 8 = 5000 bytes shows only when the
    // packets run past the buffer. Block 2 needs 6000 bytes but raises no second event.
    FeedBlock(sim::ChunkBlock(1, sim::Pattern(4992), {}));
    Feed(block, 0);
    Feed(block, 1);

    GVSP_INTER_EVENT event;
    ASSERT_EQ(m_receiver.PopInterEvent(event), 0u);
    EXPECT_EQ(event.nBufferSize, kBufferSize);
    EXPECT_EQ(event.nNeededSize, 5000u);
    EXPECT_EQ(m_receiver.PopInterEvent(event), ZQ_LYNSOR_E_NODATA);

    // The buffers are exchanged while block 2 is open. Its packet 1 has to survive the change,
    // because only the packets from 2 on are sent afterwards.
    for (GVSP_FRAME_STORAGE& storage : m_storage)
    {
        CAlignedBuffer larger;
        ASSERT_TRUE(larger.Allocate(6000));
        EXPECT_EQ(m_receiver.RemapNodeBuffer(storage, larger), 0u);
    }
    FeedBlock(block, {0, 1});
    ExpectFrame(block.data);
}

TEST_F(GvspReceiver, FrameWithLostCountZeroIsExactWhateverTheNetworkDid)
{
    // The fixed seed repeats the same sequence of faults in every run.
    std::mt19937 random(5);
    for (const auto& [bResend, nQuota] : {std::pair{false, 1000}, {true, 2}, {true, 1000}})
    {
        Configure(bResend, nQuota);
        // Index 0 stays unused, so a block id is also its index.
        std::vector<sim::Block> blocks(1);
        std::vector<sim::Bytes> held;
        // Sends a range of packets through a faulty network and serves both the first transmission
        // and the answers to requests. An open end is cut to the trailer id.
        const auto transmit = [&](const sim::Block& block, uint32_t nFirst, uint32_t nLast, uint16_t nStatus) {
            const uint32_t nTrailerId = m_packetizer.TrailerId(block);
            for (uint32_t nId = nFirst; nId <= std::min(nLast, nTrailerId); ++nId)
            {
                sim::Bytes packet = m_packetizer.Packet(block, nId, nStatus);
                // Values 0 to 4 choose one fault each, so 5 of 80 packets are affected. Values
                // above 60 release a held packet.
                const auto nDice = random() % 80;
                if (nDice == 0)
                    packet = m_packetizer.Packet(block, nId, sim::stream_status::kPacketRemoved);
                if (nDice == 1 && nId + 1 != nTrailerId)  // No receiver can tell that a last payload was cut.
                    packet.resize(packet.size() - 1);
                if (nDice == 2 || nDice == 3)  // Repeated, overtaken.
                    held.push_back(packet);
                if (nDice != 3 && nDice != 4)  // Overtaken, lost.
                    Feed(packet);
                // Delivers the oldest held packet and drops the others. The exchanged vector lives
                // until the end of the statement, so the view given to Feed() stays valid.
                if (nDice > 60 && !held.empty())
                    Feed(std::exchange(held, {}).front());
            }
        };

        unsigned nWhole = 0;
        for (uint64_t nId = 1; nId <= 3000; ++nId)
        {
            const sim::Bytes data = sim::Pattern(50 * (1 + random() % 40), nId);
            const sim::Block kinds[] = {sim::ImageBlock(nId, 50, data), sim::JpegBlock(nId, data),
                                        sim::ChunkBlock(nId, data, {})};
            transmit(blocks.emplace_back(kinds[random() % 3]), 0, kOpen, 0);
            // Up to 39 ms, so some pauses exceed the receive time-out and close a block early.
            Pass(random() % 40);
            for (const auto& [nBlockId, nFirst, nLast] : TakeRequests())
                transmit(blocks.at(nBlockId), nFirst, nLast, sim::stream_status::kResent);
            while (const auto frame = Take())
            {
                const bool bWhole = frame->info.nLostPacketCount == 0;
                // An incomplete frame may contain anything, but a lost count of 0 promises exactly
                // the bytes that were sent.
                ASSERT_TRUE(!bWhole || frame->data == blocks.at(frame->info.nBlockId).data) << nId;
                nWhole += bWhole;
            }
        }
        // Without this the test would also pass for a receiver that reported every frame as
        // damaged.
        EXPECT_GT(nWhole, 1000u);
    }
}

}  // namespace
