// What no export reaches, tested on the manager itself.

#include "Manager/GigEVisionManager.h"

#include "Manager/RawStream.h"
#include "simulator/StreamChannel.h"
#include "support/TransportHandle.h"

#include <future>
#include <gtest/gtest.h>

namespace {

using Manager = CGigEVisionManager;

// Connects a manager to a simulated reader for each test. The gate and the reader are declared
// before the objects that refer to them and so outlive them.
class RawManager : public testing::Test
{
protected:
    void SetUp() override
    {
        ZQ_GIGE_DEVICE_IP_INFO ipInfo = IpInfoOf(reader);
        ASSERT_EQ(manager.Init(false, "test"), 0u);
        ASSERT_EQ(manager.GiGEVision_ConnectDevice(ZQ_GIGE_CONNECT_NORMAL, &ipInfo, ZQ_GIGE_ACCESS_EXCLUSIVE, nullptr),
                  0u);
    }

    const ZQ_GIGE_START_PARAM param{.nPayloadSize = 1000, .nRawRunMode = 1};
    sim::CReader reader;
    sim::CStreamChannel stream{reader};
    CHandleGate gate;
    Manager manager{gate};
};

TEST_F(RawManager, GrowthIsAnnouncedToItsCallback)
{
    using Report = std::promise<ZQ_GIGE_STREAM_INTER_EVENT_INFO>;
    // A promise accepts one value only, so the test relies on a single report. It is a local that
    // the callback writes to, which is why the acquisition is stopped before it goes out of scope.
    Report report;
    const ZQ_GIGE_INTER_EVENT_REGISTRATION registration{
        GVSP_INTER_EVENT::kBufferTooSmall,
        [](ZQ_GIGE_STREAM_INTER_EVENT_INFO* pInfo, void* pUser, uint32_t, uint32_t) {
            static_cast<Report*>(pUser)->set_value(*pInfo);
        },
        &report};
    ASSERT_EQ(manager.RegisterInterEventCallBack(&registration, 1), 0u);
    ASSERT_EQ(manager.GiGEVision_StartAcquisition(&param), 0u);

    ASSERT_TRUE(stream.Send(sim::ImageBlock(1, 100, sim::Pattern(5000))));
    // Waits until the callback has run.
    const auto info = report.get_future().get();
    // The buffer had the payload size of 1000 plus 2048 bytes, while the block needs 5000.
    EXPECT_EQ(std::tie(info.nType, info.nBufferSize, info.nNeededSize), std::tuple(2, 1000 + 2048, 5000));
    ASSERT_EQ(manager.GiGEVision_StopAcquisition(), 0u);
}

TEST_F(RawManager, StreamGoesToTheHostAGroupOrAnotherReceiver)
{
    SKIP_WITHOUT_PRIVATE_NETWORK();
    const uint32_t nHost = reader.HostAddress();
    constexpr uint32_t kGroup = sim::Ip(239, 1, 2, 3);
    constexpr uint32_t kElsewhere = Manager::kTransmitElsewhere;
    // The steps build on each other. A refused setting leaves the previous destination in force,
    // so the three refusals keep port 20001, and the last step names no address or port and
    // returns to the host on port 20003. The fifth step names the host itself as another receiver:
    // the device gets the same destination, but the manager takes no frame.
    const struct
    {
        uint32_t nType;
        sim::Endpoint given;
        uint32_t nStatus;
        sim::Endpoint destination;
        bool bReceived;
    } steps[] = {
        {Manager::kTransmitHostPort, {0, 20001}, 0, {nHost, 20001}, true},
        {Manager::kTransmitHostPort | kElsewhere, {0, 20002}, ZQ_LYNSOR_E_SUPPORT, {nHost, 20001}, true},
        {Manager::kTransmitMulticast | kElsewhere, {nHost, 20002}, ZQ_LYNSOR_E_PARAMETER, {nHost, 20001}, true},
        {2, {}, ZQ_LYNSOR_E_SUPPORT, {nHost, 20001}, true},
        {Manager::kTransmitUnicast | kElsewhere, {nHost, 20001}, 0, {nHost, 20001}, false},
        {Manager::kTransmitMulticast, {kGroup, 20003}, 0, {kGroup, 20003}, true},
        {Manager::kTransmitUnicast, {}, 0, {nHost, 20003}, true},
    };
    for (const auto& [nType, given, nStatus, destination, bReceived] : steps)
    {
        SCOPED_TRACE(nType);
        EXPECT_EQ(manager.SetTransmissionType(nType, given.nAddress, given.nPort), nStatus);
        ASSERT_EQ(manager.GiGEVision_StartAcquisition(&param), 0u);
        // Read after the start, when the reader's registers must show the destination in force,
        // even if this step's setting was refused.
        EXPECT_EQ(reader.Memory().Register(sim::reg::kStreamAddress), destination.nAddress);
        EXPECT_EQ(reader.Memory().Register(sim::reg::kStreamPort), destination.nPort);

        ASSERT_TRUE(stream.Send(sim::ImageBlock(1, 100, sim::Pattern(1000))));
        uint8_t image[1000];
        ZQ_GIGE_FRAME_OUT_INFO info{};
        // An expected frame may take up to 20 seconds on a slow machine. Where none may come, 20
        // ms are enough, and success would be the failure.
        EXPECT_EQ(manager.GetOneFrameTimeout(image, sizeof image, &info, 0, bReceived ? 20'000 : 20) == 0, bReceived);
        ASSERT_EQ(manager.GiGEVision_StopAcquisition(), 0u);
    }
}

}  // namespace
