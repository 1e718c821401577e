#include "ResultChannelFixture.h"

#include <poll.h>
#include <sys/socket.h>

using namespace sim;

namespace {

constexpr size_t kPayload = message::kHeaderSize;
constexpr size_t kImageLength = kPayload + 12;
constexpr size_t kImageOffset = kPayload + 16;

Result FullResult(uint16_t nEventId, uint16_t nChannel)
{
    Result result{.nEventId = nEventId,
                  .nChannel = nChannel,
                  .nFrame = 0x80000000u + nEventId,
                  .nTimestamp = 0x1122334455667788,
                  .nWidth = 1280,
                  .nHeight = 1024,
                  .nImageCost = 17,
                  .nWholeFlag = 1,
                  .nNoReads = 3,
                  .nTriggerIndex = 99,
                  .nFalseTrigger = 5,
                  .codes = {{"4711"}, {"0815-ABC"}},
                  .ocrRows = {{"Hamburg"}},
                  .agvText = "north",
                  .image = Pattern(70'001, nEventId)};
    if (nEventId != message::kCodesWithQuality)
        result.waybills = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    return result;
}

/// A "GVMP" message around any payload.
Bytes Wrap(uint16_t nEventId, const Bytes& payload)
{
    return CPacket(kPayload).Text(0, "GVMP", 4).Be32(4, payload.size()).Be16(8, nEventId).Append(payload).Take();
}

Bytes Patched(Bytes message, size_t nOffset, uint32_t nValue)
{
    return CPacket(std::move(message)).Be32(nOffset, nValue).Take();
}

Bytes Joined(const Bytes& first, ByteView second)
{
    return CPacket(first).Append(second).Take();
}

}  // namespace

TEST_F(ResultChannel, EveryKindOfResultArrivesExactWhereverItIsCut)
{
    for (uint16_t nEventId : {50000, 50004, 50005, 50006, 50007, 50008, 50009})
    {
        for (uint16_t nChannel = 0; nChannel < kChannels; ++nChannel)
        {
            SCOPED_TRACE(nEventId);
            const Result result = FullResult(nEventId, nChannel);
            const Bytes wire = Encode(result);
            ASSERT_TRUE(nChannel == 0 ? reader.Results(0).SendCut(wire, {1, 43, 44, 45, 67, 80, wire.size() - 1})
                                      : reader.Results(1).SendCutRandomly(wire, 12, nEventId));

            const Frame frame = Lend(nChannel);
            ASSERT_EQ(frame.nStatus, 0u);
            EXPECT_TRUE(frame.Image() == result.image);
            EXPECT_EQ(frame.Result(), EncodeBody(result));

            const ZQ_GIGE_FRAME_OUT_INFO& info = frame.info;
            const bool bAgv = nEventId == message::kAgv;
            EXPECT_EQ(std::tuple(info.nWidth, info.nHeight, info.nPixelFormat, info.nFrameNum),
                      std::tuple(1280u, 1024u, ZQ_LYNSOR_PIXEL_JPEG, result.nFrame));
            EXPECT_EQ(std::tuple(info.nDevTimeStampHigh, info.nDevTimeStampLow), std::tuple(0x11223344u, 0x55667788u));
            EXPECT_EQ(std::tuple(info.nEventID, info.nChannelID, info.nImageCost, info.nWholeFlag, info.nNoReadNum),
                      std::tuple(nEventId, nChannel, 17u, 1u, 3u));
            EXPECT_EQ(std::tuple(info.nPackageIndex, info.nFlaseTrigger), std::tuple(bAgv ? 0u : 99u, bAgv ? 0u : 5u));
            EXPECT_NEAR(info.nHostTimeStamp / 1000.0, time(nullptr), 60);
            EXPECT_EQ(std::tuple(info.nUnparsedChunkNum, info.pChunkList->nChunkID), std::tuple(1u, nEventId));
            EXPECT_EQ(info.pChunkList->pChunkData, frame.pBuffer + info.nFrameLen);
            EXPECT_EQ(ZQ_GIGE_MSC_FreeImageBuffer(handle, frame.pBuffer, nChannel), 0u);
        }
    }
}

TEST_F(ResultChannel, AMessageThatStallsArrivesWhole)
{
    const Bytes wire = Encode(Numbered(1));
    constexpr uint32_t kLongerThanAReadMs = 300;
    for (const ByteView piece : {Slice(wire, 0, 10), Slice(wire, 10, 2000)})
    {
        ASSERT_TRUE(reader.Results().Send(piece));
        EXPECT_EQ(Lend(0, kLongerThanAReadMs).nStatus, ZQ_LYNSOR_E_NODATA);
    }
    ASSERT_TRUE(reader.Results().Send(Slice(wire, 2010)));
    ExpectNext(Numbered(1));
}

TEST_F(ResultChannel, TheResultIsTakenFromAroundTheImage)
{
    struct Case
    {
        const char* pName;
        uint16_t nEventId;
        size_t nGap, nImage, nBehind;
        std::vector<std::pair<size_t, size_t>> resultRanges;  // Offset and length in the payload.
    };
    const Case cases[] = {
        {"only a head", 50005, 0, 10, 0, {{0, 36}}},
        {"rest behind the image", 50005, 0, 10, 70, {{0, 36}, {46, 70}}},
        {"no image", 50000, 20, 0, 0, {{0, 56}}},
        {"padded", 50000, 20, 10, 3, {{0, 59}}},
        {"padded by more than the image", 50006, 20, 10, 25, {{0, 81}}},
        {"no waybill", 50004, 20, 10, 28, {{0, 56}, {66, 28}}},
        {"padded behind the waybills", 50004, 20, 10, 28 + 15, {{0, 71}, {66, 28}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pName);
        const size_t nImageAt = 36 + c.nGap;
        CPacket packet(Pattern(nImageAt + c.nImage + c.nBehind));
        packet.Be32(12, c.nImage).Be32(16, c.nGap);
        if (c.nEventId == 50004)
            packet.Be32(nImageAt + c.nImage + 8, 0);
        const Bytes payload = packet.Take();
        ASSERT_TRUE(reader.Results().Send(Wrap(c.nEventId, payload)));

        CPacket expected;
        for (const auto& [nOffset, nLength] : c.resultRanges)
            expected.Append(Slice(payload, nOffset, nLength));
        const Frame frame = Lend();
        ASSERT_EQ(frame.nStatus, 0u);
        EXPECT_EQ(frame.Image(), Copy(Slice(payload, nImageAt, c.nImage)));
        EXPECT_EQ(frame.Result(), expected.Take());
        ZQ_GIGE_FreeImageBuffer(handle, frame.pBuffer);
    }
}

TEST_F(ResultChannel, SmartFramesArriveAndLeaveTheNextMessageIntact)
{
    struct Case
    {
        uint8_t nKind;
        uint16_t nPayloadType;
        uint32_t nPixelFormat, nWidth, nImageLength;
    };
    const Case cases[] = {
        {1, 1, ZQ_LYNSOR_PIXEL_MONO8, 40, 1200},
        {1, 0x4001, ZQ_LYNSOR_PIXEL_MONO8, 40, 1200},
        {1, 0x4006, 0x80180001, kStart.nWidth, 1200},
        {1, 10, 0x80180002, kStart.nWidth, 1200},
        {1, 11, 0x80180003, kStart.nWidth, 1200},
        {1, 99, 0, 0, 0},
        {2, 1, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nPayloadType);
        const uint32_t nChannel = c.nPayloadType % kChannels;
        const SmartFrame smart{.nKind = c.nKind,
                               .nPayloadType = c.nPayloadType,
                               .nBlockId = 0x500000007,
                               .nWidth = 40,
                               .nHeight = 30,
                               .image = Pattern(1200),
                               .result = Pattern(77, 2)};
        const Bytes wire = Joined(Encode(smart), Encode(Numbered(8)));
        ASSERT_TRUE(reader.Results(nChannel).SendCut(wire, {3, 44, 50, 96, 700, 1380}));

        const Frame frame = Lend(nChannel);
        ASSERT_EQ(frame.nStatus, 0u);
        EXPECT_EQ(std::tuple(frame.info.nPixelFormat, frame.info.nWidth, frame.info.pChunkList->nChunkID),
                  std::tuple(c.nPixelFormat, c.nWidth, 80000u));
        EXPECT_EQ(frame.info.nFrameNum, c.nKind == 1 ? smart.nBlockId : 0);
        EXPECT_EQ(frame.Image(), c.nImageLength ? smart.image : Bytes());
        EXPECT_EQ(frame.Result(), c.nImageLength ? smart.result : Bytes());
        ZQ_GIGE_MSC_FreeImageBuffer(handle, frame.pBuffer, nChannel);
        ExpectNext(Numbered(8), nChannel);
    }
}

TEST_F(ResultChannel, TriggersOfEachChannelReachTheCallback)
{
    GVMP_TRIGGER_INFO seen{};
    onTrigger = [&](const GVMP_TRIGGER_INFO& trigger) { seen = trigger; };
    for (uint32_t nChannel = 0; nChannel < kChannels; ++nChannel)
    {
        const Trigger trigger{7 + nChannel, 1, 0xAABBCCDD00112233, 9, 1, 152 + 8 * nChannel};
        ASSERT_TRUE(reader.Results(nChannel).Send(Trigger{.nPayloadSize = 151}));
        ASSERT_TRUE(reader.Results(nChannel).SendCutRandomly(Encode(trigger), 5, nChannel));
        ASSERT_TRUE(reader.Results(nChannel).Send(Numbered(1)));
        ExpectNext(Numbered(1), nChannel);

        EXPECT_EQ(nTriggers, nChannel + 1);
        EXPECT_EQ(std::tuple(seen.nTriggerIndex, seen.nTriggerFlag, seen.nTriggerTimeHigh, seen.nTriggerTimeLow,
                             seen.nOriginalTrigger, seen.nIsMainCam),
                  std::tuple(trigger.nIndex, 1u, 0xAABBCCDDu, 0x00112233u, 9u, 1));
        EXPECT_NEAR(seen.nllTriggerStartTimeStamp / 1000.0, time(nullptr), 60);
    }
}

TEST_F(ResultChannel, BadBytesDeliverNothingAndTheNextMessageArrives)
{
    const Bytes codes = Encode(FullResult(50000, 0));
    const Bytes waybills = Encode(FullResult(50004, 0));
    const Bytes smart = Encode(SmartFrame{.nWidth = 4, .nHeight = 4, .image = Pattern(16)});
    const size_t nBillCount = waybills.size() - 2 * 80 - 20;
    const std::pair<const char*, Bytes> cases[] = {
        {"image longer than the payload", Patched(codes, kImageLength, codes.size())},
        {"image one byte beyond the end", Patched(codes, kImageOffset, Be32(codes, kImageOffset) + 1)},
        {"image offset that wraps", Patched(codes, kImageOffset, 0xFFFFFFF0)},
        {"one waybill too many", Patched(waybills, nBillCount, 3)},
        {"waybill count that wraps", Patched(waybills, nBillCount, 0x10000000)},
        {"no waybill block", Wrap(50004, Bytes(36))},
        {"50005 with a gap", Patched(Encode(FullResult(50005, 0)), kImageOffset, 4)},
        {"AGV image beyond the end", Patched(Encode(FullResult(50009, 0)), kImageLength, 0xFFFFFFFF)},
        {"smart image beyond the end", Patched(smart, 52, 5)},
        {"smart image size that wraps", Patched(Patched(smart, 52, 0x10000), 56, 0x10000)},
        {"short result head", Wrap(50000, Bytes(35))},
        {"short AGV head", Wrap(50009, Bytes(23))},
        {"unknown event around a good message", Wrap(50002, codes)},
        {"header only", Patched(Wrap(50001, {}), 4, 500)},
        {"no payload", Wrap(50000, {})},
        {"payload above the limit", Patched(Wrap(50000, {}), 4, 0xF00001)},
        {"one stray byte", Copy(View("G"))},
        {"halves of magics", Copy(View("GVM$gGV$gM"))},
        {"a long header's magic", Copy(View("$gMp"))},
        {"noise", Pattern(100'003)},
    };
    uint32_t nFrame = 0;
    for (const auto& [pName, bytes] : cases)
    {
        SCOPED_TRACE(pName);
        const Result good = Numbered(++nFrame);
        ASSERT_TRUE(reader.Results().Send(Joined(bytes, Encode(good))));
        ASSERT_NO_FATAL_FAILURE(ExpectNext(good));
    }
}

TEST_F(ResultChannel, TheLargestMessageOutgrowsItsBufferAndArrives)
{
    Result largest = Numbered(1, 0);
    largest.image = Pattern(0xF00000 - EncodeBody(largest).size());
    for (const Result& result : {Numbered(2), largest, Numbered(3)})
    {
        ASSERT_TRUE(reader.Results().Send(result));
        ExpectNext(result);
    }
}

TEST_F(ResultChannel, AForeignHostNeitherInjectsNorEvicts)
{
    SKIP_WITHOUT_PRIVATE_NETWORK();
    ASSERT_TRUE(reader.Results().Send(Numbered(1)));
    Settle();

    const Bytes forged = Encode(Numbered(666));
    for (int i = 0; i < 3; ++i)
    {
        const CSocket stranger = reader.Network().OpenTcp({reader.Network().StrangerAddress(), 0});
        ASSERT_TRUE(stranger.Connect(reader.Results().Destination(), milliseconds(kPatienceMs)));
        send(stranger.Descriptor(), forged.data(), forged.size(), MSG_NOSIGNAL);
        EXPECT_TRUE(stranger.Wait(POLLRDHUP, milliseconds(kPatienceMs)));
    }

    EXPECT_FALSE(reader.Results().IsClosed());
    ASSERT_TRUE(reader.Results().Send(Numbered(2)));
    ExpectNext(Numbered(1));
    ExpectNext(Numbered(2));
}
