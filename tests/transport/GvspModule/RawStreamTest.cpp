// Raw streaming through the transport library's exports, against a simulated reader.

#include "ZQGigEVision.h"

#include "simulator/StreamChannel.h"
#include "support/Eventually.h"
#include "support/ProcessUsage.h"
#include "support/TransportHandle.h"

#include <cmath>
#include <future>
#include <gmock/gmock.h>
#include <set>
#include <sys/resource.h>

namespace {

constexpr uint32_t kLongWaitMs = 20'000;
constexpr uint32_t kWidth = 1000;

struct Frame
{
    uint32_t nStatus = 0;
    ZQ_GIGE_FRAME_OUT_INFO info{};
    sim::Bytes data;
    std::vector<sim::Chunk> chunks;
};

sim::Block Image(uint64_t nId, uint32_t nHeight = 100)
{
    return sim::ImageBlock(nId, kWidth, sim::Pattern(kWidth * nHeight, nId));
}

class RawStream : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_handle.Connect(m_reader), 0u);
        // A loaded machine can hold the sender up for longer than the default.
        ASSERT_EQ(ZQ_GIGE_SetGvspTimeout(m_handle, kLongWaitMs), 0u);
        UseStream(false);
    }

    /// The stream keeps within the smallest socket buffer, so that the only losses are those that a test orders.
    void UseStream(bool bExtendedIds)
    {
        m_param.nGvspExtendIdMode = bExtendedIds;
        m_stream.emplace(m_reader, bExtendedIds);
        m_stream->SetPacer([this] {
            const uint64_t nSent = m_stream->BytesSent() - m_nSentBeforeStart;
            EXPECT_TRUE(Eventually([&] { return Statistics().nReceivedBytes + 50'000 >= nSent; }));
        });
    }

    void Start(uint32_t nHeight = 100, uint32_t nNodes = 4)
    {
        m_param.nHeight = nHeight;
        m_nSentBeforeStart = m_stream->BytesSent();
        ASSERT_EQ(ZQ_GIGE_SetImageNodeNum(m_handle, nNodes), 0u);
        ASSERT_EQ(ZQ_GIGE_StartAcquisition(m_handle, &m_param), 0u);
    }

    void Stop() { ASSERT_EQ(ZQ_GIGE_StopAcquisition(m_handle), 0u); }

    Frame Take(uint32_t nTimeoutMs = kLongWaitMs)
    {
        Frame frame;
        uint8_t* pBuffer = nullptr;
        frame.nStatus = ZQ_GIGE_GetImageBuffer(m_handle, &pBuffer, &frame.info, nTimeoutMs);
        EXPECT_EQ(pBuffer != nullptr, frame.nStatus == 0);
        if (frame.nStatus != 0)
            return frame;
        frame.data.assign(pBuffer, pBuffer + frame.info.nFrameLen);
        for (const auto& entry : std::span(frame.info.pChunkList, frame.info.nUnparsedChunkNum))
            frame.chunks.push_back({entry.nChunkID, sim::Copy({entry.pChunkData, entry.nChunkLen})});
        EXPECT_EQ(ZQ_GIGE_FreeImageBuffer(m_handle, pBuffer), 0u);
        return frame;
    }

    Frame ExpectWhole(uint64_t nId, const sim::Bytes& data)
    {
        Frame frame = Take();
        EXPECT_EQ(frame.nStatus, 0u);
        EXPECT_EQ(frame.info.nFrameNum, nId);
        EXPECT_EQ(frame.info.nLostPacketCount, 0u);
        EXPECT_TRUE(frame.data == data) << "frame " << nId;
        return frame;
    }

    ZQ_GIGE_NET_TRANS_INFO Statistics()
    {
        ZQ_GIGE_NET_TRANS_INFO statistics{};
        EXPECT_EQ(ZQ_GIGE_GetNetTransInfo(m_handle, &statistics), 0u);
        return statistics;
    }

    uint32_t ValidImages()
    {
        uint32_t nCount = 0;
        EXPECT_EQ(ZQ_GIGE_GetValidImageNum(m_handle, &nCount), 0u);
        return nCount;
    }

    uint32_t Register(uint32_t nAddress) { return m_reader.Memory().Register(nAddress); }

    sim::CReader m_reader;
    std::optional<sim::CStreamChannel> m_stream;
    uint64_t m_nSentBeforeStart = 0;
    const TransportHandle m_handle;
    ZQ_GIGE_START_PARAM m_param{.nWidth = kWidth, .nPixelFormat = sim::kMono8, .nChunkCount = 4, .nRawRunMode = 1};
};

/// The ways in which devices differ.
struct Form
{
    sim::Packetizer packetizer;
    uint16_t nResentStatus;
};

void PrintTo(const Form& form, std::ostream* pOut)
{
    *pOut << (form.packetizer.bExtendedIds ? "Extended" : "Standard") << form.packetizer.nPacketSize;
}

class RawStreamForms : public RawStream, public testing::WithParamInterface<Form>
{
    void SetUp() override
    {
        RawStream::SetUp();
        UseStream(GetParam().packetizer.bExtendedIds);
        m_stream->SetResentStatus(GetParam().nResentStatus);
        m_reader.Memory().SetRegister(sim::reg::kStreamPacketSize, GetParam().packetizer.nPacketSize);
    }
};

INSTANTIATE_TEST_SUITE_P(Devices, RawStreamForms,
                         testing::Values(Form{{1500, false}, sim::stream_status::kResent}, Form{{1500, true}, 0},
                                         Form{{999, false}, 0}, Form{{8164, true}, sim::stream_status::kResent}));

TEST_P(RawStreamForms, LargeFramesOfEveryKindArriveExactAcrossTheWrap)
{
    Start(3000);
    sim::Block image = Image(65534, 3000);
    image.nTimestamp = 0x100000002;
    const sim::Block jpeg = sim::JpegBlock(65535, sim::Pattern(2'000'001));
    const sim::Bytes pixels = sim::Pattern(2'500'000, 2);
    const sim::Chunk codes{sim::chunk::kResultCodes, sim::Pattern(400)};
    ASSERT_TRUE(m_stream->Send(image));
    ASSERT_TRUE(m_stream->Send(jpeg));
    ASSERT_TRUE(m_stream->Send(sim::ChunkBlock(1, pixels, {codes, {0xA5A50102, {0xC4, 0x09, 0, 0}}})));

    ZQ_GIGE_FRAME_OUT_INFO info = ExpectWhole(65534, image.data).info;
    EXPECT_EQ(std::tie(info.nWidth, info.nHeight, info.nPixelFormat), std::tuple(kWidth, 3000, sim::kMono8));
    EXPECT_EQ(std::tie(info.nDevTimeStampHigh, info.nDevTimeStampLow), std::tuple(1, 2));
    EXPECT_NEAR(info.nHostTimeStamp / 1000.0, std::time(nullptr), 60);
    EXPECT_EQ(info.nUnparsedChunkNum, 0u);

    info = ExpectWhole(65535, jpeg.data).info;
    EXPECT_EQ(std::tie(info.nWidth, info.nHeight, info.nPixelFormat), std::tuple(kWidth, 3000, 0x80180001));

    const Frame chunked = ExpectWhole(1, pixels);
    EXPECT_EQ(chunked.info.nPixelFormat, sim::kMono8);
    EXPECT_EQ(chunked.info.fChunkValue02, 2.5f);
    ASSERT_EQ(chunked.chunks.size(), 2u);
    EXPECT_EQ(std::tie(chunked.chunks[1].nId, chunked.chunks[1].data), std::tie(codes.nId, codes.data));

    const auto statistics = Statistics();
    EXPECT_EQ(statistics.nReceivedBytes, m_stream->BytesSent());
    EXPECT_EQ(std::tie(statistics.nNetReceive, statistics.nNetLostFrame, statistics.nLastBlockId), std::tuple(3, 0, 1));
}

TEST_P(RawStreamForms, RandomLossIsMadeGoodByResend)
{
    ASSERT_EQ(ZQ_GIGE_SetResendEnable(m_handle, 1, 100, 10'000), 0u);
    ASSERT_EQ(ZQ_GIGE_SetResendMaxRetryTimes(m_handle, 1000), 0u);
    const uint64_t ids[] = {65532, 65533, 65534, 65535, 1, 2, 3, 4, 5};
    const sim::Bytes data = sim::Pattern(kWidth * 500);
    for (const double fLoss : {0.01, 0.05})
    {
        Start(500, std::size(ids));
        const uint64_t nLostBefore = m_stream->PacketsLost();
        for (size_t i = 0; i < std::size(ids); ++i)
        {
            const sim::Block kinds[] = {sim::ImageBlock(ids[i], kWidth, data), sim::JpegBlock(ids[i], data),
                                        sim::ChunkBlock(ids[i], data, {})};
            const sim::Block& block = kinds[i % 3];
            // Chance alone would seldom hit a leader or a trailer. The last block closes the one before it.
            const uint32_t nTrailerId = GetParam().packetizer.TrailerId(block);
            const bool bLast = i + 1 == std::size(ids);
            m_stream->SetFate([=, random = sim::LoseRandomly(fLoss, i)](const sim::PacketOnWire& packet) {
                if (!packet.bResent && packet.nPacketId == 0 && i % 2 == 0)
                    return sim::Fate::Lost;
                if (!packet.bResent && packet.nPacketId == nTrailerId)
                    return bLast || i == 0 ? sim::Fate::Sent : sim::Fate::Lost;
                return random(packet);
            });
            ASSERT_TRUE(m_stream->Send(block));
        }
        for (const uint64_t nId : ids)
            ExpectWhole(nId, data);

        const auto statistics = Statistics();
        EXPECT_EQ(statistics.nResendPacketCount, m_stream->PacketsLost() - nLostBefore);
        EXPECT_GE(statistics.nRequestResendPacketCount, statistics.nResendPacketCount);
        EXPECT_EQ(statistics.nLostPackets + statistics.nNetLostFrame + statistics.nThrowInBufList, 0u);
        Stop();
    }
}

TEST_F(RawStream, ReorderedAndRepeatedPacketsDoNoHarm)
{
    m_stream->SetFate([](const sim::PacketOnWire& packet) {
        const sim::Fate fates[] = {sim::Fate::Overtaken, sim::Fate::Repeated, sim::Fate::Sent};
        return fates[packet.nPacketId % 3];
    });
    // Without resend nothing is asked for, so a quota that the gaps use up at once holds no packet back.
    for (const auto& [bResend, nMaxResendPercent] : {std::pair{1u, 100u}, {0u, 0u}})
    {
        ASSERT_EQ(ZQ_GIGE_SetResendEnable(m_handle, bResend, nMaxResendPercent, 50), 0u);
        Start();
        ASSERT_TRUE(m_stream->Send(Image(1)));
        ExpectWhole(1, Image(1).data);
        Stop();
    }
}

TEST_F(RawStream, RenumberedStreamArrivesWhole)
{
    constexpr uint64_t kRuns[] = {40, 20};
    Start(1, 64);
    for (uint64_t nRun = 0; nRun < std::size(kRuns); ++nRun)
    {
        const auto make = [&](uint64_t nId) {
            return sim::ImageBlock(nId, kWidth, sim::Pattern(kWidth, nRun << 8 | nId));
        };
        ASSERT_TRUE(m_stream->SendRun(kRuns[nRun], std::chrono::milliseconds(5), make));
    }
    for (uint64_t nRun = 0; nRun < std::size(kRuns) && !HasFailure(); ++nRun)
    {
        for (uint64_t nId = 1; nId <= kRuns[nRun] && !HasFailure(); ++nId)
            ExpectWhole(nId, sim::Pattern(kWidth, nRun << 8 | nId));
    }

    const auto statistics = Statistics();
    EXPECT_EQ(std::tie(statistics.nNetReceive, statistics.nNetLostFrame, statistics.nThrowInBufList),
              std::tuple(60, 0, 0));
}

/// Devices are re-armed without a pause, and do not always begin at 1 or keep their first leader. This one does not
/// mark what it sends again, and repeats an answer of the old run when the new one is past its id.
TEST_F(RawStream, RenumberedStreamGoesOnFromWhicheverPacketComesFirst)
{
    constexpr uint32_t kRunWidth = 640;
    constexpr uint32_t kRunHeight = 480;
    constexpr auto kPeriod = std::chrono::milliseconds(5);
    constexpr uint64_t kBlocksBefore = 6;
    constexpr uint64_t kBlocksBeforeTheLateAnswer = 150;
    constexpr uint32_t kAskedPacketId = 3;
    const struct
    {
        const char* pName;
        uint64_t nFirstIdBefore;
        sim::RunStart start;
        uint64_t nCount;
        double fExactShare;  ///< Of the frames after the first of the new run.
    } cases[] = {
        {"block 1 without its leader", 95, {1, true}, 200, 0.95},
        {"a longer run", 95, {1, true}, 300, 0.95},
        {"from block 40", 95, {40, false}, 200, 0.95},
        {"the wrap, block 1 without its leader", 65530, {1, true}, 200, 1},
    };

    const auto make = [](uint64_t nRun) {
        return [nRun](uint64_t nId) {
            return sim::ImageBlock(nId, kRunWidth, sim::Pattern(kRunWidth * kRunHeight, nRun << 32 | nId));
        };
    };
    m_param.nWidth = kRunWidth;
    m_stream->SetResentStatus(0);
    ASSERT_EQ(ZQ_GIGE_SetResendEnable(m_handle, 1, 100, 10'000), 0u);  // A loaded machine can answer late.
    for (const auto& [pName, nFirstIdBefore, start, nCount, fExactShare] : cases)
    {
        const sim::Block asked = make(0)(nFirstIdBefore + 2);
        m_stream->SetFate([nAskedId = asked.nId, bLost = false](const sim::PacketOnWire& packet) mutable {
            const bool bLose = !bLost && packet.nBlockId == nAskedId && packet.nPacketId == kAskedPacketId;
            bLost |= bLose;
            return bLose ? sim::Fate::Lost : sim::Fate::Sent;
        });
        const auto nthId = [&](uint64_t i) { return (start.nFirstId - 1 + i) % 0xFFFF + 1; };
        Start(kRunHeight, 8);
        auto delivered = std::async(std::launch::async, [&] {
            std::set<uint64_t> exact;
            size_t nStray = 0;
            for (Frame frame = Take(); frame.nStatus == 0; frame = Take())
            {
                const uint64_t nId = frame.info.nFrameNum;
                const bool bWhole = frame.info.nLostPacketCount == 0;
                if (bWhole && frame.data == make(1)(nId).data)
                    exact.insert(nId);
                else
                    nStray += !bWhole || frame.data != make(0)(nId).data;
                if (nId == nthId(nCount - 1))
                    break;
            }
            exact.erase(start.nFirstId);
            return std::pair(exact.size(), nStray);
        });
        ASSERT_TRUE(m_stream->SendRun(kBlocksBefore, kPeriod, make(0), {nFirstIdBefore}));
        ASSERT_TRUE(m_stream->SendRun(kBlocksBeforeTheLateAnswer, kPeriod, make(1), start));
        ASSERT_TRUE(m_stream->SendDatagram(sim::Packetizer().Packet(asked, kAskedPacketId)));
        ASSERT_TRUE(m_stream->SendRun(nCount - kBlocksBeforeTheLateAnswer, kPeriod, make(1),
                                      {nthId(kBlocksBeforeTheLateAnswer)}));
        const auto [nExact, nStray] = delivered.get();
        EXPECT_GE(nExact, static_cast<size_t>(std::ceil(fExactShare * static_cast<double>(nCount - 1)))) << pName;
        EXPECT_EQ(nStray, 0u) << pName;
        Stop();
    }
}

TEST_F(RawStream, RestartClosesTheOpenBlockAsAnIncompleteFrame)
{
    ASSERT_EQ(ZQ_GIGE_SetResendEnable(m_handle, 0, 100, 50), 0u);
    const sim::Block open = Image(40000);
    for (const bool bLeaderLost : {false, true})
    {
        Start();
        const uint32_t nTrailerId = sim::Packetizer().TrailerId(open);
        m_stream->SetFate([=](const sim::PacketOnWire& packet) {
            const bool bLost =
                packet.nBlockId == 1 ? bLeaderLost && packet.nPacketId == 0 : packet.nPacketId == nTrailerId;
            return bLost ? sim::Fate::Lost : sim::Fate::Sent;
        });
        ASSERT_TRUE(m_stream->Send(open));
        ASSERT_TRUE(m_stream->Send(Image(1)));

        const Frame frame = Take();
        EXPECT_EQ(std::tie(frame.info.nFrameNum, frame.info.nLostPacketCount), std::tuple(40000, 1));
        EXPECT_TRUE(frame.data == open.data);
        EXPECT_EQ(Take().info.nLostPacketCount, bLeaderLost ? 1u : 0u);
        EXPECT_EQ(Statistics().nNetReceive, 2u);
        Stop();
    }
}

TEST_F(RawStream, CallerWhoKeepsUpGetsABurstLongerThanTheQueue)
{
    constexpr uint64_t kBurst = 20;
    m_stream->SetPacer({});
    Start(1, 1);
    uint64_t nId = 0;

    const auto takeBurst = [&] {
        EXPECT_EQ(Take(0).nStatus, ZQ_LYNSOR_E_NODATA);
        auto taken = std::async(std::launch::async, [this, nLastId = nId + kBurst] {
            uint64_t nCount = 1;
            for (Frame frame = Take(); frame.nStatus == 0 && frame.info.nFrameNum != nLastId; frame = Take())
                ++nCount;
            return nCount;
        });
        std::vector<sim::Bytes> packets;
        for (uint64_t i = 0; i < kBurst; ++i)
        {
            const sim::Block block = Image(++nId, 1);
            for (const uint32_t nPacketId : {0, 1, 2})
                packets.push_back(sim::Packetizer().Packet(block, nPacketId));
        }
        for (const sim::Bytes& packet : packets)
            m_stream->SendDatagram(packet);
        return taken.get();
    };

    // The receiver's patience is short, and a loaded machine can use it up: hence several attempts.
    uint64_t nTaken = 0;
    for (int i = 0; i < 10 && nTaken != kBurst; ++i)
        nTaken = takeBurst();
    EXPECT_EQ(nTaken, kBurst);
}

TEST_F(RawStream, SilenceAsksForTheTailOfATriggeredFrame)
{
    ASSERT_EQ(ZQ_GIGE_SetGvspTimeout(m_handle, 10), 0u);
    ASSERT_EQ(ZQ_GIGE_SetResendEnable(m_handle, 1, 100, 10'000), 0u);
    Start(200);  // A resend quota beyond the frame, since a loaded machine can put the silence behind the leader.
    m_stream->SetFate([](const sim::PacketOnWire& packet) {
        return packet.nPacketId >= 60 && !packet.bResent ? sim::Fate::Lost : sim::Fate::Sent;
    });
    ASSERT_TRUE(m_stream->Send(Image(1)));
    ExpectWhole(1, Image(1).data);
}

TEST_F(RawStream, RefusedResendsLeaveTheTrueLostCountOrThrowTheFrame)
{
    Start();
    m_stream->SetFate([](const sim::PacketOnWire& packet) {
        if (packet.nPacketId < 2 || packet.nPacketId > 4)
            return sim::Fate::Sent;
        return packet.bResent ? sim::Fate::Refused : sim::Fate::Lost;
    });
    ASSERT_TRUE(m_stream->Send(Image(1)));
    const Frame frame = Take();
    EXPECT_EQ(frame.info.nLostPacketCount, 3u);
    EXPECT_TRUE(frame.data == sim::CPacket(Image(1).data).Put(1464, sim::Bytes(3 * 1464)).Take());

    ASSERT_EQ(ZQ_GIGE_SetThrowAbnormalImage(m_handle, 1), 0u);
    ASSERT_TRUE(m_stream->Send(Image(2)));
    EXPECT_EQ(Take().nStatus, ZQ_LYNSOR_E_CODEC);

    ASSERT_TRUE(m_stream->Send(Image(3)));
    sim::Bytes copy(frame.data.size());
    ZQ_GIGE_FRAME_OUT_INFO info{};
    EXPECT_EQ(ZQ_GIGE_GetOneFrameTimeout(m_handle, copy.data(), copy.size(), &info, kLongWaitMs), ZQ_LYNSOR_E_CODEC);
    EXPECT_EQ(info.nFrameLen, 0u);

    const auto statistics = Statistics();
    EXPECT_EQ(std::tie(statistics.nLostPackets, statistics.nAbnormalFrameCount, statistics.nNetLostFrame),
              std::tuple(9, 2, 2));
}

TEST_F(RawStream, CopyOutTellsTheSizeItNeedsAndKeepsTheFrame)
{
    m_param.nCompressMode = 2;
    Start();
    EXPECT_EQ(Take(0).nStatus, ZQ_LYNSOR_E_NODATA);
    for (const uint64_t nId : {1, 2})
        ASSERT_TRUE(m_stream->Send(Image(nId)));
    ASSERT_TRUE(Eventually([&] { return ValidImages() == 2; }));

    sim::Bytes copy(Image(1).data.size());
    ZQ_GIGE_FRAME_OUT_INFO info{};
    EXPECT_EQ(ZQ_GIGE_GetOneFrameTimeout(m_handle, copy.data(), copy.size() - 1, &info, 0), ZQ_LYNSOR_E_BUFSMALL);
    EXPECT_EQ(info.nFrameLen, copy.size());
    EXPECT_EQ(ZQ_GIGE_GetOneFrameTimeout(m_handle, copy.data(), copy.size(), &info, 0), 0u);
    EXPECT_TRUE(copy == Image(1).data);
    EXPECT_EQ(info.nPixelFormat, sim::kMono8 | 0x80000000);

    EXPECT_EQ(ZQ_GIGE_FreeImageBuffer(m_handle, copy.data()), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_ClearImageBuffer(m_handle), 0u);
    EXPECT_EQ(Take(0).nStatus, ZQ_LYNSOR_E_NODATA);
}

TEST_F(RawStream, FrameRightBehindAnOversizedOneArrivesWhole)
{
    // The pairs are small enough for any socket buffer, and follow each other without a pause.
    m_stream->SetPacer({});
    Start(1);
    uint64_t nId = 0;
    for (uint32_t nHeight = 4; nHeight < 50; nHeight += 6)
    {
        // Only its trailer tells the size of chunk data, when the first frame is already spoilt.
        const sim::Bytes pixels = sim::Pattern(kWidth * nHeight);
        ASSERT_TRUE(m_stream->Send(sim::ChunkBlock(++nId, pixels, {})));
        ASSERT_TRUE(m_stream->Send(sim::ChunkBlock(++nId, pixels, {})));
        ExpectWhole(nId, pixels);

        // A leader tells it in time.
        const sim::Block image = Image(++nId, nHeight + 3);
        ASSERT_TRUE(m_stream->Send(image));
        ExpectWhole(nId, image.data);
        ASSERT_FALSE(HasFailure());
    }
    const auto statistics = Statistics();
    EXPECT_GT(statistics.nAbnormalFrameCount, 0u);
    EXPECT_EQ(statistics.nAbnormalFrameCount, statistics.nNetReceive - nId / 3 * 2);
}

TEST_F(RawStream, LentBuffersGrowWhenTheyComeBack)
{
    Start(100, 2);
    uint64_t nId = 0;
    uint8_t* lent[2] = {};
    ZQ_GIGE_FRAME_OUT_INFO info{};
    for (uint8_t*& pBuffer : lent)
    {
        ASSERT_TRUE(m_stream->Send(Image(++nId)));
        ASSERT_EQ(ZQ_GIGE_GetImageBuffer(m_handle, &pBuffer, &info, kLongWaitMs), 0u);
    }
    ASSERT_TRUE(m_stream->Send(Image(++nId, 400)));
    ExpectWhole(nId, Image(nId, 400).data);
    for (const uint64_t nLentId : {1, 2})
    {
        EXPECT_TRUE(std::ranges::equal(std::span(lent[nLentId - 1], info.nFrameLen), Image(nLentId).data));
        EXPECT_EQ(ZQ_GIGE_FreeImageBuffer(m_handle, lent[nLentId - 1]), 0u);
    }

    // Chunk data, which a buffer that is still small would lose; two at a time, so that every buffer has its turn.
    const sim::Bytes pixels = sim::Pattern(390'000);
    for (int i = 0; i < 3; ++i, nId += 2)
    {
        for (const uint64_t nNext : {nId + 1, nId + 2})
            ASSERT_TRUE(m_stream->Send(sim::ChunkBlock(nNext, pixels, {})));
        for (const uint64_t nNext : {nId + 1, nId + 2})
            ExpectWhole(nNext, pixels);
    }
}

TEST_F(RawStream, BuffersHaveTheirMemoryBeforeTheFirstPacket)
{
    const long nBefore = ResidentBytes();
    Start(3000, 2);
    EXPECT_GT(ResidentBytes() - nBefore, 11'000'000);
}

TEST_F(RawStream, BuffersFollowTheFrameSizeAcrossAStartOfTheResultChannels)
{
    Start(10);
    Stop();
    const ZQ_GIGE_ACQUISITION_PARAM channels{.nAllChannelCount = 1};
    ASSERT_EQ(ZQ_GIGE_SetAcquisitionInfo(m_handle, &channels), 0u);
    m_param.nRawRunMode = 0;
    Start(100);
    Stop();
    m_param.nRawRunMode = 1;
    Start(100);
    ASSERT_TRUE(m_stream->Send(Image(1)));
    ExpectWhole(1, Image(1).data);
}

TEST_F(RawStream, StopWakesEveryWaiterAndEndsItsThreadsWhileAFrameIsLent)
{
    const long nThreads = ThreadCount();
    Start();
    ASSERT_TRUE(m_stream->Send(Image(1)));
    uint8_t* pLent = nullptr;
    ZQ_GIGE_FRAME_OUT_INFO info{};
    ASSERT_EQ(ZQ_GIGE_GetImageBuffer(m_handle, &pLent, &info, kLongWaitMs), 0u);
    ASSERT_TRUE(m_stream->SendDatagram(sim::Packetizer().Packet(Image(2, 300), 0)));

    std::future<Frame> waiters[3];
    for (auto& waiter : waiters)
        waiter = std::async(std::launch::async, [this] { return Take(ZQ_GIGE_INFINITE); });
    EXPECT_EQ(Take(20).nStatus, ZQ_LYNSOR_E_NODATA);
    Stop();
    for (auto& waiter : waiters)
        EXPECT_EQ(waiter.get().nStatus, ZQ_LYNSOR_E_NODATA);
    EXPECT_EQ(Register(sim::reg::kStreamPort), 0u);
    EXPECT_TRUE(std::ranges::equal(std::span(pLent, info.nFrameLen), Image(1).data));
    EXPECT_TRUE(Eventually([&] { return ThreadCount() == nThreads; }));
}

TEST(RawStreamTeardown, DestroyLeavesTheStreamStopped)
{
    for (const bool bStopFirst : {true, false})
    {
        sim::CReader reader;
        sim::CStreamChannel stream(reader);
        TransportHandle handle;
        ASSERT_EQ(handle.Connect(reader), 0u);
        ZQ_GIGE_START_PARAM param{.nWidth = kWidth, .nHeight = 10, .nPixelFormat = sim::kMono8, .nRawRunMode = 1};
        ASSERT_EQ(ZQ_GIGE_StartAcquisition(handle, &param), 0u);
        if (bStopFirst)
        {
            ASSERT_EQ(ZQ_GIGE_StopAcquisition(handle), 0u);
        }

        reader.Control().ClearCommands();
        ASSERT_EQ(handle.Destroy(), 0u);
        std::vector<std::pair<uint32_t, uint32_t>> writes;
        for (const sim::Command& command : reader.Control().Commands(sim::cmd::kWriteReg))
        {
            if (command.nAddress == sim::reg::kStreamPort || command.nAddress == sim::reg::kStreamAddress)
                writes.emplace_back(command.nAddress, command.nValue);
        }
        const decltype(writes) stop = {{sim::reg::kStreamPort, 0}};
        EXPECT_EQ(writes, bStopFirst ? decltype(writes){} : stop);
    }
}

TEST_F(RawStream, FailedStartIsUndone)
{
    const long nThreads = ThreadCount();
    m_param.nHeight = 100;
    for (const uint32_t nRegister : {sim::reg::kStreamAddress, sim::reg::kStreamPort})
    {
        m_reader.Inject(sim::Fault::Refuse(sim::status::kAccessDenied).On(sim::cmd::kWriteReg).At(nRegister));
        EXPECT_EQ(ZQ_GIGE_StartAcquisition(m_handle, &m_param), ZQ_LYNSOR_E_GEV_ACCESS_DENIED);
        EXPECT_EQ(ZQ_GIGE_StopAcquisition(m_handle), ZQ_LYNSOR_E_CALLORDER);
        EXPECT_EQ(Register(sim::reg::kStreamPort), 0u);
        EXPECT_TRUE(Eventually([&] { return ThreadCount() == nThreads; }));
    }

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // They end the process when memory is refused.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
    const rlimit tight{3u << 30, limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    m_param.nHeight = 4'000'000;
    EXPECT_EQ(ZQ_GIGE_StartAcquisition(m_handle, &m_param), ZQ_LYNSOR_E_RESOURCE);
    EXPECT_EQ(Register(sim::reg::kStreamPort), 0u);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
#endif

    Start();
    ASSERT_TRUE(m_stream->Send(Image(1)));
    ExpectWhole(1, Image(1).data);
}

TEST_F(RawStream, ProbeFindsTheLargestSizeThatGetsThroughAndRestoresTheDevice)
{
    SKIP_WITHOUT_PRIVATE_NETWORK();
    m_reader.Network().SetMtu(9000);
    const uint32_t nSaved = Register(sim::reg::kStreamPacketSize);

    // Leaves a datagram in the stream socket, which must not pass for a test packet.
    Start();
    const sim::Endpoint host{m_reader.HostAddress(), static_cast<uint16_t>(Register(sim::reg::kStreamPort))};
    Stop();
    ASSERT_TRUE(m_reader.Link().OpenUdp().SendTo(host, sim::Bytes(100)));

    const struct
    {
        uint32_t nPathMtu;
        int64_t nIncrement;
        int64_t nMinimum;
        uint32_t nExpected;
    } cases[] = {{9000, 1, 1, 8164}, {7500, 8, 576, 7136}, {1500, 8, 577, 1497}};
    for (const auto& [nPathMtu, nIncrement, nMinimum, nExpected] : cases)
    {
        m_stream->SetPathMtu(nPathMtu);
        uint32_t nSize = 0;
        EXPECT_EQ(ZQ_GIGE_GetOptimalPacketSize(m_handle, 9156, nIncrement, nMinimum, &nSize), 0u);
        EXPECT_EQ(nSize, nExpected);
        EXPECT_EQ(Register(sim::reg::kStreamPacketSize), nSaved);
        EXPECT_EQ(Register(sim::reg::kStreamPort) | Register(sim::reg::kStreamAddress), 0u);
    }

    // A monitor may not probe: it takes the smaller of what the interface and the device allow.
    ASSERT_EQ(ZQ_GIGE_DisConnectDevice(m_handle), 0u);
    ASSERT_EQ(m_handle.Connect(m_reader, ZQ_GIGE_ACCESS_MONITOR), 0u);
    for (const auto& [nRegister, nExpected] : {std::pair{1500u, 1500u}, {9000u, 8972u}, {28u, 28u}})
    {
        m_reader.Memory().SetRegister(sim::reg::kStreamPacketSize, nRegister);
        uint32_t nSize = 0;
        EXPECT_EQ(ZQ_GIGE_GetOptimalPacketSize(m_handle, 0, 1, 1, &nSize), 0u);
        EXPECT_EQ(nSize, nExpected);
    }

    // A start replaces an unusable packet size by the last result, which here leaves no room for data either.
    ASSERT_EQ(ZQ_GIGE_DisConnectDevice(m_handle), 0u);
    ASSERT_EQ(m_handle.Connect(m_reader), 0u);
    Start();
    EXPECT_EQ(Register(sim::reg::kStreamPacketSize), 0x40000000u | 64);
}

TEST_F(RawStream, SettingsKeepToTheirLimitsAndStates)
{
    uint32_t nValue = 0;
    EXPECT_EQ(ZQ_GIGE_SetGvspTimeout(m_handle, 9), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_GetGvspTimeout(m_handle, &nValue), 0u);
    EXPECT_EQ(nValue, kLongWaitMs);
    EXPECT_EQ(ZQ_GIGE_GetResendMaxRetryTimes(m_handle, &nValue), 0u);
    EXPECT_EQ(nValue, 20u);
    EXPECT_EQ(ZQ_GIGE_SetResendTimeInterval(m_handle, 7), 0u);
    EXPECT_EQ(ZQ_GIGE_GetResendTimeInterval(m_handle, &nValue), 0u);
    EXPECT_EQ(nValue, 7u);
    EXPECT_EQ(ZQ_GIGE_SetResendEnable(m_handle, 1, 100, 10'001), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_SetResendEnable(m_handle, 0, 100, 50), 0u);
    EXPECT_EQ(ZQ_GIGE_SetResendMaxRetryTimes(m_handle, 1), ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(ZQ_GIGE_SetThrowAbnormalImage(m_handle, 2), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_GetOptimalPacketSize(m_handle, 0, 0, 1, &nValue), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_SetNetTransMode(m_handle, ZQ_GIGE_TRANS_MODE_DRIVER), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_GetNetTransMode(m_handle, &nValue), 0u);
    EXPECT_EQ(nValue, ZQ_GIGE_TRANS_MODE_SOCKET);
    EXPECT_EQ(ZQ_GIGE_SetOutputQueueSize(m_handle, 1), ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(ZQ_GIGE_SetGrabStrategy(m_handle, 2), 0u);
    EXPECT_EQ(ZQ_GIGE_SetOutputQueueSize(m_handle, 1), ZQ_LYNSOR_E_SUPPORT);

    Start();
    EXPECT_EQ(ZQ_GIGE_SetResendEnable(m_handle, 1, 100, 50), ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(ZQ_GIGE_SetNetTransMode(m_handle, ZQ_GIGE_TRANS_MODE_SOCKET), ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(ZQ_GIGE_GetOptimalPacketSize(m_handle, 0, 1, 1, &nValue), 0u);
    EXPECT_EQ(nValue, 1500u);
}

}  // namespace
