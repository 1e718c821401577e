// When the waybill step runs. What it makes of a picture is tested with the algorithm.
#include "control/Api/Belt.h"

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
