/*
 * Upgrades the firmware of a simulated reader through the library's C functions and compares the
 * statuses they return with what the reader received. A test first scripts faults or progress
 * values on the reader's upgrade port, then starts the upload and polls until it ends, because a
 * start returns before the transfer is over. The handle stays taken by a completed upgrade until
 * it is closed, so a test that wants to open or upgrade again must close first.
 */
#include "support/Eventually.h"
#include "support/ReaderHandle.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using sim::Fault;

class Firmware : public testing::Test
{
protected:
    uint32_t Start() { return ZQ_LYNSOR_StartUpgradeDevice(handle, path.c_str()); }

    /// The status once the upgrade has failed or is complete.
    uint32_t Outcome()
    {
        // If the wait runs out, the expectation fails but the last polled status is still
        // returned, so the caller's own comparison also reports.
        uint32_t nRet = 0;
        uint32_t nProgress = 0;
        EXPECT_TRUE(Eventually([&] {
            nRet = ZQ_LYNSOR_GetUpgradeProcess(handle, &nProgress);
            return nRet != 0 || nProgress == 100;
        }));
        return nRet;
    }

    // Declaration order matters here: path is written from image into folder, and handle refers to
    // reader.
    const sim::Bytes image = sim::Pattern(40 * 540 + 17);
    const TempFolder folder;
    const std::string path = folder.Write("firmware.bin", std::string(image.begin(), image.end()));
    sim::CReader reader;
    ReaderHandle handle{reader};
};

TEST_F(Firmware, ArrivesExactThroughBusyAnswersAndLostPackets)
{
    // None of these faults is marked Always, and the count of 3 checked below shows that they
    // struck once apiece.
    reader.Upgrade().Inject(Fault::Refuse(sim::status::kUpgradeBusy).On(sim::upgrade::kStart));
    reader.Upgrade().Inject(Fault::DropCommand().On(sim::upgrade::kData).After(3));
    reader.Upgrade().Inject(Fault::DropAnswer().On(sim::upgrade::kData).After(20));
    reader.Upgrade().SetProgress({40, 100});

    ASSERT_EQ(Start(), 0u);
    EXPECT_EQ(reader.Privilege(), 1u);
    // Neither this start nor the open may disturb the running upload, hence the single upload
    // counted below.
    EXPECT_EQ(Start(), ZQ_LYNSOR_E_GEV_BUSY);
    EXPECT_EQ(handle.Open(), ZQ_LYNSOR_E_CALLORDER);

    EXPECT_EQ(Outcome(), 0u);
    EXPECT_TRUE(reader.Upgrade().IsComplete());
    EXPECT_EQ(reader.Upgrade().Firmware(), image);
    EXPECT_EQ(reader.Upgrade().Uploads(), 1u);
    EXPECT_EQ(reader.Upgrade().FaultsStruck(), 3u);

    ASSERT_EQ(ZQ_LYNSOR_CloseDevice(handle), 0u);
    EXPECT_EQ(handle.Open(), 0u);
}

TEST_F(Firmware, ARefusalAndAFailureMarkGiveTheirStatuses)
{
    reader.Upgrade().Inject(Fault::Refuse(sim::status::kUpgradeRefused).On(sim::upgrade::kData).After(5));
    ASSERT_EQ(Start(), 0u);
    EXPECT_EQ(Outcome(), ZQ_LYNSOR_E_UPGRADE_REFUSED);

    // There is no close in between: a failed upgrade lets the same handle start again.
    reader.Upgrade().SetProgress({30, sim::CUpgradePort::kFailureMark});
    ASSERT_EQ(Start(), 0u);
    EXPECT_EQ(Outcome(), ZQ_LYNSOR_E_UPGRADE_FAILED);
}

TEST_F(Firmware, ADeviceThatRestartsNearTheEndHasSucceededAndOpensAgain)
{
    reader.Upgrade().SetProgress({90, sim::CUpgradePort::kSilent});
    ASSERT_EQ(Start(), 0u);
    uint32_t nProgress = 0;
    ASSERT_TRUE(Eventually([&] { return ZQ_LYNSOR_GetUpgradeProcess(handle, &nProgress) == 0 && nProgress == 90; }));

    // Two heartbeats that find the privilege gone are a lost device.
    reader.PowerOff();
    // Cleared while the power is off, so the two register reads awaited below can only come after
    // the restart.
    reader.Control().ClearCommands();
    reader.PowerOn();
    ASSERT_TRUE(Eventually([&] { return reader.Control().Commands(sim::cmd::kReadReg).size() >= 2; }));
    reader.Upgrade().SetProgress({0});

    EXPECT_EQ(Outcome(), 0u);
    EXPECT_EQ(ZQ_LYNSOR_CloseDevice(handle), 0u);
    EXPECT_EQ(handle.Open(), 0u);
}

TEST_F(Firmware, ADestroyReturnsAndFreesTheDeviceWhileItStaysBusy)
{
    // Refusing without end keeps the upload from finishing, so the destroy has to interrupt it.
    reader.Upgrade().Inject(Fault::Refuse(sim::status::kUpgradeBusy).On(sim::upgrade::kData).Always());
    ASSERT_EQ(Start(), 0u);
    ASSERT_TRUE(Eventually([&] { return reader.Upgrade().FaultsStruck() > 0; }));

    EXPECT_EQ(handle.Destroy(), 0u);
    EXPECT_EQ(reader.Privilege(), 0u);
}

TEST_F(Firmware, ACloseEndsAnUploadAndTheHandleUpgradesAgain)
{
    reader.Upgrade().Inject(Fault::Refuse(sim::status::kUpgradeBusy).On(sim::upgrade::kData).Always());
    ASSERT_EQ(Start(), 0u);
    ASSERT_TRUE(Eventually([&] { return reader.Upgrade().FaultsStruck() > 0; }));
    ASSERT_EQ(ZQ_LYNSOR_CloseDevice(handle), 0u);
    EXPECT_EQ(reader.Privilege(), 0u);
    reader.Upgrade().ClearFaults();

    // The upload that the close cut short was number 1, so the complete ones count as 2 and 3.
    for (const unsigned nUploads : {2, 3})
    {
        ASSERT_EQ(Start(), 0u);
        EXPECT_EQ(Outcome(), 0u);
        EXPECT_EQ(reader.Upgrade().Uploads(), nUploads);
        EXPECT_EQ(reader.Upgrade().Firmware(), image);
        EXPECT_EQ(Start(), ZQ_LYNSOR_E_GEV_BUSY);
        ASSERT_EQ(ZQ_LYNSOR_CloseDevice(handle), 0u);
    }
}

TEST_F(Firmware, AStartThatCannotWorkLeavesTheDeviceAlone)
{
    for (const std::string& bad : {folder / "absent.bin", folder.Write("empty.bin", "")})
    {
        EXPECT_EQ(ZQ_LYNSOR_StartUpgradeDevice(handle, bad.c_str()), ZQ_LYNSOR_E_LOCAL_FILE) << bad;
        EXPECT_EQ(reader.Privilege(), 0u);
    }

    ASSERT_EQ(handle.Open(), 0u);
    EXPECT_EQ(Start(), ZQ_LYNSOR_E_CALLORDER);
    // The log is empty for the two bad files and the open handle alike.
    EXPECT_TRUE(reader.Upgrade().Commands().empty());
}

}  // namespace
