/*
 * Sends files to a simulated reader and back over two roads, the standard features and a TCP
 * channel, and checks the device's copy, the returned status and the progress. The fixture opens
 * the handle, and its Write and Read wrap one buffer in the record type that both calls share.
 * Faults are armed before a transfer, so that answers are lost, the link is cut or stray bytes
 * arrive in the middle of it. Tests on FileAccessByRoad run once for each road.
 */
#include "support/ReaderHandle.h"

#include <gtest/gtest.h>

namespace {

using sim::Bytes;
using sim::Fault;

constexpr size_t kMiB = 1 << 20;
// Two full blocks of 1 MiB and a short third one of 512 KiB and 3 bytes, so the end is not aligned
// either.
constexpr size_t kLargeSize = 5 * kMiB / 2 + 3;

enum class Road
{
    Standard,
    Tcp,
};

class FileAccess : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(handle.Open(), 0u); }

    // Takes the contents by value, because the record wants a pointer to writable bytes.
    uint32_t Write(Road road, Bytes contents, const char* pName = "Job")
    {
        ZQ_LYNSOR_FILE_ACCESS file = Record(road, contents, pName);
        // The amount to send; on a read the same field comes back holding the file's size.
        file.nDataLen = file.nBufferSize;
        return ZQ_LYNSOR_FileAccessWrite(handle, &file);
    }

    /// Leaves the file's size in nFileSize, and a buffer of exactly nCapacity bytes in readBack.
    uint32_t Read(Road road, size_t nCapacity, const char* pName = "Job")
    {
        readBack = Bytes(nCapacity);
        ZQ_LYNSOR_FILE_ACCESS file = Record(road, readBack, pName);
        const uint32_t nRet = ZQ_LYNSOR_FileAccessRead(handle, &file);
        nFileSize = file.nDataLen;
        return nRet;
    }

    static ZQ_LYNSOR_FILE_ACCESS Record(Road road, Bytes& buffer, const char* pName)
    {
        return {reinterpret_cast<char*>(buffer.data()), static_cast<uint32_t>(buffer.size()), 0, pName,
                road == Road::Tcp};
    }

    // The call returns the status of the last transfer, so after a failure the caller has to pass
    // that status as the expected one.
    ZQ_LYNSOR_FILE_ACCESS_PROGRESS Progress(uint32_t nExpectedStatus = 0)
    {
        ZQ_LYNSOR_FILE_ACCESS_PROGRESS progress{};
        EXPECT_EQ(ZQ_LYNSOR_GetFileAccessProgress(handle, &progress), nExpectedStatus);
        return progress;
    }

    // Declared before handle, which is built from it and has to be destroyed first.
    sim::CReader reader;
    ReaderHandle handle{reader};
    Bytes readBack;
    uint32_t nFileSize = 0;
};

class FileAccessByRoad : public FileAccess, public testing::WithParamInterface<Road>
{
protected:
    /// Three blocks of the road, the last one short.
    static size_t Size() { return GetParam() == Road::Tcp ? kLargeSize : 2500; }

    /// Lets the first block of a file pass.
    void InjectAtSecondBlock(const Fault& fault)
    {
        // The two roads carry their blocks through different ports of the reader, so the fault has
        // to be armed on the right one.
        if (GetParam() == Road::Tcp)
            reader.FilePort().Inject(fault.At(sim::reg::kScFileWindow).After(1));
        else
            reader.Inject(fault.At(sim::reg::kFileBuffer).After(1));
    }
};

INSTANTIATE_TEST_SUITE_P(Both, FileAccessByRoad, testing::Values(Road::Standard, Road::Tcp),
                         [](const auto& road) { return road.param == Road::Tcp ? "Tcp" : "Standard"; });

TEST_F(FileAccess, ALargeFileGoesOutAndBackOverTcpWhileItsProgressRises)
{
    // The device's thread asks for the progress before each block, while the transfer waits for it.
    std::mutex mutex;
    std::vector<uint64_t> seen;
    const auto watch = [&] {
        const ZQ_LYNSOR_FILE_ACCESS_PROGRESS progress = Progress();
        EXPECT_EQ(progress.nTotal, kLargeSize);
        const std::lock_guard lock(mutex);
        seen.push_back(progress.nCompleted);
    };
    reader.FilePort().Inject(Fault::Call(watch).At(sim::reg::kScFileWindow).Always());

    const Bytes contents = sim::Pattern(kLargeSize);
    ASSERT_EQ(Write(Road::Tcp, contents), 0u);
    EXPECT_TRUE(reader.Files().Get("Job") == contents);
    EXPECT_EQ(Progress().nCompleted, kLargeSize);

    ASSERT_EQ(Read(Road::Tcp, kLargeSize), 0u);
    EXPECT_TRUE(readBack == contents);
    EXPECT_EQ(Progress().nCompleted, kLargeSize);

    const std::lock_guard lock(mutex);
    // Noted before each block, so a transfer gives 0, 1 and 2 MiB; the short last block is only
    // seen by the Progress calls after it. The read starts again at 0.
    EXPECT_EQ(seen, (std::vector<uint64_t>{0, kMiB, 2 * kMiB, 0, kMiB, 2 * kMiB}));
}

TEST_P(FileAccessByRoad, FilesOfAwkwardSizesGoOutAndBackExact)
{
    const Bytes likeAHeader = sim::CPacket(sim::Pattern(12)).Be16(0, 0x4201).Take();
    // The four patterns have lengths that are not multiples of 4, such as 2113 = 4 * 528 + 1. The
    // last file is data that begins like a packet and must not be taken for one.
    for (const Bytes& contents :
         {sim::Pattern(2113), sim::Pattern(1057), sim::Pattern(538), sim::Pattern(3), likeAHeader})
    {
        SCOPED_TRACE(contents.size());
        ASSERT_EQ(Write(GetParam(), contents), 0u);
        EXPECT_EQ(reader.Files().Get("Job"), contents);

        ASSERT_EQ(Read(GetParam(), contents.size()), 0u);
        EXPECT_EQ(nFileSize, contents.size());
        EXPECT_EQ(readBack, contents);
        EXPECT_FALSE(reader.Files().IsOpen());
    }
}

TEST_F(FileAccess, TheStandardFeaturesAnnounceTheLengthAndSurviveLostAnswers)
{
    ASSERT_EQ(ZQ_LYNSOR_GIGE_SetGvcpTimeout(handle, 200), 0u);
    // After(1) strikes the second memory write, and After(2) below the third execute. If a repeat
    // stored a block twice or lost one, the comparison of the contents would fail.
    reader.Inject(Fault::DropAnswer().On(sim::cmd::kWriteMem).After(1));
    reader.Inject(Fault::DropAnswer().On(sim::cmd::kWriteReg).At(sim::reg::kFileExecute).After(2));

    const Bytes contents = sim::Pattern(5000);
    ASSERT_EQ(Write(Road::Standard, contents, "UserSet2"), 0u);
    EXPECT_EQ(reader.Files().Get("UserSet2"), contents);
    EXPECT_EQ(reader.Integer("FileAccessWholeLength_Reg"), 5000u);
    // Without both faults having struck, the test would prove nothing about lost answers.
    EXPECT_EQ(reader.Control().FaultsStruck(), 2u);
}

TEST_P(FileAccessByRoad, AReadIntoTooSmallABufferTellsTheSize)
{
    reader.Files().Put("Job", sim::Pattern(100));
    EXPECT_EQ(Read(GetParam(), 99), ZQ_LYNSOR_E_BUFSMALL);
    EXPECT_EQ(nFileSize, 100u);
    EXPECT_FALSE(reader.Files().IsOpen());
}

TEST_P(FileAccessByRoad, AWriteLongerThanItsBufferIsRefusedBeforeAnyTraffic)
{
    const Bytes contents = sim::Pattern(100);
    reader.Files().Put("Job", contents);
    // Drops what was logged so far, so that the sum below counts the refused write alone.
    reader.Control().ClearCommands();
    reader.FilePort().ClearCommands();

    Bytes buffer(50);
    ZQ_LYNSOR_FILE_ACCESS file = Record(GetParam(), buffer, "Job");
    file.nDataLen = 51;
    EXPECT_EQ(ZQ_LYNSOR_FileAccessWrite(handle, &file), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(Progress(ZQ_LYNSOR_E_PARAMETER).nCompleted, 0u);
    EXPECT_EQ(reader.Files().Get("Job"), contents);
    EXPECT_EQ(reader.Integer("FileAccessWholeLength_Reg"), 0u);
    EXPECT_EQ(reader.Control().Commands(sim::cmd::kWriteReg).size() +
                  reader.Control().Commands(sim::cmd::kWriteMem).size() + reader.FilePort().Commands().size(),
              0u);
}

TEST_F(FileAccess, StrayBytesOnTheTcpChannelCostTheNextReadANewConnectionOnly)
{
    const Bytes contents = sim::Pattern(5000);
    reader.Files().Put("Job", contents);
    reader.FilePort().Inject(sim::StrayBytes(4096).At(sim::reg::kScFileWindow));
    ASSERT_EQ(Read(Road::Tcp, contents.size()), 0u);
    EXPECT_EQ(readBack, contents);

    // The bytes fit no request: the next read goes on a new connection, rather than waiting for a length of 0xEEEEEEEE.
    readBack.clear();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Read(Road::Tcp, contents.size()), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
    EXPECT_EQ(readBack, contents);
    EXPECT_EQ(reader.FilePort().Connections(), 2u);
}

TEST_P(FileAccessByRoad, WhatTheDeviceDidNotDoIsNoSuccess)
{
    EXPECT_NE(Write(GetParam(), sim::Pattern(10), "NoSuchFile"), 0u);
    EXPECT_NE(Read(GetParam(), 10, "License"), 0u);

    // One byte short of the file, so the write can fail as late as its last block.
    reader.Files().SetCapacity(Size() - 1);
    const uint32_t nRet = Write(GetParam(), sim::Pattern(Size()));
    EXPECT_NE(nRet, 0u);
    EXPECT_LT(Progress(nRet).nCompleted, Size());
    EXPECT_FALSE(reader.Files().IsOpen());

    // Fits the capacity, and checks that the failed write does not block the next one.
    EXPECT_EQ(Write(GetParam(), sim::Pattern(10)), 0u);
}

TEST_P(FileAccessByRoad, LosingTheDeviceInMidTransferGivesAStatusAndAReopenRecovers)
{
    const Bytes contents = sim::Pattern(Size());
    reader.Files().Put("Job", contents);
    for (const bool bWriting : {false, true})
    {
        SCOPED_TRACE(bWriting ? "write" : "read");
        ASSERT_EQ(ZQ_LYNSOR_SetIntValue(handle, "GevHeartbeatTimeout", 1000), 0u);
        InjectAtSecondBlock(Fault::Call([&] { reader.CutLink(); }));

        EXPECT_EQ(bWriting ? Write(GetParam(), contents) : Read(GetParam(), Size()), ZQ_LYNSOR_E_NET_EXCHANGE);
        EXPECT_LT(Progress(ZQ_LYNSOR_E_NET_EXCHANGE).nCompleted, Size());
        // Closing has to succeed even though the device cannot be reached.
        EXPECT_EQ(ZQ_LYNSOR_CloseDevice(handle), 0u);

        reader.Restart();
        // Set on the reader itself, since the link is still cut.
        reader.SetInteger("GevHeartbeatTimeout", 3000);
        reader.RestoreLink();
        ASSERT_EQ(handle.Open(), 0u);
    }
    ASSERT_EQ(Write(GetParam(), contents), 0u);
    EXPECT_TRUE(reader.Files().Get("Job") == contents);
}

TEST_F(FileAccess, TheProgressMayBeAskedForWhileTheHandleClosesAndOpens)
{
    // A failed ASSERT_TRUE leaves just this thread's function. The jthread asks for a stop and
    // joins at the end of the test body, before the fixture's handle is destroyed.
    const std::jthread watcher([&](std::stop_token stop) {
        for (ZQ_LYNSOR_FILE_ACCESS_PROGRESS progress; !stop.stop_requested(); std::this_thread::yield())
        {
            const uint32_t nRet = ZQ_LYNSOR_GetFileAccessProgress(handle, &progress);
            ASSERT_TRUE(nRet == 0 || nRet == ZQ_LYNSOR_E_CALLORDER) << std::hex << nRet;
        }
    });
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(Write(Road::Tcp, sim::Pattern(100)), 0u);
        ASSERT_EQ(ZQ_LYNSOR_CloseDevice(handle), 0u);
        // Between close and open the handle refuses transfers with the same status that the
        // watcher accepts as its one failure.
        EXPECT_EQ(Write(Road::Tcp, sim::Pattern(100)), ZQ_LYNSOR_E_CALLORDER);
        ASSERT_EQ(handle.Open(), 0u);
    }
}

}  // namespace
