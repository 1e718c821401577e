/*
 * Checks the register and memory commands of the transport library against a simulated reader. The
 * tests share one pattern: script faults into the reader, make calls through the connected handle,
 * then compare the return codes with what the reader logged or holds in memory. Injected faults,
 * the command log and the handle's timeout and retry settings last through a test, so the order of
 * injecting, clearing and calling matters. SetUp gives each test a fresh reader and connection.
 */
#include "support/Eventually.h"
#include "support/TransportHandle.h"

#include <gmock/gmock.h>

using namespace sim;
using namespace std::chrono_literals;
using testing::Each;
using testing::ElementsAre;
using testing::Field;

namespace {

class Commands : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(handle.Connect(reader), 0u); }

    // The long heartbeat timeout keeps background reads of the privilege register rare beside the
    // commands under test. Being declared before the handle, the reader is also destroyed after
    // it.
    CReader reader{{.nHeartbeatTimeoutMs = 60000}};
    TransportHandle handle;
    uint32_t nValue = 0;
};

TEST_F(Commands, RegistersAreWrittenBigEndianAndReadInHostOrder)
{
    std::array<uint8_t, 5> bytes{0x11, 0x22, 0x33, 0x44, 0x55};
    // A short write fills the register from its most significant byte and pads with zeros: 11 22
    // becomes 0x11220000.
    ASSERT_EQ(ZQ_GIGE_WriteReg(handle, bytes.data(), reg::kScratch, 2), 0u);
    EXPECT_EQ(reader.Memory().Register(reg::kScratch), 0x11220000u);

    reader.Memory().SetRegister(reg::kScratch, 0xA1A2A3A4);
    // A short read delivers the least significant bytes first, so three bytes of 0xA1A2A3A4 are A4
    // A3 A2. The last two bytes of the buffer must stay as they were.
    ASSERT_EQ(ZQ_GIGE_ReadReg(handle, bytes.data(), reg::kScratch, 3), 0u);
    EXPECT_THAT(bytes, ElementsAre(0xA4, 0xA3, 0xA2, 0x44, 0x55));

    EXPECT_EQ(ZQ_GIGE_ReadReg(handle, bytes.data(), reg::kScratch, 5), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_WriteReg(handle, bytes.data(), reg::kScratch, 5), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_ReadMem(handle, nullptr, reg::kScratch, 4), ZQ_LYNSOR_E_PARAMETER);
}

TEST_F(Commands, MemoryIsExactThroughDropsStaleIdsAndPendingAcknowledges)
{
    ASSERT_EQ(ZQ_GIGE_SetGvcpTimeout(handle, 100), 0u);
    ASSERT_EQ(ZQ_GIGE_SetRetryGvcpTimes(handle, 20), 0u);
    for (const uint16_t nCode : {cmd::kWriteMem, cmd::kReadMem})
    {
        // The answer takes 250 ms, longer than the 100 ms timeout, so the transfer has to honour
        // the announced 2000 ms.
        reader.Inject(Fault::Pending(2000ms, 250ms).On(nCode).After(5));
        reader.Inject(Fault::DropAnswer().On(nCode).Every(60));
        reader.Inject(Fault::DropCommand().On(nCode).After(20));
        reader.Inject(Fault::StaleId(5).On(nCode).Every(31));
        reader.Inject(Fault::Repeat().On(nCode).Every(7));
    }

    // The size is 102401 bytes: far too much for one command, and one byte over a multiple of
    // four, so the tail is tested too.
    const Bytes written = Pattern(100 * 1024 + 1);
    ASSERT_EQ(ZQ_GIGE_WriteMem(handle, written.data(), reg::kScratch, written.size()), 0u);
    EXPECT_EQ(reader.Memory().Load(reg::kScratch, written.size()), written);

    Bytes read(written.size());
    ASSERT_EQ(ZQ_GIGE_ReadMem(handle, read.data(), reg::kScratch, read.size()), 0u);
    EXPECT_EQ(read, written);
    // Guards the test itself: if the fault filters matched nothing, the transfers would pass
    // without proving anything.
    EXPECT_GT(reader.Control().FaultsStruck(), 60u);
}

TEST_F(Commands, RequestIdsWrapWithoutZero)
{
    // The reader ignores id 0, so a command that carried it would fail.
    for (int i = 0; i < 0x10000; ++i)
        ASSERT_EQ(handle.Read(reg::kScratch, nValue), 0u);

    // 65536 reads in a row contain 65535 steps from one id to the next, as many as there are
    // nonzero ids. The step from 0xFFFF to 1 is therefore among them wherever the counting began.
    const auto commands = reader.Control().Commands();
    const auto wraps = [](const Command& a, const Command& b) { return a.nId == 0xFFFF && b.nId == 1; };
    EXPECT_NE(std::ranges::adjacent_find(commands, wraps), commands.end());
}

TEST_F(Commands, AnUnansweredCommandIsRepeatedUnderItsIdExceptForThePrivilege)
{
    ASSERT_EQ(ZQ_GIGE_SetGvcpTimeout(handle, 100), 0u);
    ASSERT_EQ(ZQ_GIGE_SetRetryGvcpTimes(handle, 2), 0u);
    reader.Control().ClearCommands();
    reader.Inject(Fault::DropCommand().On(cmd::kWriteReg).Always());

    EXPECT_EQ(handle.Write(reg::kScratch, 1), ZQ_LYNSOR_E_NET_EXCHANGE);
    EXPECT_EQ(handle.Write(reg::kPrivilege, 1), ZQ_LYNSOR_E_NET_EXCHANGE);
    // Both failed writes must leave the connection usable.
    ASSERT_EQ(handle.Read(reg::kScratch, nValue), 0u);

    const auto tries = reader.Control().Commands(cmd::kWriteReg, reg::kScratch);
    // Two retries make three tries in all. The privilege write gets a single try whatever the
    // retry setting is.
    ASSERT_EQ(tries.size(), 3u);
    EXPECT_THAT(tries, Each(Field(&Command::nId, tries[0].nId)));
    EXPECT_EQ(reader.Control().Commands(cmd::kWriteReg, reg::kPrivilege).size(), 1u);
}

TEST_F(Commands, APendingAcknowledgeExtendsTheWaitByWhatItAnnounces)
{
    ASSERT_EQ(ZQ_GIGE_SetGvcpTimeout(handle, 200), 0u);
    // Without retries a resend cannot rescue a read whose wait was too short.
    ASSERT_EQ(ZQ_GIGE_SetRetryGvcpTimes(handle, 0), 0u);

    // The 400 ms delay exceeds the 200 ms timeout but fits the announced 900 ms. In the next case
    // 1500 ms exceeds both the timeout and the announced 100 ms, so the read fails.
    reader.Inject(Fault::Pending(900ms, 400ms, 3).At(reg::kScratch));
    EXPECT_EQ(handle.Read(reg::kScratch, nValue), 0u);
    reader.Inject(Fault::Pending(100ms, 1500ms).At(reg::kScratch));
    EXPECT_EQ(handle.Read(reg::kScratch, nValue), ZQ_LYNSOR_E_NET_EXCHANGE);

    // The time is the low half of the word; the high one is reserved.
    ASSERT_TRUE(Eventually([&] { return handle.Read(reg::kScratch, nValue) == 0; }));
    // The low half, 0x0064, is 100 ms, so the read gives up before the answer at 1500 ms. Taking
    // the whole word would mean a wait of weeks, and the read would succeed.
    reader.Inject(Fault::Pending(std::chrono::milliseconds(0xFFFF0064), 1500ms).At(reg::kScratch));
    EXPECT_EQ(handle.Read(reg::kScratch, nValue), ZQ_LYNSOR_E_NET_EXCHANGE);
}

TEST_F(Commands, AnAnswerOfAnotherKindIsReadPastButARefusalOfAnyKindCounts)
{
    const auto otherKind = [](uint16_t nStatus) {
        return Fault::Decoy([=](Bytes& answer) {
            // Answers carry the command code plus one. The decoy takes the code for a memory read,
            // or for a register read if the real answer is a memory read, so it never matches.
            const uint16_t nOther = Be16(answer, 2) == cmd::kReadMem + 1 ? cmd::kReadReg + 1 : cmd::kReadMem + 1;
            answer = CPacket(std::move(answer)).Be16(0, nStatus).Be16(2, nOther).Take();
            // Spoils the payload, so that a client taking the decoy for the real answer fails the
            // value checks at the end.
            answer.back() ^= 0xFF;
        });
    };
    const Bytes written = Pattern(600);
    Bytes read(written.size());
    // The order matters: each write supplies what the read after it must return. Memory starts at
    // kScratch + 4 to leave the register with its 640.
    const std::pair<uint16_t, std::function<uint32_t()>> commands[] = {
        {cmd::kWriteReg, [&] { return handle.Write(reg::kScratch, 640); }},
        {cmd::kReadReg, [&] { return handle.Read(reg::kScratch, nValue); }},
        {cmd::kWriteMem, [&] { return ZQ_GIGE_WriteMem(handle, written.data(), reg::kScratch + 4, written.size()); }},
        {cmd::kReadMem, [&] { return ZQ_GIGE_ReadMem(handle, read.data(), reg::kScratch + 4, read.size()); }},
    };
    for (const auto& [nCode, call] : commands)
    {
        reader.Inject(otherKind(status::kSuccess).On(nCode).Always());
        EXPECT_EQ(call(), 0u) << nCode;
        reader.Control().ClearFaults();
        reader.Inject(otherKind(status::kAccessDenied).On(nCode));
        EXPECT_EQ(call(), ZQ_LYNSOR_E_GEV_ACCESS_DENIED) << nCode;
    }
    EXPECT_EQ(nValue, 640u);
    EXPECT_EQ(read, written);
}

TEST_F(Commands, RefusalsBecomeStatuses)
{
    // Several codes share a result, such as 0x8009 and 0x80FF. In the 0x86xx group 0x8601 and
    // 0x8613 keep their low byte, while their outer neighbours 0x8600 and 0x8614 fall back to the
    // result of 0x8002.
    const std::pair<uint16_t, uint32_t> cases[] = {
        {0x8001, 0x82000200}, {0x8002, 0x82000004}, {0x8003, 0x82000201}, {0x8004, 0x82000202}, {0x8006, 0x82000203},
        {0x8007, 0x82000204}, {0x8009, 0x8200020F}, {0x8088, 0x82000208}, {0x8089, 0x82000211}, {0x80FE, 0x8200020E},
        {0x80FF, 0x8200020F}, {0x8600, 0x82000004}, {0x8601, 0x82000601}, {0x8613, 0x82000613}, {0x8614, 0x82000004},
    };
    for (const auto& [nStatus, nExpected] : cases)
    {
        // One refusal for each of the four calls. A refusal must end its call at once, since a
        // retry would use up the refusal meant for a later one.
        reader.Inject(Fault::Refuse(nStatus).At(reg::kScratch).Times(4));
        EXPECT_THAT((std::array{handle.Read(reg::kScratch, nValue), handle.Write(reg::kScratch, 1),
                                ZQ_GIGE_ReadMem(handle, &nValue, reg::kScratch, 4),
                                ZQ_GIGE_WriteMem(handle, &nValue, reg::kScratch, 4)}),
                    Each(nExpected))
            << std::hex << nStatus;
    }
}

TEST_F(Commands, AShortAnswerYieldsNoData)
{
    reader.Memory().Store(reg::kScratch, Pattern(16));
    Bytes buffer(16);
    const auto readReg = [&] { return ZQ_GIGE_ReadReg(handle, buffer.data(), reg::kScratch, 4); };
    const auto readMem = [&] { return ZQ_GIGE_ReadMem(handle, buffer.data(), reg::kScratch, 16); };
    const auto writeMem = [&] { return ZQ_GIGE_WriteMem(handle, buffer.data(), reg::kScratch, 16); };
    const auto setByte = [](size_t nAt, uint8_t nByte) { return Fault::Rewrite([=](Bytes& a) { a[nAt] = nByte; }); };

    // The lengths sit one byte below a full answer: 12 for a register, 28 for 16 bytes of memory.
    // Byte 5 understates the payload length, and byte 11 reports 12 of 16 bytes written. Reads
    // come first because the write cases send the zeroed buffer, after which leaked data would go
    // unnoticed.
    const std::tuple<Fault, std::function<uint32_t()>, uint32_t> cases[] = {
        {Fault::Truncate(11), readReg, ZQ_LYNSOR_E_BAD_PACKET},
        {Fault::Truncate(27), readMem, ZQ_LYNSOR_E_BAD_PACKET},
        {setByte(5, 4), readMem, ZQ_LYNSOR_E_BAD_PACKET},
        {setByte(5, 3), readMem, ZQ_LYNSOR_E_BAD_PACKET},
        {Fault::Truncate(11), writeMem, ZQ_LYNSOR_E_BAD_PACKET},
        {setByte(11, 12), writeMem, ZQ_LYNSOR_E_GEV_WRITE_PROTECT},
    };
    for (const auto& [fault, call, nExpected] : cases)
    {
        reader.Inject(fault.At(reg::kScratch));
        EXPECT_EQ(call(), nExpected) << reader.Control().FaultsStruck();
        EXPECT_THAT(buffer, Each(0));
    }
}

TEST_F(Commands, SettingsKeepToTheirLimits)
{
    // A refused value must leave the old one in force, here the defaults of 500 ms and 3 retries.
    EXPECT_EQ(ZQ_GIGE_SetGvcpTimeout(handle, 10001), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_GetGvcpTimeout(handle, &nValue), 0u);
    EXPECT_EQ(nValue, 500u);
    EXPECT_EQ(ZQ_GIGE_SetRetryGvcpTimes(handle, 101), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_GetRetryGvcpTimes(handle, &nValue), 0u);
    EXPECT_EQ(nValue, 3u);
    EXPECT_EQ(ZQ_GIGE_GetGvcpTimeout(handle, nullptr), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_SetEnumDevTimeout(0), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_SetEnumDevTimeout(UINT32_MAX), ZQ_LYNSOR_E_PARAMETER);

    // 0 is no time-out of zero: the wait then follows the heartbeat's.
    ASSERT_EQ(ZQ_GIGE_SetGvcpTimeout(handle, 0), 0u);
    ASSERT_EQ(ZQ_GIGE_SetRetryGvcpTimes(handle, 0), 0u);
    reader.Inject(Fault::Delay(50ms).At(reg::kScratch));
    EXPECT_EQ(handle.Read(reg::kScratch, nValue), 0u);
}

}  // namespace
