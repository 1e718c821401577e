// Stopping and closing a reader that has fallen silent, before its loss is declared.
#include "control/Api/Belt.h"
#include "control/Api/Stopwatch.h"

namespace {

using namespace sim;
using namespace std::chrono_literals;

/// The record of the settings that every open starts ends with this read.
bool HasRecordedTheSettings(CReader& reader)
{
    return !reader.Control().Commands(cmd::kReadReg, reader.AddressOf("UserSetDefault")).empty();
}

struct SilentStop
{
    uint32_t nDeviceType;
    Seconds limit;  // For the stop and the close together: one command time-out, and slack.
};

class StoppingASilentReader : public testing::TestWithParam<SilentStop>
{};

TEST_P(StoppingASilentReader, WaitsOneTimeOutReportsItAndLetsTheHandleOpenAgain)
{
    CReader reader({.identity = {.nDeviceType = GetParam().nDeviceType}});
    ReaderHandle handle(reader);
    ASSERT_OK(handle.Grab());
    ASSERT_TRUE(Eventually([&] { return HasRecordedTheSettings(reader); }));

    reader.CutLink();
    std::this_thread::sleep_for(50ms);  // As a reader that fell silent just before the stop.
    uint32_t nStopped = ZQ_LYNSOR_E_UNKNOWN;
    uint32_t nClosed = ZQ_LYNSOR_E_UNKNOWN;
    const Seconds stop = TimeOf([&] { nStopped = ZQ_LYNSOR_StopGrabbing(handle); });
    const Seconds close = TimeOf([&] { nClosed = ZQ_LYNSOR_CloseDevice(handle); });
    EXPECT_EQ(nStopped, ZQ_LYNSOR_E_NET_EXCHANGE);
    EXPECT_OK(nClosed);
    EXPECT_LT(stop + close, GetParam().limit) << "stop " << stop.count() << " s, close " << close.count() << " s";

    reader.RestoreLink();
    ASSERT_OK(handle.Grab());
    ASSERT_TRUE(SendParcel(reader, 0, 1));
    EXPECT_TRUE(IsNumberedParcel(handle.Poll()));
}

INSTANTIATE_TEST_SUITE_P(Types, StoppingASilentReader,
                         testing::Values(SilentStop{kOrdinaryType, 3.5s}, SilentStop{kSlowType, 13s}));

/// The commands that reached the reader since the fault, but for the heartbeat's.
std::vector<Command> CommandsOf(CReader& reader)
{
    return reader.Control().Commands([](const Command& command) {
        return !(command.nCode == cmd::kReadReg && command.nAddress == reg::kPrivilege);
    });
}

TEST(SilentReader, GetsTheFirstTeardownCommandWithItsRetriesAndNoneAfterIt)
{
    CReader reader({.nHeartbeatTimeoutMs = 20000});  // No loss is declared during the test.
    ReaderHandle handle(reader);
    ASSERT_OK(handle.Grab());
    ASSERT_TRUE(Eventually([&] { return HasRecordedTheSettings(reader); }));
    reader.Control().ClearCommands();
    reader.Inject(Fault::DropCommand().Always());

    ZQ_LYNSOR_INT_VALUE_EX width{};
    EXPECT_EQ(ZQ_LYNSOR_GetIntValue(handle, "Width", &width), ZQ_LYNSOR_E_NET_EXCHANGE);
    const std::vector<Command> ordinary = CommandsOf(reader);
    ASSERT_FALSE(ordinary.empty());
    EXPECT_EQ(ordinary.size(), 4u) << "An ordinary read keeps its three retries.";
    reader.Control().ClearCommands();

    // The retries go out within the one time-out of the stop's first command.
    EXPECT_EQ(ZQ_LYNSOR_StopGrabbing(handle), ZQ_LYNSOR_E_NET_EXCHANGE);
    EXPECT_OK(ZQ_LYNSOR_CloseDevice(handle));
    const std::vector<Command> teardown = CommandsOf(reader);
    ASSERT_EQ(teardown.size(), 4u) << "Only the first command of the stop goes out, with its three retries.";
    for (const Command& command : teardown)
    {
        EXPECT_EQ(command.nCode, cmd::kWriteReg);
        EXPECT_EQ(command.nAddress, reader.AddressOf("AcquisitionStop"));
        EXPECT_EQ(command.nId, teardown[0].nId);
    }
    EXPECT_TRUE(reader.Control().Commands(cmd::kWriteReg, reg::kPrivilege).empty());

    reader.Control().ClearFaults();
    EXPECT_OK(handle.Open());
}

class ClosingASilentReader : public testing::TestWithParam<SilentStop>
{};

TEST_P(ClosingASilentReader, DoesNotWaitForTheRestOfTheSettingsRecord)
{
    // The loss would end the record's reads, but comes late.
    CReader reader({.nHeartbeatTimeoutMs = 30000, .identity = {.nDeviceType = GetParam().nDeviceType}});
    ReaderHandle handle(reader);
    // The record of the settings is still reading when the open has returned and the reader falls silent.
    for (const char* pLast : {"UserSetCurrent", "UserSetSelector", "UserSetDefault"})
        reader.Inject(Fault::Delay(300ms).On(cmd::kReadReg).At(reader.AddressOf(pLast)));
    ASSERT_OK(handle.Open());
    reader.CutLink();

    // The read under way ends with the try that it is waiting for, which is the close's one time-out. The rest of the
    // record, or the read's retries, would take four time-outs a read.
    uint32_t nClosed = ZQ_LYNSOR_E_UNKNOWN;
    const Seconds close = TimeOf([&] { nClosed = ZQ_LYNSOR_CloseDevice(handle); });
    EXPECT_OK(nClosed);
    EXPECT_LT(close, GetParam().limit) << close.count() << " s";

    reader.RestoreLink();
    EXPECT_OK(handle.Open());
}

INSTANTIATE_TEST_SUITE_P(Types, ClosingASilentReader,
                         testing::Values(SilentStop{kOrdinaryType, 3.5s}, SilentStop{kSlowType, 13s}));

}  // namespace
