// Stopping and closing a reader whose answers are lost now and then, as on a busy line.
#include "control/Api/Belt.h"
#include "control/Api/Stopwatch.h"
#include "simulator/StreamChannel.h"

namespace {

using namespace sim;
using namespace std::chrono_literals;

constexpr uint32_t kRawWidth = 320;

bool IsHeartBeatRead(const Command& command)
{
    return command.nCode == cmd::kReadReg && command.nAddress == reg::kPrivilege;
}

std::string Describe(const Command& command)
{
    char text[64];
    std::snprintf(text, sizeof text, "command 0x%04x at 0x%x, value 0x%x", command.nCode, command.nAddress,
                  command.nValue);
    return text;
}

struct Line
{
    bool bRaw;
    uint32_t nDeviceType;
    Seconds limit;  ///< For a stop and a close together.
};

std::string NameOf(const testing::TestParamInfo<Line>& info)
{
    return std::string(info.param.bRaw ? "RawStream" : "ResultChannel") +
           (info.param.nDeviceType == kSlowType ? "Slow" : "");
}

const Line kResultChannel{false, kOrdinaryType, 3s};
const Line kRawStream{true, kOrdinaryType, 3s};
const Line kSlowResultChannel{false, kSlowType, 13s};
const Line kSlowRawStream{true, kSlowType, 13s};

/// A reader whose results come over the result channel, or in its raw stream.
class Belt : public testing::TestWithParam<Line>
{
protected:
    Belt()
    {
        if (GetParam().bRaw)
            reader.SetInteger("RawModeEnable", 1);
    }

    /// The record of the settings that every open starts ends with this read.
    bool HasRecordedTheSettings()
    {
        return !reader.Control().Commands(cmd::kReadReg, reader.AddressOf("UserSetDefault")).empty();
    }

    /// Opens and starts, and waits for the record of the settings, which would otherwise read during the stop.
    void Grab()
    {
        reader.Control().ClearCommands();
        ASSERT_OK(handle.Grab());
        ASSERT_TRUE(Eventually([&] { return HasRecordedTheSettings(); }));
    }

    bool DeliversAResult(uint32_t nFrame)
    {
        const Result result = NumberedParcel(0, nFrame);
        if (GetParam().bRaw)
        {
            const Bytes image = CPacket(Pattern(kRawWidth * 200, nFrame)).Put(0, EncodeRawMessage(result)).Take();
            if (!stream.Send(ImageBlock(nFrame, kRawWidth, image)))
                return false;
        }
        else if (!reader.Results(0).Send(result))
        {
            return false;
        }
        const PolledFrame frame = handle.Poll();
        return frame.nStatus == ZQ_LYNSOR_OK && frame.info.nFrameNum == nFrame && frame.Code() == result.codes[0].text;
    }

    /// What a stop and a close of a healthy reader send, but for the heartbeat's reads.
    std::vector<Command> TeardownCommands()
    {
        Grab();
        reader.Control().ClearCommands();
        EXPECT_OK(ZQ_LYNSOR_StopGrabbing(handle));
        EXPECT_OK(ZQ_LYNSOR_CloseDevice(handle));
        return reader.Control().Commands([](const Command& command) { return !IsHeartBeatRead(command); });
    }

    CReader reader{{.identity = {.nDeviceType = GetParam().nDeviceType}}};
    CStreamChannel stream{reader};
    ReaderHandle handle{reader};
};

/// The fault strikes the command of this place in the list, and not the earlier ones of its kind.
Fault LoseTheFirstAnswerOf(const std::vector<Command>& commands, size_t nIndex)
{
    const Command& lost = commands[nIndex];
    const auto nEarlier = std::count_if(commands.begin(), commands.begin() + nIndex, [&](const Command& command) {
        return command.nCode == lost.nCode && command.nAddress == lost.nAddress;
    });
    return Fault::DropAnswer().On(lost.nCode).At(lost.nAddress).After(static_cast<unsigned>(nEarlier));
}

using LosingOneAnswer = Belt;

TEST_P(LosingOneAnswer, OfAnyTeardownCommandCostsNeitherTheStopNorTheCloseNorTheReader)
{
    const std::vector<Command> teardown = TeardownCommands();
    ASSERT_GE(teardown.size(), 3u) << "The stop, the stream's destination and the privilege at least.";

    for (size_t i = 0; i < teardown.size(); ++i)
    {
        SCOPED_TRACE(Describe(teardown[i]));
        Grab();
        ASSERT_TRUE(DeliversAResult(static_cast<uint32_t>(i + 1)));
        reader.Control().ClearCommands();
        const unsigned nStruck = reader.Control().FaultsStruck();
        reader.Inject(LoseTheFirstAnswerOf(teardown, i));

        uint32_t nStopped = ZQ_LYNSOR_E_UNKNOWN;
        const Seconds stop = TimeOf([&] { nStopped = ZQ_LYNSOR_StopGrabbing(handle); });
        const auto stopped = std::chrono::steady_clock::now();
        EXPECT_OK(nStopped);
        EXPECT_FALSE(reader.IsAcquiring());
        if (GetParam().bRaw)
        {
            EXPECT_EQ(reader.Memory().Register(reg::kStreamPort), 0u);
        }
        EXPECT_TRUE(Eventually(
            [&] {
                return !reader.Control()
                            .Commands([&](const Command& command) {
                                return IsHeartBeatRead(command) && command.time > stopped + 1s;
                            })
                            .empty();
            },
            5s))
            << "The heartbeat reads on after the stop.";

        uint32_t nClosed = ZQ_LYNSOR_E_UNKNOWN;
        const Seconds close = TimeOf([&] { nClosed = ZQ_LYNSOR_CloseDevice(handle); });
        EXPECT_OK(nClosed);
        EXPECT_EQ(reader.Privilege(), 0u) << "Released, not left to expire.";
        EXPECT_EQ(reader.Control().FaultsStruck(), nStruck + 1);
        EXPECT_LT(stop + close, GetParam().limit) << "stop " << stop.count() << " s, close " << close.count() << " s";
        reader.Control().ClearFaults();
    }

    Grab();
    EXPECT_TRUE(DeliversAResult(static_cast<uint32_t>(teardown.size() + 1)));
}

INSTANTIATE_TEST_SUITE_P(, LosingOneAnswer,
                         testing::Values(kResultChannel, kRawStream, kSlowResultChannel, kSlowRawStream), NameOf);

TEST(LosingOneAnswerOfACommandUnderWay, CostsTheCloseNothing)
{
    CReader reader;
    ReaderHandle handle(reader);
    std::atomic<bool> bAsked = false;
    Fault lost = Fault::DropAnswer().On(cmd::kReadReg).At(reader.AddressOf("UserSetCurrent"));
    lost.effect.call = [&] { bAsked = true; };
    reader.Inject(lost);
    ASSERT_OK(handle.Open());
    ASSERT_TRUE(Eventually([&] { return bAsked.load(); }));

    // The record of the settings waits for the lost answer as the close begins.
    EXPECT_OK(ZQ_LYNSOR_CloseDevice(handle));
    EXPECT_EQ(reader.Privilege(), 0u) << "Released, not left to expire.";
    EXPECT_EQ(reader.Control().Commands(cmd::kReadReg, reader.AddressOf("UserSetDefault")).size(), 1u)
        << "The record read on to its end.";
    EXPECT_OK(handle.Open());
}

using AnsweringLate = Belt;

TEST_P(AnsweringLate, AndLosingAnAnswerStillStopsAndCloses)
{
    Grab();
    // Each answer comes after more than a quarter of the time-out, so a lost one's repeats meet the late answers of
    // those before them.
    reader.Inject(Fault::DropAnswer().On(cmd::kWriteReg).At(reader.AddressOf("AcquisitionStop")));
    reader.Inject(Fault::Delay(200ms).Always());

    EXPECT_OK(ZQ_LYNSOR_StopGrabbing(handle));
    EXPECT_FALSE(reader.IsAcquiring());
    ZQ_LYNSOR_INT_VALUE_EX width{};
    EXPECT_OK(ZQ_LYNSOR_GetIntValue(handle, "Width", &width));
    EXPECT_OK(ZQ_LYNSOR_CloseDevice(handle));
    EXPECT_EQ(reader.Privilege(), 0u);

    reader.Control().ClearFaults();
    Grab();
    EXPECT_TRUE(DeliversAResult(1));
}

INSTANTIATE_TEST_SUITE_P(, AnsweringLate, testing::Values(kResultChannel, kRawStream), NameOf);

using OnALossyLine = Belt;

TEST_P(OnALossyLine, ThirtyCyclesOfOpenReadWriteStartStopAndCloseSucceedInEveryCall)
{
    // The privilege's writes go out once each, so the line spares their answers.
    reader.Inject(Fault::Pass().On(cmd::kWriteReg).At(reg::kPrivilege).Always());
    reader.Inject(Fault::DropAnswer().Randomly(0.05));

    unsigned nLostInTeardowns = 0;
    for (int nCycle = 1; nCycle <= 30; ++nCycle)
    {
        SCOPED_TRACE("cycle " + std::to_string(nCycle));
        ASSERT_OK(handle.Open());
        ZQ_LYNSOR_INT_VALUE_EX width{};
        EXPECT_OK(ZQ_LYNSOR_GetIntValue(handle, "Width", &width));
        EXPECT_OK(ZQ_LYNSOR_SetIntValue(handle, "Brightness", nCycle));
        ASSERT_OK(ZQ_LYNSOR_StartGrabbing(handle));

        const unsigned nStruck = reader.Control().FaultsStruck();
        EXPECT_OK(ZQ_LYNSOR_StopGrabbing(handle));
        EXPECT_OK(ZQ_LYNSOR_CloseDevice(handle));
        nLostInTeardowns += reader.Control().FaultsStruck() - nStruck;
    }
    EXPECT_GT(nLostInTeardowns, 0u) << "The line took no answer from a stop or a close.";
    RecordProperty("LostInTeardowns", static_cast<int>(nLostInTeardowns));
}

INSTANTIATE_TEST_SUITE_P(, OnALossyLine, testing::Values(kResultChannel, kRawStream), NameOf);

}  // namespace
