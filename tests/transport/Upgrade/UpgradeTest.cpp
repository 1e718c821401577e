#include "support/ConnectedReader.h"
#include "support/Eventually.h"
#include "support/TempFolder.h"

using namespace sim;
using namespace std::chrono_literals;

namespace {

class Upgrade : public ConnectedReader
{
protected:
    using State = std::pair<uint32_t, uint32_t>;  // Status and progress.

    uint32_t Start(size_t nSize)
    {
        firmware = Pattern(nSize);
        const std::string path = folder.Write("firmware.bin", std::string(firmware.begin(), firmware.end()));
        return ZQ_GIGE_LocalUpgrade(handle, path.c_str());
    }

    State Now()
    {
        State state;
        state.first = ZQ_GIGE_GetUpgradeProcess(handle, &state.second);
        return state;
    }

    State Outcome()
    {
        State state;
        EXPECT_TRUE(Eventually([&] { return (state = Now()).first != 0 || state.second == 100; }));
        return state;
    }

    static constexpr State kDone{0, 100};
    CUpgradePort& port = reader.Upgrade();
    TempFolder folder;
    Bytes firmware;
};

}  // namespace

TEST_F(Upgrade, FirmwareArrivesExactThroughBusyAnswersAndLostPackets)
{
    port.Inject(Fault::Refuse(status::kUpgradeBusy).On(upgrade::kData).After(3));
    port.Inject(Fault::DropCommand().On(upgrade::kData).After(20));
    port.Inject(Fault::DropAnswer().On(upgrade::kData).After(40));
    port.Inject(Fault::Repeat(12).On(upgrade::kData).After(60));
    port.SetProgress({40, 40, 100});
    EXPECT_EQ(Now(), State(0, 0));

    ASSERT_EQ(Start(100 * 540 + 7), 0u);
    EXPECT_EQ(Start(100 * 540 + 7), ZQ_LYNSOR_E_GEV_BUSY);
    EXPECT_TRUE(Eventually([&] { return Now() == State(0, 40); }));
    EXPECT_EQ(Outcome(), kDone);
    EXPECT_TRUE(port.IsComplete() && port.Firmware() == firmware);
    EXPECT_LT(port.Commands(upgrade::kData).size(), 110u) << "repeated answers must not cause resends";
    EXPECT_EQ(port.Uploads(), 1u);
}

TEST_F(Upgrade, ARefusalGivesItsStatusAndAllowsAnotherTry)
{
    const std::pair<uint16_t, uint32_t> cases[] = {{status::kUpgradeRefused, ZQ_LYNSOR_E_UPGRADE_REFUSED},
                                                   {status::kUpgradeUnready, ZQ_LYNSOR_E_GEV_BUSY},
                                                   {9, ZQ_LYNSOR_E_UNKNOWN}};
    for (const auto& [nRefusal, nStatus] : cases)
    {
        port.Inject(Fault::Refuse(nRefusal).On(upgrade::kData).After(1));
        ASSERT_EQ(Start(1080), 0u);
        EXPECT_EQ(Outcome(), State(nStatus, 0));
    }
    ASSERT_EQ(Start(1080), 0u);
    EXPECT_EQ(Outcome(), kDone);
    EXPECT_EQ(port.Firmware(), firmware);
}

TEST_F(Upgrade, WrongAnswersUseUpThePacketsTries)
{
    constexpr size_t kMagicAt = 0, kSequenceNumberAt = 6;
    for (const size_t nOffset : {kMagicAt, kSequenceNumberAt})
    {
        port.ClearCommands();
        port.Inject(Fault::Rewrite([nOffset](Bytes& answer) { ++answer[nOffset]; }).On(upgrade::kStart).Times(10));
        ASSERT_EQ(Start(100), 0u);
        EXPECT_EQ(Outcome(), State(ZQ_LYNSOR_E_GEV_BUSY, 0));
        EXPECT_EQ(port.Commands().size(), 10u);
    }
}

TEST_F(Upgrade, TheLastReportsDecideTheOutcome)
{
    const std::pair<std::vector<int>, State> cases[] = {
        {{CUpgradePort::kFailureMark}, {ZQ_LYNSOR_E_UPGRADE_FAILED, 111}},
        {{80, 0}, {ZQ_LYNSOR_E_UPGRADE_FAILED, 80}},
        {{81, 0}, kDone},
    };
    for (const auto& [reports, outcome] : cases)
    {
        port.SetProgress(reports);
        ASSERT_EQ(Start(100), 0u);
        EXPECT_EQ(Outcome(), outcome);
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
    }
}

TEST_F(Upgrade, AFailureReportedDuringTheUploadStands)
{
    port.SetProgress({CUpgradePort::kFailureMark}, true);
    port.Inject(Fault::Delay(20ms).On(upgrade::kData).Always());
    ASSERT_EQ(Start(20 * 540), 0u);
    ASSERT_TRUE(Eventually([&] { return port.IsComplete(); }));
    EXPECT_FALSE(Eventually([&] { return Now().first == 0; }, 200ms));
    EXPECT_EQ(Outcome(), State(ZQ_LYNSOR_E_UPGRADE_FAILED, 111));
}

TEST_F(Upgrade, SuccessIsNotReportedBeforeTheFileHasArrived)
{
    port.SetProgress({100}, true);
    port.Inject(Fault::Delay(20ms).On(upgrade::kData).Always());
    ASSERT_EQ(Start(20 * 540), 0u);
    EXPECT_EQ(Outcome(), kDone);
    EXPECT_TRUE(port.IsComplete());
}

TEST_F(Upgrade, UnansweredAndLateQueriesDoNotHoldTheUploadUp)
{
    port.Inject(Fault::Delay(700ms).On(upgrade::kQuery));
    port.SetProgress({0, CUpgradePort::kSilent}, true);
    ASSERT_EQ(Start(2000 * 540), 0u);
    ASSERT_TRUE(Eventually([&] { return port.IsComplete(); }));
    port.SetProgress({100});
    EXPECT_EQ(Outcome(), kDone);
    EXPECT_TRUE(port.Firmware() == firmware);
}

TEST_F(Upgrade, ADestroyReturnsWhileTheDeviceStaysBusy)
{
    port.Inject(Fault::Refuse(status::kUpgradeBusy).On(upgrade::kData).Always());
    ASSERT_EQ(Start(1080), 0u);
    ASSERT_TRUE(Eventually([&] { return port.FaultsStruck() > 0; }));
    EXPECT_EQ(ZQ_GIGE_DestroyHandle(handle), 0u);
}

TEST_F(Upgrade, ADisconnectEndsTheUpgradeAndLeavesItsOutcome)
{
    port.Inject(Fault::Refuse(status::kUpgradeBusy).On(upgrade::kData).Always());
    ASSERT_EQ(Start(1080), 0u);
    ASSERT_TRUE(Eventually([&] { return port.FaultsStruck() > 0; }));
    ASSERT_EQ(ZQ_GIGE_DisConnectDevice(handle), 0u);
    EXPECT_EQ(Now(), State(ZQ_LYNSOR_E_UPGRADE_FAILED, 0));
    port.ClearFaults();

    for (const auto& [nReport, outcome] : {std::pair(40u, State(ZQ_LYNSOR_E_UPGRADE_FAILED, 40)), {90u, kDone}})
    {
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
        port.SetProgress({static_cast<int>(nReport)});
        ASSERT_EQ(Start(100), 0u);
        ASSERT_TRUE(Eventually([&, nReport = nReport] { return Now().second == nReport; }));
        ASSERT_EQ(ZQ_GIGE_DisConnectDevice(handle), 0u);
        EXPECT_EQ(Now(), outcome);
    }
}

TEST_F(Upgrade, ABadFileIsRefusedAtOnce)
{
    EXPECT_EQ(Start(0), ZQ_LYNSOR_E_LOCAL_FILE);
    EXPECT_EQ(ZQ_GIGE_LocalUpgrade(handle, (folder / "missing").c_str()), ZQ_LYNSOR_E_LOCAL_FILE);
    EXPECT_EQ(ZQ_GIGE_LocalUpgrade(handle, folder.Path().c_str()), ZQ_LYNSOR_E_LOCAL_FILE);
    EXPECT_EQ(ZQ_GIGE_LocalUpgrade(handle, ""), ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(ZQ_GIGE_LocalUpgrade(handle, nullptr), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_TRUE(port.Commands().empty());
}
