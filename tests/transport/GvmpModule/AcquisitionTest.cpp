#include "ResultChannelFixture.h"

using namespace sim;

TEST_F(ResultChannel, CallsOutOfOrderOrRangeAreRefused)
{
    const ZQ_GIGE_ACQUISITION_PARAM tooMany{.nAllChannelCount = 17};
    uint16_t nPort = 0;
    EXPECT_EQ(ZQ_GIGE_SetAcquisitionInfo(handle, &tooMany), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_GetStreamChannelDestinationPort(handle, kChannels, &nPort), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(Lend(kChannels).nStatus, ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_StartAcquisition(handle, &kStart), ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(ZQ_GIGE_SetImageNodeNum(handle, 5), ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(ZQ_GIGE_SetGrabStrategy(handle, 1), ZQ_LYNSOR_E_CALLORDER);

    ASSERT_EQ(ZQ_GIGE_StopAcquisition(handle), 0u);
    EXPECT_EQ(ZQ_GIGE_StopAcquisition(handle), ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(ZQ_GIGE_ClearImageBuffer(handle), ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(ZQ_GIGE_SetImageNodeNum(handle, 0), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_SetGrabStrategy(handle, 4), ZQ_LYNSOR_E_PARAMETER);

    uint32_t nStrategy = 0;
    EXPECT_EQ(ZQ_GIGE_SetGrabStrategy(handle, 3), 0u);
    EXPECT_EQ(ZQ_GIGE_GetGrabStrategy(handle, &nStrategy), 0u);
    EXPECT_EQ(nStrategy, 3u);
}

TEST_F(ResultChannel, AFailedStartLeavesTheHandleStopped)
{
    ASSERT_EQ(ZQ_GIGE_StopAcquisition(handle), 0u);
    const ZQ_GIGE_START_PARAM tooLarge[] = {
        {.nWidth = 0x10000, .nHeight = 0x10000, .nPixelFormat = ZQ_LYNSOR_PIXEL_MONO8},
        {.nWidth = 0x80000000, .nHeight = 0x80000000, .nPixelFormat = ZQ_LYNSOR_PIXEL_MONO8},
        {.nPayloadSize = 0xFFFFFFF0},
        {.nPayloadSize = 1000, .nChunkCount = 0x10000000},
    };
    for (const ZQ_GIGE_START_PARAM& param : tooLarge)
        EXPECT_EQ(ZQ_GIGE_StartAcquisition(handle, &param), ZQ_LYNSOR_E_PARAMETER);

    reader.Inject(Fault::Refuse(status::kInvalidAddress).At(reg::kStreamPacketSize));
    EXPECT_EQ(ZQ_GIGE_StartAcquisition(handle, &kStart), ZQ_LYNSOR_E_GEV_INVALID_ADDRESS);

    ASSERT_EQ(ZQ_GIGE_SetImageNodeNum(handle, 0xFFFFFFFF), 0u);
    EXPECT_EQ(ZQ_GIGE_StartAcquisition(handle, &kStart), ZQ_LYNSOR_E_RESOURCE);

    ASSERT_EQ(ZQ_GIGE_SetImageNodeNum(handle, kNodes), 0u);
    ASSERT_EQ(ZQ_GIGE_StartAcquisition(handle, &kStart), 0u);
    ASSERT_TRUE(reader.Results().Send(Numbered(1)));
    ExpectNext(Numbered(1));
}

TEST_F(ResultChannel, StartAndStopSetTheStreamRegisters)
{
    reader.Memory().SetRegister(reg::kStreamPort, 1234);
    reader.Memory().SetRegister(reg::kStreamPacketSize, 63);
    ASSERT_EQ(ZQ_GIGE_StopAcquisition(handle), 0u);
    EXPECT_EQ(reader.Memory().Register(reg::kStreamPort), 0u);
    ASSERT_EQ(ZQ_GIGE_StartAcquisition(handle, &kStart), 0u);
    EXPECT_EQ(reader.Memory().Register(reg::kStreamPacketSize), 0x40000000u | 1500);

    reader.Inject(Fault::Refuse(status::kBusy).At(reg::kStreamPort));
    EXPECT_EQ(ZQ_GIGE_StopAcquisition(handle), ZQ_LYNSOR_E_GEV_BUSY);
    EXPECT_EQ(ZQ_GIGE_StartAcquisition(handle, &kStart), 0u);
}

TEST_F(ResultChannel, ServersOutlastAReconnectAndMoreCanBeAdded)
{
    ASSERT_EQ(ZQ_GIGE_DisConnectDevice(handle), 0u);
    ASSERT_EQ(Connect(), 0u);
    const ZQ_GIGE_ACQUISITION_PARAM all{.nAllChannelCount = 16};
    ASSERT_EQ(ZQ_GIGE_SetAcquisitionInfo(handle, &all), 0u);
    ASSERT_EQ(ZQ_GIGE_StartAcquisition(handle, &kStart), 0u);

    Endpoint last{reader.HostAddress()};
    ASSERT_EQ(ZQ_GIGE_GetStreamChannelDestinationPort(handle, 15, &last.nPort), 0u);
    reader.Results(1).SetDestination(last);
    ASSERT_TRUE(reader.Results(0).Send(Numbered(1)) && reader.Results(1).Send(Numbered(2)));
    ExpectNext(Numbered(1), 0);
    ExpectNext(Numbered(2), 15);
}

TEST_F(ConnectedReader, AServerThatFailedToListenIsMadeAnew)
{
    ASSERT_EQ(ZQ_GIGE_DestroyHandle(handle), 0u);
    ASSERT_EQ(ZQ_GIGE_CreateHandle(&handle, 0, "test"), 0u);
    const ZQ_GIGE_ACQUISITION_PARAM one{.nAllChannelCount = 1};
    uint16_t nPort = 0;
    EXPECT_EQ(ZQ_GIGE_SetAcquisitionInfo(handle, &one), ZQ_LYNSOR_E_RESOURCE);
    EXPECT_EQ(ZQ_GIGE_GetStreamChannelDestinationPort(handle, 0, &nPort), ZQ_LYNSOR_E_CALLORDER);

    ASSERT_EQ(Connect(), 0u);
    EXPECT_EQ(ZQ_GIGE_SetAcquisitionInfo(handle, &one), 0u);
    EXPECT_EQ(ZQ_GIGE_GetStreamChannelDestinationPort(handle, 0, &nPort), 0u);
    EXPECT_NE(nPort, 0);
}
