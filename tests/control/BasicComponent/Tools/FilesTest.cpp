/*
 * Checks file transfers between the host and a device along two routes: the standard file
 * features, driven by an execute command, and the ScFile registers, written as blocks. Each
 * simulated device keeps its file in a string and hooks afterWrite on its port, so a register
 * write by the library triggers the device's side of the transfer. The data passes through a
 * window in port memory at kWindow. The tests cover how a transfer is cut into pieces, the
 * progress and status reported, and what remains after a failure.
 */
#include "LoadedNodes.h"
#include "genapi/FileProtocolAdapter.h"
#include "genapi/NodeMap.h"
#include "support/TempFolder.h"

using namespace xml;
using testing::ElementsAre;

namespace {

constexpr int kWindow = 0x100;

// The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0, but byte 256 is 1792 +
// 1, which is 1 as a byte. A piece stored at the wrong offset is therefore noticed.
Text Pattern(size_t nSize)
{
    Text bytes(nSize, '\0');
    for (size_t i = 0; i < nSize; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

// The result points into buffer and at pName without copying, so both must outlive it. Buffer size
// and data length both start as the size of buffer.
ZQ_LYNSOR_FILE_ACCESS Access(Text& buffer, const char* pName = "Job")
{
    return {buffer.data(), static_cast<uint32_t>(buffer.size()), static_cast<uint32_t>(buffer.size()), pName};
}

/// Completed bytes, total bytes, status.
std::array<uint64_t, 3> Progress(const XmlParse& nodes)
{
    ZQ_LYNSOR_FILE_ACCESS_PROGRESS progress{};
    const uint32_t nRet = nodes.GetFileAccessProgress(&progress);
    return {progress.nCompleted, progress.nTotal, nRet};
}

/// One file behind the standard file features.
struct ProtocolDevice : LoadedNodes
{
    // clang-format off
    enum Register { kSelector = 0, kOperation = 4, kExecute = 8, kMode = 12, kOffset = 16, kLength = 20, kStatus = 24, kResult = 28, kSize = 32 };
    // The order follows the entries of FileOperationSelector, whose value is cast to this type.
    // kNone matches no operation, so a device with that as failing does not fail.
    enum Operation { kOpen, kClose, kRead, kWrite, kNone };
    // clang-format on

    static Text Body(int nWindow)
    {
        return Feature("Enumeration", "FileSelector", kSelector, Entries({"Job"})) +
               Feature("Enumeration", "FileOperationSelector", kOperation,
                       Entries({"Open", "Close", "Read", "Write"})) +
               Feature("Command", "FileOperationExecute", kExecute, Tag("CommandValue", 1)) +
               Feature("Enumeration", "FileOpenMode", kMode, Entries({"Read", "Write"})) +
               Word("FileAccessOffset", kOffset) + Word("FileAccessLength", kLength) +
               Feature("Enumeration", "FileOperationStatus", kStatus, Entries({"Success", "Failure"})) +
               Word("FileOperationResult", kResult) + Word("FileSize", kSize) +
               Node("Register", "FileAccessBuffer", At(kWindow, nWindow));
    }

    explicit ProtocolDevice(int nWindow = 2048) : LoadedNodes(Body(nWindow))
    {
        // The hook runs after the bytes are in memory, so Execute finds the operation, offset and
        // length that were written before the command. It captures this, so the device must stay
        // where it was built.
        port.afterWrite = [this](int64_t nAddress, int64_t) {
            if (nAddress == kExecute)
                Execute(static_cast<Operation>(port.Word(kOperation)));
        };
    }

    // Carries out the operation even when it is the failing one and merely reports failure, so a
    // file whose write "failed" is still there for a later read. Opening in mode 1, Write, empties
    // the file first.
    void Execute(Operation operation)
    {
        const uint32_t nLength = port.Word(kLength);
        if (operation == kOpen && port.Word(kMode) == 1)
            file.clear();
        if (operation == kRead)
            port.Poke(kWindow, file.substr(port.Word(kOffset), nLength));
        // replace throws if the offset lies beyond the end of the file, so pieces have to arrive
        // in order and without gaps.
        if (operation == kWrite)
            file.replace(port.Word(kOffset), nLength, port.Peek(kWindow, nLength));
        if (operation == kRead || operation == kWrite)
            pieces.push_back(nLength);
        nCloses += operation == kClose;
        // Clearing the register is what tells the waiting side that the command is done.
        port.SetWord(kExecute, 0);
        port.SetWord(kStatus, operation == failing);
        // nShortBy makes the device claim fewer bytes than were asked for while its status still
        // says success.
        port.SetWord(kResult, nLength - nShortBy);
        port.SetWord(kSize, static_cast<uint32_t>(file.size()));
    }

    Text file;
    std::vector<uint32_t> pieces;
    int nCloses = 0;
    Operation failing = kNone;
    uint32_t nShortBy = 0;
};

TEST(ProtocolFiles, GoOutAndBackInPiecesThatNeverEndInARegisterAccess)
{
    // A piece holds at most 1056 bytes here, well below the window of 2048. When that would leave
    // a tiny last access, the piece before it is cut by four bytes: 1057 is sent as 1052 and 5,
    // not 1056 and 1, and 538 as 532 and 6. A 3-byte file has nothing to borrow from and goes as
    // it is.
    const std::pair<size_t, std::vector<uint32_t>> cases[] = {{3, {3}},
                                                              {536, {536}},
                                                              {538, {532, 6}},
                                                              {1056, {1056}},
                                                              {1057, {1052, 5}},
                                                              {1594, {1052, 542}},
                                                              {1600, {1056, 544}},
                                                              {2112, {1056, 1056}},
                                                              {2113, {1056, 1052, 5}}};
    ProtocolDevice device;
    for (const auto& [nSize, pieces] : cases)
    {
        SCOPED_TRACE(nSize);
        Text sent = Pattern(nSize);
        Text received(nSize, 'x');
        auto access = Access(sent);
        EXPECT_OK(device.nodes.FileAccessWriteEx(&access));
        // Takes the list and empties it, so the read below is judged by its own pieces.
        EXPECT_EQ(std::exchange(device.pieces, {}), pieces);
        EXPECT_EQ(device.file, sent);

        access = Access(received);
        EXPECT_OK(device.nodes.FileAccessReadEx(&access));
        EXPECT_EQ(std::exchange(device.pieces, {}), pieces);
        EXPECT_EQ(received, sent);
        EXPECT_THAT(Progress(device.nodes), ElementsAre(nSize, nSize, ZQ_LYNSOR_OK));
    }
}

TEST(ProtocolFiles, NothingIncompleteCountsAsSuccess)
{
    using Device = ProtocolDevice;
    // nCloses counts over the write and the read together. A refused open leaves nothing to close,
    // while a failed transfer must still close the file. A failing close spoils a write, but not a
    // read, whose data has already arrived.
    const struct
    {
        const char* pName;
        std::function<void(Device&)> spoil;
        uint32_t nWrite;
        uint32_t nRead;
        int nCloses;
    } cases[] = {
        {"open refused", [](Device& d) { d.failing = Device::kOpen; }, ZQ_LYNSOR_E_PARAMETER, ZQ_LYNSOR_E_PARAMETER, 0},
        {"write fails", [](Device& d) { d.failing = Device::kWrite; }, ZQ_LYNSOR_E_GC_GENERIC, ZQ_LYNSOR_OK, 2},
        {"read fails", [](Device& d) { d.failing = Device::kRead; }, ZQ_LYNSOR_OK, ZQ_LYNSOR_E_GC_GENERIC, 2},
        {"close fails", [](Device& d) { d.failing = Device::kClose; }, ZQ_LYNSOR_E_GC_GENERIC, ZQ_LYNSOR_OK, 2},
        {"short", [](Device& d) { d.nShortBy = 1; }, ZQ_LYNSOR_E_GC_GENERIC, ZQ_LYNSOR_E_GC_GENERIC, 2},
        {"device lost",
         [](Device& d) {
             // Reading the result register throws, as if the connection were gone. No close
             // reaches the device after that.
             d.port.beforeRead = [](int64_t nAddress) {
                 if (nAddress == Device::kResult)
                     throw ZQ_LYNSOR_E_NET_EXCHANGE;
             };
         },
         ZQ_LYNSOR_E_NET_EXCHANGE, ZQ_LYNSOR_E_NET_EXCHANGE, 0},
    };
    for (const auto& [pName, spoil, nWrite, nRead, nCloses] : cases)
    {
        SCOPED_TRACE(pName);
        Device device;
        spoil(device);
        Text bytes = Pattern(100);
        auto access = Access(bytes);
        EXPECT_EQ(device.nodes.FileAccessWriteEx(&access), nWrite);
        EXPECT_EQ(device.nodes.FileAccessReadEx(&access), nRead);
        // The status kept with the progress is that of the latest transfer, here the read.
        EXPECT_EQ(Progress(device.nodes)[2], nRead);
        EXPECT_EQ(device.nCloses, nCloses);
    }
}

TEST(ProtocolFiles, ASmallBufferLearnsTheSize)
{
    ProtocolDevice device;
    device.file = Pattern(100);
    // One byte too small for the file: the call has to fail, give the needed size in nDataLen and
    // still close the file.
    Text buffer(99, 'x');
    auto access = Access(buffer);
    EXPECT_EQ(device.nodes.FileAccessReadEx(&access), ZQ_LYNSOR_E_BUFSMALL);
    EXPECT_EQ(access.nDataLen, 100U);
    EXPECT_EQ(device.nCloses, 1);

    EXPECT_EQ(LoadedNodes("").nodes.FileAccessReadEx(&access), ZQ_LYNSOR_E_GC_GENERIC);
    access.pDevFileName = "Other";
    EXPECT_EQ(device.nodes.FileAccessReadEx(&access), ZQ_LYNSOR_E_PARAMETER);
}

TEST(ProtocolFiles, ALocalFileIsReplacedOnlyByAWholeOne)
{
    // With a window of 400 it is the window that limits the pieces, so 1000 bytes go as 400, 400
    // and 200.
    ProtocolDevice device(400);
    const TempFolder folder;
    EXPECT_EQ(device.nodes.FileAccessWrite(folder.Write("empty", "").c_str(), "Job"), ZQ_LYNSOR_E_LOCAL_FILE);
    EXPECT_OK(device.nodes.FileAccessWrite(folder.Write("out", Pattern(1000)).c_str(), "Job"));
    EXPECT_THAT(device.pieces, ElementsAre(400, 400, 200));

    const Text path = folder.Write("in", "old");
    // The read breaks off after the target file is already known to exist, and its old content has
    // to survive.
    device.failing = ProtocolDevice::kRead;
    EXPECT_EQ(device.nodes.FileAccessRead(path.c_str(), "Job"), ZQ_LYNSOR_E_GC_GENERIC);
    EXPECT_EQ(folder.Read("in"), "old");
    device.failing = ProtocolDevice::kNone;
    EXPECT_OK(device.nodes.FileAccessRead(path.c_str(), "Job"));
    EXPECT_EQ(folder.Read("in"), Pattern(1000));
    EXPECT_EQ(device.nodes.FileAccessRead((folder / "none/in").c_str(), "Job"), ZQ_LYNSOR_E_RESOURCE);
}

TEST(ProtocolFiles, AnOperationThatNeverEndsTimesOut)
{
    using namespace GenApi_3_0;
    const Text text = Description(ProtocolDevice::Body(16));
    // A plain port has no hook that resets the execute register, so the command looks unfinished
    // for good.
    MemoryPort neverClearsTheCommand;
    const auto pNodeMap = CNodeMapFactory(ContentType_Xml, text.data(), text.size()).CreateNodeMap("Device");
    pNodeMap->Connect(&neverClearsTheCommand, "Device");

    FileProtocolAdapter adapter(10);
    ASSERT_TRUE(adapter.attach(*pNodeMap));
    EXPECT_THROW(adapter.openFile("Job", FileProtocolAdapter::OpenMode::Read), TimeoutException);
}

// Addresses and sizes that a test can alter to build a device that does not fit together. The
// defaults put the size inside the operation block, bytes 0 to 11, and the length inside the seek
// block, bytes 16 to 23.
struct ScLayout
{
    int nWindow = 0x60000;
    int nSizeAddress = 8;
    int nLengthAddress = 20;
    int64_t nMaxOffset = UINT32_MAX;
};

/// One file behind the ScFile registers. The operation block is at 0, the seek block at 16.
struct ScDevice : LoadedNodes
{
    static Text Body(const ScLayout& layout)
    {
        return Node("Register", "ScFileOperation", At(0, 12, "FilePort")) +
               Node("Register", "ScFileSeek", At(16, 8, "FilePort")) +
               Feature("Enumeration", "ScFileSelector", 0, Entry("Job", 0x0102)) +
               Feature("Enumeration", "ScFileOperationSelector", 4, Entry("Read", 5) + Entry("Write", 6)) +
               Feature("Integer", "ScFileSize", layout.nSizeAddress) +
               Feature("Integer", "ScFileAccessOffset", 16, Tag("Max", layout.nMaxOffset)) +
               Feature("Integer", "ScFileAccessLength", layout.nLengthAddress) +
               Node("Register", "ScFileAccessBuffer", At(kWindow, layout.nWindow, "FilePort"));
    }

    explicit ScDevice(const ScLayout& layout = {}) : LoadedNodes(Body(layout), kWindow + layout.nWindow)
    {
        // Writing a block acts as the command. In reading mode (5) the operation block makes the
        // device fill in the file size, and the seek block makes it copy the data into the window.
        // In writing mode the operation block creates a zeroed file of the given size, and the
        // data is stored when the window is written, so the seek has to come first.
        port.afterWrite = [this](int64_t nAddress, int64_t nLength) {
            const bool bReading = port.Word(4) == 5;
            if (nAddress == 0 && bReading)
                port.SetWord(8, static_cast<uint32_t>(file.size()));
            else if (nAddress == 0)
                file.assign(port.Word(8), '\0');
            else if (nAddress == 16 && bReading)
                port.Poke(kWindow, file.substr(port.Word(16), port.Word(20)));
            else if (nAddress == kWindow)
                file.replace(port.Word(16), port.Word(20), port.Peek(kWindow, nLength));
            // Asks for the progress from inside the running transfer, at every port write; the set
            // folds equal answers.
            completed.insert(Progress(nodes)[0]);
        };
    }

    Text file;
    std::set<uint64_t> completed;
};

TEST(ScFiles, GoOutAndBackWithRisingProgress)
{
    ScDevice device;
    for (const size_t nSize : {0x280003, 0x100000, 12, 12})
    {
        // Starting the pattern at the number of writes so far gives the two 12-byte rounds
        // different content, so a file left over from the round before cannot pass for the new
        // one.
        Text sent = Pattern(nSize + device.port.nWrites).substr(device.port.nWrites);
        auto access = Access(sent);
        EXPECT_OK(device.nodes.FileAccessWriteExTcp(&access));
        // Compares inside EXPECT_TRUE so that a mismatch does not print megabytes.
        EXPECT_TRUE(device.file == sent);
        EXPECT_EQ(device.port.Word(0), 0x0102U);

        // The extra byte must stay 'x': a read may fill no more than the size of the file.
        Text received(nSize + 1, 'x');
        access = Access(received);
        EXPECT_OK(device.nodes.FileAccessReadExTcp(&access));
        EXPECT_TRUE(received == sent + "x");
        EXPECT_THAT(Progress(device.nodes), ElementsAre(nSize, nSize, ZQ_LYNSOR_OK));
    }
    // Progress moves in steps of 0x100000 although a window holds just 0x60000. The final 0x280003
    // is missing since no port write follows it.
    EXPECT_THAT(device.completed, ElementsAre(0, 0x100000, 0x200000));
}

TEST(ScFiles, NoTransferIsCutShortInSilence)
{
    // Pieces of 16 bytes start at 0 and 16; the third would start at 32, above the largest offset
    // of 31. The transfer stops there, with 32 of 100 bytes reported as done.
    ScDevice device({.nWindow = 16, .nMaxOffset = 31});
    Text bytes = Pattern(100);
    auto access = Access(bytes);
    // The buffer is now declared smaller than the data it is said to hold, which is refused before
    // any register is written.
    access.nBufferSize = 99;
    EXPECT_EQ(device.nodes.FileAccessWriteExTcp(&access), ZQ_LYNSOR_E_PARAMETER);
    const auto unknown = Access(bytes, "Other");
    EXPECT_EQ(device.nodes.FileAccessWriteExTcp(&unknown), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(device.port.nWrites, 0);

    device.file = bytes;
    access.nDataLen = 0;
    EXPECT_EQ(device.nodes.FileAccessReadExTcp(&access), ZQ_LYNSOR_E_BUFSMALL);
    EXPECT_EQ(access.nDataLen, 100U);

    access = Access(bytes);
    EXPECT_EQ(device.nodes.FileAccessReadExTcp(&access), ZQ_LYNSOR_E_GC_RANGE);
    EXPECT_EQ(device.nodes.FileAccessWriteExTcp(&access), ZQ_LYNSOR_E_GC_RANGE);
    EXPECT_THAT(Progress(device.nodes), ElementsAre(32, 100, ZQ_LYNSOR_E_GC_RANGE));
}

TEST(ScFiles, ALayoutThatCannotWorkIsRefused)
{
    // A size at 9 would run to byte 12, past the operation block that ends at 11. The two length
    // addresses lie outside the seek block, and a window of 0 bytes can carry no data.
    const std::pair<ScLayout, uint32_t> cases[] = {
        {{.nSizeAddress = 9}, ZQ_LYNSOR_E_PARAMETER},
        {{.nLengthAddress = 12}, ZQ_LYNSOR_E_GC_GENERIC},
        {{.nLengthAddress = 0x7FFFFFF0}, ZQ_LYNSOR_E_GC_GENERIC},
        {{.nWindow = 0}, ZQ_LYNSOR_E_GC_GENERIC},
    };
    Text bytes = Pattern(100);
    const auto access = Access(bytes);
    for (const auto& [layout, nStatus] : cases)
        EXPECT_EQ(ScDevice(layout).nodes.FileAccessWriteExTcp(&access), nStatus);
    EXPECT_EQ(LoadedNodes("").nodes.FileAccessWriteExTcp(&access), ZQ_LYNSOR_E_GC_GENERIC);
}

}  // namespace
