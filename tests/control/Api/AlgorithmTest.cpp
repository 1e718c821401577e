// When the waybill step runs. What it makes of a picture is tested with the algorithm.
#include "control/Api/Belt.h"
#include "support/OfflineHandle.h"

#include <cstring>

namespace {

class AlgorithmControl : public testing::Test
{
protected:
    /// Without a code, the step passes the frame through as the only waybill.
    PolledFrame NextFrame()
    {
        EXPECT_TRUE(m_reader.Results().Send(sim::Result{.nWidth = 64, .nHeight = 64, .image = sim::Pattern(500)}));
        return m_handle.Poll();
    }

    static uint32_t Waybills(const PolledFrame& frame) { return frame.info.pstWaybillList->nWaybillNum; }

    sim::CReader m_reader;
    ReaderHandle m_handle{m_reader};
};

TEST_F(AlgorithmControl, TheStepRunsWhenEnabledUnlessTheDeviceDeclines)
{
    ASSERT_OK(m_handle.Grab());
    EXPECT_EQ(Waybills(NextFrame()), 0u);
    ASSERT_OK(ZQ_LYNSOR_SetAlgorithmEnable(m_handle, ALGORITHM_TYPE_WAYBILL));
    EXPECT_EQ(Waybills(NextFrame()), 1u);

    m_reader.SetInteger("BillInfoEnable", 0);
    ASSERT_OK(ZQ_LYNSOR_StopGrabbing(m_handle));
    ASSERT_OK(ZQ_LYNSOR_StartGrabbing(m_handle));
    PolledFrame frame = NextFrame();
    EXPECT_EQ(Waybills(frame), 0u);

    // On request it runs all the same, and its image outlives the algorithm.
    ASSERT_OK(ZQ_LYNSOR_GetAlgorithmResult(m_handle, frame.pImage, &frame.info, ALGORITHM_TYPE_WAYBILL));
    ASSERT_OK(ZQ_LYNSOR_SetAlgorithmEnable(m_handle, 0));
    const ZQ_LYNSOR_WAYBILL_INFO& label = frame.info.pstWaybillList->stWaybill[0];
    EXPECT_EQ(sim::Bytes(label.pImage, label.pImage + label.nImageLen), frame.Image());
}

TEST_F(AlgorithmControl, APollReportsAFailedStepWithTheFrameDelivered)
{
    ASSERT_OK(ZQ_LYNSOR_SetAlgorithmEnable(m_handle, ALGORITHM_TYPE_WAYBILL));
    ASSERT_OK(m_handle.Grab());
    ASSERT_TRUE(SendParcel(m_reader, 0, 1));  // Its image is no JPEG.

    const PolledFrame frame = m_handle.Poll();
    ASSERT_EQ(frame.nStatus, ZQ_LYNSOR_E_CODEC);
    EXPECT_TRUE(IsNumberedParcel(frame));
}

bool SameBytes(const auto& a, const auto& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(AlgorithmControl, NothingWritesTheEmptyListsOfARefusedPoll)
{
    ASSERT_OK(ZQ_LYNSOR_SetAlgorithmEnable(m_handle, ALGORITHM_TYPE_WAYBILL));
    ASSERT_OK(m_handle.Grab());
    PolledFrame frame = NextFrame();
    ASSERT_EQ(Waybills(frame), 1u);
    const FrameInfo good = frame.info;
    const sim::Bytes image = frame.Image();
    const ZQ_LYNSOR_CODEREADER_WAYBILL_LIST goodWaybills = *good.pstWaybillList;

    // The record keeps the last frame's fields; only its lists are now the empty ones.
    ASSERT_EQ(ZQ_LYNSOR_GetOneFrameTimeoutForCodeReader(m_handle, &frame.pImage, &frame.info, 0), ZQ_LYNSOR_E_NODATA);
    const FrameInfo empty = frame.info;
    EXPECT_EQ(ZQ_LYNSOR_GetAlgorithmResult(m_handle, frame.pImage, &frame.info, ALGORITHM_TYPE_WAYBILL),
              ZQ_LYNSOR_E_PARAMETER);
    EXPECT_TRUE(SameBytes(frame.info, empty));

    // One of them is enough for a refusal.
    const std::function<void(FrameInfo&)> borrowOne[] = {
        [&](FrameInfo& r) { r.pstWaybillList = empty.pstWaybillList; },
        [&](FrameInfo& r) { r.pstCodeList = empty.pstCodeList; },
        [&](FrameInfo& r) { r.pstOcrList = empty.pstOcrList; },
        [&](FrameInfo& r) { r.pstAgvInfo = empty.pstAgvInfo; },
    };
    for (const auto& borrow : borrowOne)
    {
        FrameInfo mixed = good;
        borrow(mixed);
        EXPECT_EQ(ZQ_LYNSOR_GetAlgorithmResult(m_handle, frame.pImage, &mixed, ALGORITHM_TYPE_WAYBILL),
                  ZQ_LYNSOR_E_PARAMETER);
    }
    EXPECT_TRUE(SameBytes(*good.pstWaybillList, goodWaybills));

    // Another handle's refused poll is handed the same lists, after the first handle and its images are gone.
    ASSERT_OK(m_handle.Destroy());
    const OfflineHandle other;
    PolledFrame elsewhere;
    ASSERT_EQ(ZQ_LYNSOR_GetOneFrameTimeoutForCodeReader(other, &elsewhere.pImage, &elsewhere.info, 0),
              ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(elsewhere.info.pstCodeList->nCodeNum, 0u);
    const ZQ_LYNSOR_CODEREADER_WAYBILL_LIST& waybills = *elsewhere.info.pstWaybillList;
    EXPECT_EQ(waybills.nWaybillNum, 0u);
    if (const ZQ_LYNSOR_WAYBILL_INFO& label = waybills.stWaybill[0]; waybills.nWaybillNum != 0)
    {
        EXPECT_NE(sim::Bytes(label.pImage, label.pImage + label.nImageLen), image);  // Freed by now.
    }
}

TEST_F(AlgorithmControl, KeysLastAsLongAsTheAlgorithmIsEnabled)
{
    const char* pKey = "WAYBILL_JpgQuality";
    int32_t nValue = 0;
    EXPECT_EQ(ZQ_LYNSOR_Algorithm_SetIntValue(m_handle, pKey, 50, ALGORITHM_TYPE_WAYBILL), ZQ_LYNSOR_E_CALLORDER);
    EXPECT_OK(ZQ_LYNSOR_Algorithm_SetIntValue(m_handle, pKey, 50, 0x2));

    ASSERT_OK(ZQ_LYNSOR_SetAlgorithmEnable(m_handle, ALGORITHM_TYPE_WAYBILL));
    ASSERT_OK(ZQ_LYNSOR_Algorithm_SetIntValue(m_handle, pKey, 50, ALGORITHM_TYPE_WAYBILL));
    for (const auto& [nMaskBetween, nWanted] : {std::pair{ALGORITHM_TYPE_WAYBILL, 50}, {0x2, 80}})
    {
        ASSERT_OK(ZQ_LYNSOR_SetAlgorithmEnable(m_handle, nMaskBetween));
        ASSERT_OK(ZQ_LYNSOR_SetAlgorithmEnable(m_handle, ALGORITHM_TYPE_WAYBILL));
        EXPECT_OK(ZQ_LYNSOR_Algorithm_GetIntValue(m_handle, pKey, &nValue, ALGORITHM_TYPE_WAYBILL));
        EXPECT_EQ(nValue, nWanted);
    }
}

}  // namespace
