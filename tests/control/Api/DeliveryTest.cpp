// Which road a frame takes, and in which order.
#include "control/Api/Belt.h"
#include "control/Api/LibraryLog.h"
#include "support/OfflineHandle.h"

#include <future>
#include <numeric>

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

constexpr uint16_t kChannels = 3;
constexpr uint32_t kDepth = 12;

/// The frame numbers that arrived on each channel.
class Arrivals
{
public:
    void Note(const PolledFrame& frame)
    {
        EXPECT_TRUE(IsNumberedParcel(frame));
        const std::lock_guard lock(m_mutex);
        m_numbers.at(frame.info.nChannelID).push_back(frame.info.nFrameNum);
    }

    bool AreInOrderUpTo(uint32_t nLast) const
    {
        std::vector<uint32_t> wanted(nLast);
        std::iota(wanted.begin(), wanted.end(), 1);
        const std::lock_guard lock(m_mutex);
        return std::ranges::count(m_numbers, wanted) == kChannels;
    }

private:
    mutable std::mutex m_mutex;
    std::array<std::vector<uint32_t>, kChannels> m_numbers;
};

class Delivery : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_OK(ZQ_LYNSOR_SetFrameNodeNum(m_handle, kDepth));
        ASSERT_OK(m_handle.Open());
    }

    /// Sends bursts that fill every queue, and lets the test collect each before the next.
    void ExpectBurstsInOrder(const std::function<void()>& collect = [] {})
    {
        ASSERT_OK(ZQ_LYNSOR_StartGrabbing(m_handle));
        for (uint32_t nLast = kDepth; nLast <= 4 * kDepth; nLast += kDepth)
        {
            for (uint32_t i = 0; i < kDepth * kChannels; ++i)
                ASSERT_TRUE(SendParcel(m_reader, i % kChannels, nLast - kDepth + 1 + i / kChannels));
            collect();
            ASSERT_TRUE(Eventually([&] { return m_arrivals.AreInOrderUpTo(nLast); }));
        }
    }

    void Collect(const PolledFrame& frame)
    {
        ASSERT_OK(frame.nStatus);
        m_arrivals.Note(frame);
    }

    /// A frame that names channel 1 but travels behind those of channel 0 shows that they have all been queued.
    void AwaitChannelZero()
    {
        ASSERT_TRUE(m_reader.Results(0).Send(NumberedParcel(1, 999)));
        ASSERT_EQ(m_handle.PollChannel(1).info.nFrameNum, 999u);
    }

    Arrivals m_arrivals;
    ImageReceiver m_receiver{[this](unsigned char* pImage, FrameInfo* pInfo) { m_arrivals.Note({0, pImage, *pInfo}); }};
    sim::CReader m_reader{{.nChannels = kChannels}};
    ReaderHandle m_handle{m_reader};
};

TEST_F(Delivery, PollKeepsEachChannelsOrder)
{
    ExpectBurstsInOrder([&] {
        for (uint32_t i = 0; i < kDepth * kChannels && !HasFailure(); ++i)
            Collect(m_handle.Poll());
    });
}

TEST_F(Delivery, ChannelPollsKeepTheirOrderSideBySide)
{
    ExpectBurstsInOrder([&] {
        std::vector<std::jthread> pollers;
        for (uint32_t nChannel = 0; nChannel < kChannels; ++nChannel)
            pollers.emplace_back([this, nChannel] {
                for (uint32_t i = 0; i < kDepth && !HasFailure(); ++i)
                    Collect(m_handle.PollChannel(nChannel));
            });
    });
    EXPECT_EQ(m_handle.PollChannel(kChannels).nStatus, ZQ_LYNSOR_E_PARAMETER);
}

TEST_F(Delivery, OneCallbackKeepsEachChannelsOrderAndExcludesTheOtherRoads)
{
    ASSERT_OK(ZQ_LYNSOR_RegisterImageCallBackForCodeReader(m_handle, m_receiver.Call, &m_receiver));
    EXPECT_EQ(ZQ_LYNSOR_MSC_RegisterImageCallBackForCodeReader(m_handle, 0, m_receiver.Call, nullptr),
              ZQ_LYNSOR_E_CALLORDER);
    ExpectBurstsInOrder();

    EXPECT_EQ(m_handle.Poll().nStatus, ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(m_handle.PollChannel(0).nStatus, ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(ZQ_LYNSOR_RegisterImageCallBackForCodeReader(m_handle, m_receiver.Call, nullptr), ZQ_LYNSOR_E_CALLORDER);
}

template <uint32_t nChannel>
void ChannelCallback(unsigned char* pImage, FrameInfo* pInfo, void* pUser)
{
    EXPECT_EQ(pInfo->nChannelID, nChannel);
    ImageReceiver::Call(pImage, pInfo, pUser);
}

TEST_F(Delivery, ChannelCallbacksKeepTheirOrderAndShareTheLastAcceptedUser)
{
    ASSERT_OK(ZQ_LYNSOR_MSC_RegisterImageCallBackForCodeReader(m_handle, 0, ChannelCallback<0>, nullptr));
    ASSERT_OK(ZQ_LYNSOR_MSC_RegisterImageCallBackForCodeReader(m_handle, 1, ChannelCallback<1>, nullptr));
    ASSERT_OK(ZQ_LYNSOR_MSC_RegisterImageCallBackForCodeReader(m_handle, 2, ChannelCallback<2>, &m_receiver));
    for (const uint32_t nChannel : {3, 16})
        EXPECT_EQ(ZQ_LYNSOR_MSC_RegisterImageCallBackForCodeReader(m_handle, nChannel, m_receiver.Call, nullptr),
                  ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_LYNSOR_RegisterImageCallBackForCodeReader(m_handle, m_receiver.Call, nullptr), ZQ_LYNSOR_E_CALLORDER);
    ExpectBurstsInOrder();

    EXPECT_EQ(m_handle.Poll().nStatus, ZQ_LYNSOR_E_CALLORDER);
}

TEST_F(Delivery, FullQueueKeepsTheNewestFramesAndAStartDropsThem)
{
    ASSERT_OK(ZQ_LYNSOR_StartGrabbing(m_handle));
    for (uint32_t nFrame = 1; nFrame <= kDepth + 2; ++nFrame)
    {
        ASSERT_TRUE(SendParcel(m_reader, 0, nFrame));
        AwaitChannelZero();
    }
    EXPECT_EQ(m_handle.PollChannel(0).info.nFrameNum, 3u);

    ASSERT_OK(ZQ_LYNSOR_StopGrabbing(m_handle));
    ASSERT_OK(ZQ_LYNSOR_StartGrabbing(m_handle));
    EXPECT_EQ(m_handle.Poll(0).nStatus, ZQ_LYNSOR_E_NODATA);
}

TEST_F(Delivery, ABusyChannelDoesNotStarveAnotherAndEarlierFramesStayValid)
{
    ASSERT_OK(ZQ_LYNSOR_StartGrabbing(m_handle));
    for (const auto& [nChannel, nFrame] : {std::pair{0, 1}, {0, 2}, {7, 3}, {2, 4}})
        ASSERT_TRUE(m_reader.Results(0).Send(NumberedParcel(nChannel, nFrame)));
    AwaitChannelZero();

    ASSERT_OK(ZQ_LYNSOR_SetFastQuit(m_handle, true));
    ASSERT_EQ(m_handle.Poll().nStatus, ZQ_LYNSOR_E_NODATA);  // Channel 0 keeps its turn.
    ASSERT_OK(ZQ_LYNSOR_SetFastQuit(m_handle, false));

    const PolledFrame frames[] = {m_handle.Poll(), m_handle.Poll(), m_handle.Poll()};
    const PolledFrame none = m_handle.Poll(0);  // The frame of channel 7, which does not exist, is gone.
    ASSERT_EQ(none.nStatus, ZQ_LYNSOR_E_NODATA);
    EXPECT_EQ(none.info.pstCodeList->nCodeNum, 0u);

    std::vector<uint32_t> numbers;
    for (const PolledFrame& frame : frames)
    {
        EXPECT_TRUE(IsNumberedParcel(frame));
        numbers.push_back(frame.info.nFrameNum);
    }
    EXPECT_THAT(numbers, ElementsAre(1, 4, 2));
}

TEST_F(Delivery, FastQuitStopAndDestroyEndEveryUnlimitedPoll)
{
    const auto expectPollsEndedBy = [&](auto end) {
        void* const handle = m_handle;
        const auto poll = [handle](bool bAny) {
            PolledFrame f;
            return bAny ? ZQ_LYNSOR_GetOneFrameTimeoutForCodeReader(handle, &f.pImage, &f.info, ZQ_LYNSOR_INFINITE)
                        : ZQ_LYNSOR_MSC_GetOneFrameTimeoutForCodeReader(handle, &f.pImage, &f.info, 1,
                                                                        ZQ_LYNSOR_INFINITE);
        };
        std::vector<std::future<uint32_t>> polls;
        for (const bool bAny : {true, true, false, false})
            polls.push_back(std::async(std::launch::async, poll, bAny));
        EXPECT_EQ(polls.back().wait_for(50ms), std::future_status::timeout);
        EXPECT_OK(end());
        for (auto& ended : polls)
            EXPECT_NE(ended.get(), ZQ_LYNSOR_OK);
    };

    ASSERT_OK(ZQ_LYNSOR_StartGrabbing(m_handle));
    expectPollsEndedBy([&] { return ZQ_LYNSOR_SetFastQuit(m_handle, true); });
    ASSERT_TRUE(SendParcel(m_reader, 0, 1));
    EXPECT_EQ(m_handle.Poll(ZQ_LYNSOR_INFINITE).nStatus, ZQ_LYNSOR_E_NODATA);
    ASSERT_OK(ZQ_LYNSOR_SetFastQuit(m_handle, false));
    EXPECT_OK(m_handle.Poll().nStatus);

    expectPollsEndedBy([&] { return ZQ_LYNSOR_StopGrabbing(m_handle); });
    ASSERT_OK(ZQ_LYNSOR_StartGrabbing(m_handle));
    expectPollsEndedBy([&] { return m_handle.Destroy(); });
}

TEST_F(Delivery, APollWaitsOutItsTimeButNotOnADisabledChannel)
{
    m_reader.SetInteger("SdkTransportChannel1Enable", 0);
    ASSERT_OK(ZQ_LYNSOR_StartGrabbing(m_handle));
    EXPECT_EQ(m_handle.PollChannel(1, ZQ_LYNSOR_INFINITE).nStatus, ZQ_LYNSOR_E_NODATA);

    ASSERT_TRUE(SendParcel(m_reader, 0, 1));
    ASSERT_OK(m_handle.PollChannel(0).nStatus);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_handle.Poll(30).nStatus, ZQ_LYNSOR_E_NODATA);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

/// Lists with something in each, as a caller's record may point to from its last frame.
struct StaleLists
{
    ZQ_LYNSOR_CODEREADER_WAYBILL_LIST waybills{.nWaybillNum = 1};
    ZQ_LYNSOR_CODEREADER_RESULT_BCR codes{.nCodeNum = 2};
    ZQ_LYNSOR_CODEREADER_OCR_INFO_LIST ocr{.nOcrNum = 3};
    ZQ_LYNSOR_AGV_INFO agv{.nPointNum = 4, .nBoxNum = 5};

    FrameInfo Record()
    {
        return {.pstWaybillList = &waybills, .pstCodeList = &codes, .pstOcrList = &ocr, .pstAgvInfo = &agv};
    }
};

void ExpectEmptyLists(const FrameInfo& info)
{
    ASSERT_TRUE(info.pstWaybillList && info.pstCodeList && info.pstOcrList && info.pstAgvInfo);
    EXPECT_EQ(info.pstWaybillList->nWaybillNum, 0u);
    EXPECT_EQ(info.pstCodeList->nCodeNum, 0u);
    EXPECT_EQ(info.pstOcrList->nOcrNum, 0u);
    EXPECT_EQ(info.pstAgvInfo->nPointNum + info.pstAgvInfo->nBoxNum, 0u);
}

TEST_F(Delivery, EveryRefusedPollPointsTheRecordToEmptyLists)
{
    const auto stale = std::make_unique<StaleLists>();
    unsigned char* pImage = nullptr;
    const auto expectRefused = [&](uint32_t nStatus, void* handle, std::optional<uint32_t> channel,
                                   unsigned char** ppImage) {
        FrameInfo info = stale->Record();
        EXPECT_EQ(channel ? ZQ_LYNSOR_MSC_GetOneFrameTimeoutForCodeReader(handle, ppImage, &info, *channel, 0)
                          : ZQ_LYNSOR_GetOneFrameTimeoutForCodeReader(handle, ppImage, &info, 0),
                  nStatus);
        ExpectEmptyLists(info);
    };
    const OfflineHandle closed;

    for (const std::optional<uint32_t> channel : {std::optional<uint32_t>(), std::optional<uint32_t>(1)})
    {
        SCOPED_TRACE(channel ? "one channel" : "any channel");
        expectRefused(ZQ_LYNSOR_E_HANDLE, nullptr, channel, &pImage);
        expectRefused(ZQ_LYNSOR_E_HANDLE, reinterpret_cast<void*>(1), channel, &pImage);
        expectRefused(ZQ_LYNSOR_E_PARAMETER, m_handle, channel, nullptr);
        expectRefused(ZQ_LYNSOR_E_CALLORDER, closed, channel, &pImage);
        expectRefused(ZQ_LYNSOR_E_CALLORDER, m_handle, channel, &pImage);

        ASSERT_OK(ZQ_LYNSOR_StartGrabbing(m_handle));
        expectRefused(ZQ_LYNSOR_E_NODATA, m_handle, channel, &pImage);
        expectRefused(ZQ_LYNSOR_E_PARAMETER, m_handle, kChannels, &pImage);
        ASSERT_OK(ZQ_LYNSOR_StopGrabbing(m_handle));
        expectRefused(ZQ_LYNSOR_E_CALLORDER, m_handle, channel, &pImage);
    }
}

TEST(StrayChannels, AFrameOfAChannelThatTheDeviceLacksIsDroppedWithOneWarningPerOpen)
{
    sim::CReader reader({.nChannels = 2, .identity = {.serialNumber = UniqueSerialNumber()}});
    const ReaderHandle handle(reader);
    const LibraryLog log(reader);

    for (size_t nOpen = 1; nOpen <= 2; ++nOpen)
    {
        ASSERT_OK(handle.Grab());
        for (const auto& [nChannel, nFrame] : {std::pair{2, 1}, {2, 2}, {1, 3}, {2, 4}, {9, 5}})
            ASSERT_TRUE(reader.Results(0).Send(NumberedParcel(nChannel, nFrame)));
        EXPECT_EQ(handle.PollChannel(1).info.nFrameNum, 3u);

        // Channel 0's thread logs in the order of the frames, so the line of 9 comes last.
        ASSERT_TRUE(Eventually([&] { return log.Count("Frames of channel id[9] are dropped") == nOpen; }));
        EXPECT_TRUE(Eventually([&] { return log.Count("Frames of channel id[2] are dropped") == nOpen; }));
        EXPECT_EQ(handle.Poll(0).nStatus, ZQ_LYNSOR_E_NODATA);
        ASSERT_OK(ZQ_LYNSOR_CloseDevice(handle));
    }
}

}  // namespace
