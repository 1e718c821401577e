/*
 * Tests the file channel, which moves blocks of device memory over a connection of its own. The
 * fixture connects the handle and then starts the channel. The tests inject faults into the
 * simulated reader's file port, then check the status, the bytes on both sides and the number of
 * connections, which tells whether the stream was kept or replaced.
 */
#include "support/ConnectedReader.h"
#include "support/Eventually.h"

#include <future>

using namespace sim;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kAddress = 0x4000000;

class FileChannel : public ConnectedReader
{
protected:
    void SetUp() override
    {
        // A failed assertion in the base only leaves the base's SetUp. Without this wrapper the
        // channel would be started on a handle that is not connected.
        ASSERT_NO_FATAL_FAILURE(ConnectedReader::SetUp());
        ASSERT_EQ(ZQ_GIGE_FileAccessStart(handle, reader.Address(), kFilePort), 0u);
    }

    uint32_t Write(const Bytes& data) { return ZQ_GIGE_FileAccessWriteMem(handle, data.data(), kAddress, data.size()); }
    uint32_t Read(Bytes& data) { return ZQ_GIGE_FileAccessReadMem(handle, data.data(), kAddress, data.size()); }

    // Looks into the reader's memory as well as at the bytes read back, so that two errors that
    // undo each other do not pass.
    void ExpectRoundTrip(const Bytes& data)
    {
        Bytes back(data.size());
        EXPECT_EQ(Write(data), 0u);
        EXPECT_TRUE(reader.Memory().Load(kAddress, data.size()) == data);
        EXPECT_EQ(Read(back), 0u);
        EXPECT_TRUE(back == data);
    }

    CFilePort& port = reader.FilePort();
};

/// Changes the payload's length, and the header with it.
Fault Resized(int nChange)
{
    // The length field at offset 4 excludes the 12 bytes of header. An answer of 112 bytes changed
    // by -4 has 108 and declares 96, so it is still well framed.
    return Fault::Rewrite([nChange](Bytes& answer) {
        answer.resize(answer.size() + nChange, 0x42);
        answer = CPacket(answer).Be32(4, answer.size() - 12).Take();
    });
}

}  // namespace

TEST_F(FileChannel, DataMovesExactInBlocks)
{
    // At the default block size of 0x100000 this makes two full blocks and a rest of 0x80003
    // bytes.
    ExpectRoundTrip(Pattern(0x280003));
    std::vector<std::tuple<uint16_t, uint32_t, uint32_t>> reads;
    for (const Command& command : port.Commands(cmd::kReadMem))
        reads.emplace_back(command.nId, command.nAddress - kAddress, command.nValue);
    // The ids run on from the commands of the write, so the reads do not start at 1.
    EXPECT_EQ(reads, (decltype(reads){{5, 0, 0x100000}, {6, 0x100000, 0x100000}, {7, 0x200000, 0x80003}}));
}

TEST_F(FileChannel, ABlockThatLooksLikeAHeaderIsLeftAlone)
{
    // Read as a header, these 12 bytes would declare a length of 4 and the id 0xABCD.
    const Bytes lookalike = {0x42, 0x01, 0, 0x86, 0, 0, 0, 4, 0, 0, 0xAB, 0xCD};
    ExpectRoundTrip(lookalike);
    // Shows that the write left the caller's own buffer unchanged.
    EXPECT_EQ(lookalike.back(), 0xCD);
}

TEST_F(FileChannel, OddAnswersKeepTheStreamInStep)
{
    struct Case
    {
        const char* pName;
        Fault fault;
        uint32_t nRead, nWrite;
    };
    // The numbers are the statuses of the read and the write that meet the fault. A read whose
    // answer is too long or too short must still succeed with all its data, while a write reports
    // an error.
    const Case cases[] = {
        {"stale ids", Fault::StaleId(3), 0, 0},
        {"repeated", Fault::Repeat(2), 0, 0},
        {"pending again and again", Fault::Pending(0ms, 1ms, 20), 0, 0},
        {"surplus bytes", Resized(100'000), 0, ZQ_LYNSOR_E_GEV_WRITE_PROTECT},
        {"short", Resized(-4), 0, ZQ_LYNSOR_E_GEV_WRITE_PROTECT},
        {"refused", Fault::Refuse(status::kInvalidAddress), ZQ_LYNSOR_E_GEV_INVALID_ADDRESS,
         ZQ_LYNSOR_E_GEV_INVALID_ADDRESS},
        {"no data", Fault::Rewrite([](Bytes& answer) {
             // A header that declares 4 bytes, and those 4 are zero: an answer that carries no
             // data.
             answer = CPacket(Copy(Slice(answer, 0, 12))).Be32(4, 4).Be32(12, 0).Take();
         }),
         ZQ_LYNSOR_E_GEV_BUSY, ZQ_LYNSOR_E_GEV_WRITE_PROTECT},
    };
    uint64_t nSeed = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pName);
        // A new seed for each case, so that data left by the case before cannot pass for this
        // one's.
        const Bytes data = Pattern(50'000, ++nSeed);
        port.Inject(c.fault);
        EXPECT_EQ(Write(data), c.nWrite);
        // Shows that no leftover bytes reach the next answers. It also stores the data that the
        // read below expects, since the write above may have failed.
        ExpectRoundTrip(data);

        Bytes back(data.size());
        port.Inject(c.fault);
        EXPECT_EQ(Read(back), c.nRead);
        EXPECT_TRUE(c.nRead != 0 || back == data);
    }
    ExpectRoundTrip(Pattern(100));
    // Still the first connection: none of these faults may cost a new one.
    EXPECT_EQ(port.Connections(), 1u);
}

TEST_F(FileChannel, BytesThatFitNoRequestCostTheReadThatMeetsThemANewConnectionOnly)
{
    // Well framed, with 8 bytes declared and 8 added, but its id is 1000 away from the one it
    // answers.
    const auto answerToNoRequest = [](Bytes& answer) {
        answer = CPacket(Copy(Slice(answer, 0, 12)))
                     .Be32(4, 8)
                     .Be16(10, static_cast<uint16_t>(Be16(answer, 10) + 1000))
                     .Take();
        answer.resize(answer.size() + 8);
    };
    const struct
    {
        const char* pName;
        Fault::Edit stray;
    } kinds[] = {
        {"a length beyond any block", [](Bytes& bytes) { bytes.assign(4096, 0xEE); }},
        {"id 0", [](Bytes& bytes) { bytes.assign(64, 0); }},
        {"an id never used", answerToNoRequest},
    };
    // Behind an answer they wait before the next request goes out; in front of one they come behind the request.
    const struct
    {
        const char* pName;
        std::function<Fault(Fault::Edit)> place;
    } places[] = {
        {"behind",
         [](Fault::Edit stray) {
             return Fault::Rewrite([stray](Bytes& answer) {
                 Bytes bytes = answer;
                 stray(bytes);
                 answer.insert(answer.end(), bytes.begin(), bytes.end());
             });
         }},
        {"in front", Fault::Decoy},
    };
    // Serves as the expected count and as the seed. It starts with the connection from SetUp and
    // rises by one in each of the six rounds, to 7.
    unsigned nConnections = 1;
    for (const auto& [pPlace, place] : places)
    {
        for (const auto& [pName, stray] : kinds)
        {
            SCOPED_TRACE(std::string(pPlace) + ": " + pName);
            const Bytes data = Pattern(1000, ++nConnections);
            Bytes back(data.size());
            // Limited to reads, so that the write before it does not use up the fault.
            port.Inject(place(stray).On(cmd::kReadMem));
            EXPECT_EQ(Write(data), 0u);
            EXPECT_EQ(Read(back), 0u);
            EXPECT_TRUE(back == data);

            // A second read and a round trip must get by with the replacement, or the count below
            // would be too high.
            Bytes again(data.size());
            EXPECT_EQ(Read(again), 0u);
            EXPECT_TRUE(again == data);
            ExpectRoundTrip(Pattern(100, nConnections));
            EXPECT_EQ(port.Connections(), nConnections);
        }
    }
}

TEST_F(FileChannel, ABrokenConnectionIsReplacedAndNeverCarriesHalfARequest)
{
    // The simulator answers no heartbeat while it stores a block, which takes seconds under the thread sanitizer.
    const Bytes oneMinute = CPacket().Be32(0, 60'000).Take();
    ASSERT_EQ(ZQ_GIGE_WriteReg(handle, oneMinute.data(), reg::kHeartbeatTimeout, 4), 0u);

    // The larger block is still being sent when the connection breaks; the smaller waits for its answer.
    ASSERT_EQ(ZQ_GIGE_SetFileAccessBlockSize(handle, 0xF00000), 0u);
    for (const size_t nSize : {0xF00000, 100})
    {
        const Bytes data = Pattern(nSize, nSize);
        port.Inject(Fault::Hangup());
        const uint32_t nRet = Write(data);
        // The connection may break before or after the block is stored, so both outcomes are
        // right, but success must mean that the data is there.
        EXPECT_TRUE(nRet == 0 ? reader.Memory().Load(kAddress, nSize) == data : nRet == ZQ_LYNSOR_E_NET_EXCHANGE);
        ExpectRoundTrip(Pattern(1000));
    }
    // The first connection and one more for each of the two hangups.
    EXPECT_EQ(port.Connections(), 3u);
    // Each transfer fits one block, so every command must be a read or a write at kAddress. The
    // rest of a broken request, sent on a new connection, would show up as some other command.
    EXPECT_EQ(port.Commands().size(),
              port.Commands(cmd::kReadMem, kAddress).size() + port.Commands(cmd::kWriteMem, kAddress).size());
}

TEST_F(FileChannel, TheLossOfTheDeviceEndsATransfer)
{
    // Keeps the read waiting far longer than the test needs to cut the link.
    port.Inject(Fault::Pending(60s, 60s));
    Bytes data(1000);
    auto transfer = std::async(std::launch::async, [&] { return Read(data); });
    // Only once the fault has struck is the request known to have arrived; cutting the link
    // earlier would test something else.
    ASSERT_TRUE(Eventually([&] { return port.FaultsStruck() == 1; }));
    reader.CutLink();
    EXPECT_EQ(transfer.get(), ZQ_LYNSOR_E_NET_EXCHANGE);
    EXPECT_EQ(Write(data), ZQ_LYNSOR_E_NET_EXCHANGE);

    // The same handle must serve again after a disconnect, with the channel started anew once it
    // is connected.
    ZQ_GIGE_DisConnectDevice(handle);
    reader.RestoreLink();
    reader.Restart();
    ASSERT_EQ(Connect(), 0u);
    ASSERT_EQ(ZQ_GIGE_FileAccessStart(handle, reader.Address(), kFilePort), 0u);
    ExpectRoundTrip(Pattern(1000));
}

TEST_F(FileChannel, BadArgumentsAndAClosedChannelAreRefused)
{
    // The largest block accepted is 0xF00000, so the sizes just outside both ends of the range are
    // tried.
    EXPECT_EQ(ZQ_GIGE_SetFileAccessBlockSize(handle, 0), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_SetFileAccessBlockSize(handle, 0xF00001), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_FileAccessStart(handle, reader.Address(), 0), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_FileAccessReadMem(handle, nullptr, kAddress, 4), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_FileAccessStop(handle), 0u);
    EXPECT_EQ(Write(Pattern(4)), ZQ_LYNSOR_E_PARAMETER);
}
