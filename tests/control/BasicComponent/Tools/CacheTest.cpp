/*
 * Checks when reading or writing a node reaches the device and when a remembered value answers
 * instead. The tests load a small node description into a device backed by an in-memory port, then
 * count port accesses or change the port's memory behind the nodes. SetWord bypasses the cache, so
 * such a change shows up just where a fresh read takes place. The order of steps matters: what one
 * step leaves cached decides the count at the next.
 */
#include "LoadedNodes.h"

using namespace xml;

namespace {

const Text kReadWriteWord = At(0) + kBig;
// This register cannot be read back, so a write to one of its bits has to take the other bits from
// what was written before.
const Text kWriteOnlyWord =
    Tag("Address", 0) + Tag("Length", 4) + Tag("AccessMode", "WO") + Tag("pPort", "Device") + kBig;

TEST(Cache, ReadsCostWhatTheCachingModeSays)
{
    const struct
    {
        Text nodes;
        // Port reads expected when X is read a second time, and when it is read after a write.
        int nRepeated;
        int nAfterWrite;
    } cases[] = {
        {Feature("Integer", "X", 0), 0, 0},
        {Word("X", 0, Tag("Cachable", "WriteAround")), 0, 1},
        {Word("X", 0, Tag("Cachable", "NoCache")), 1, 1},
        {Word("X", 0, Tag("PollingTime", 100)), 1, 1},
        {Feature("Integer", "X", 0, Tag("PollingTime", 100)), 1, 1},
        {Word("X", 0, Tag("pInvalidator", "Y")) + Word("Y", 4, Tag("pInvalidator", "X")), 0, 0},
        {Node("Integer", "X", Tag("pValue", "R")) + Word("R", 0, Tag("pInvalidator", "X")), 0, 1},
        {Node("IntConverter", "X", "<FormulaTo>FROM</FormulaTo><FormulaFrom>TO</FormulaFrom><pValue>R</pValue>") +
             Word("R", 0),
         0, 0},
    };
    for (const auto& [nodes, nRepeated, nAfterWrite] : cases)
    {
        SCOPED_TRACE(nodes);
        LoadedNodes device(nodes);
        EXPECT_EQ(device.ReadsFor("X"), 1);
        EXPECT_EQ(device.ReadsFor("X"), nRepeated);
        EXPECT_EQ(device.ReadsFor("X", true), 1);
        EXPECT_OK(device.nodes.SetIntValue("X", 1));
        EXPECT_EQ(device.port.nWrites, 1);
        // A 0 means the written value itself now answers. WriteAround gives 1 because its write
        // leaves no value to reuse. The two words that invalidate each other give 0, so the loop
        // from X over Y must not drop X again.
        EXPECT_EQ(device.ReadsFor("X"), nAfterWrite);
        EXPECT_OK(device.nodes.InvalidateNodes());
        EXPECT_EQ(device.ReadsFor("X"), 1);
    }
}

TEST(Cache, AWriteInvalidatesWhatItMayChange)
{
    const Text written = Feature("Integer", "W", 0x100);
    // W occupies 0x100 to 0x103. A word at 0xFE reaches to 0x101 and overlaps it, so it must be
    // read again, while the plain word at 0 has no tie to W and stays cached.
    const std::pair<Text, int> cases[] = {
        {written + Word("X", 0), 0},
        {written + Word("X", 0, Tag("pInvalidator", "W")), 1},
        {written + Word("X", 0, Tag("pInvalidator", "WReg")), 1},
        {written + Feature("Integer", "X", 0, Tag("pInvalidator", "W")), 1},
        {written + Word("X", 0, Tag("pInvalidator", "K")) + Knife("K", "W", "X"), 1},
        {written + Word("X", 0, Tag("pIndex", "W")), 1},
        {written + Word("X", 0xFE), 1},
        {Feature("Integer", "W", 0x100, Tag("pSelected", "X")) + Feature("Integer", "X", 0), 1},
        {HostInteger("W", 0) + Word("X", 0, Tag("pInvalidator", "W")), 1},
        {Tag("StructReg", At(0) + Node("StructEntry", "W", Tag("Bit", 0)) +
                              Node("StructEntry", "X", Tag("Bit", 1) + Tag("pInvalidator", "W"))),
         1},
    };
    for (const auto& [nodes, nReads] : cases)
    {
        SCOPED_TRACE(nodes);
        LoadedNodes device(nodes);
        // Fills the cache, so that the count below tells whether writing W dropped X.
        device.Int("X");
        EXPECT_OK(device.nodes.SetIntValue("W", 1));
        EXPECT_EQ(device.ReadsFor("X"), nReads);
    }
}

TEST(Cache, AnAddressThatTheDeviceMovesIsFollowed)
{
    // X lies at 4 plus Base. With Base 0 it reads address 4 and gets 0. Once Base is 4 it must
    // read address 8 and get 7, not the value cached for address 4.
    LoadedNodes device(Word("Base", 0, Tag("Cachable", "NoCache")) + Word("X", 4, Tag("pAddress", "Base")));
    device.port.SetWord(8, 7);
    EXPECT_EQ(device.Int("X"), 0);
    device.port.SetWord(0, 4);
    EXPECT_EQ(device.Int("X"), 7);
}

TEST(Cache, BitsOfOneRegisterNeverUndoEachOther)
{
    // Bit 31 is worth 1 and bit 30 is worth 2, so the word ends at 1 + 2 = 3 if each write keeps
    // its neighbour's bit.
    const auto entries = Node("StructEntry", "A", Tag("Bit", 31)) + Node("StructEntry", "B", Tag("Bit", 30));
    const auto masked = [](const Text& word) {
        return Node("MaskedIntReg", "A", word + Tag("Bit", 31)) + Node("MaskedIntReg", "B", word + Tag("Bit", 30));
    };
    for (const Text& nodes : {Tag("StructReg", kReadWriteWord + entries), masked(kReadWriteWord),
                              Tag("StructReg", kWriteOnlyWord + entries), masked(kWriteOnlyWord)})
    {
        SCOPED_TRACE(nodes);
        LoadedNodes device(nodes);
        EXPECT_OK(device.nodes.SetIntValue("A", 0));
        EXPECT_OK(device.nodes.SetIntValue("B", 1));
        EXPECT_OK(device.nodes.SetIntValue("A", 1));
        EXPECT_EQ(device.port.Word(0), 3U);
    }
}

TEST(Cache, ACommandBitIsNotWrittenAgainWithItsNeighbour)
{
    for (const Text& word : {kReadWriteWord, kWriteOnlyWord})
    {
        SCOPED_TRACE(word);
        const Text entries = Node("StructEntry", "GoBit", Tag("Bit", 31)) + Node("StructEntry", "A", Tag("Bit", 30)) +
                             Node("StructEntry", "B", Tag("Bit", 29));
        LoadedNodes device(Tag("StructReg", word + entries) +
                           Node("Command", "Go", Tag("pValue", "GoBit") + Tag("CommandValue", 1)));
        EXPECT_OK(device.nodes.SetIntValue("A", 1));
        EXPECT_OK(device.nodes.SetCommandValue("Go"));
        EXPECT_EQ(device.port.Word(0), 3U);
        // The device has finished the command and cleared its bit, leaving A's 2. Writing B adds 4
        // and must give 6; a 7 would start the command again.
        device.port.SetWord(0, 2);
        EXPECT_OK(device.nodes.SetIntValue("B", 1));
        EXPECT_EQ(device.port.Word(0), 6U);
    }
}

TEST(Cache, AnEntryThatClearsItselfIsSeenToClear)
{
    LoadedNodes device(
        Feature("Enumeration", "Auto", 0, Entry("Off", 0) + Entry("Once", 1, Tag("IsSelfClearing", "Yes"))));
    EXPECT_OK(device.nodes.SetEnumValueByString("Auto", "Once"));
    // The device falls back to Off by itself. A cached 1 from the write above would hide that.
    device.port.SetWord(0, 0);
    ZQ_LYNSOR_ENUM_VALUE value{};
    EXPECT_OK(device.nodes.GetEnumValue("Auto", &value));
    EXPECT_EQ(value.nCurValue, 0U);
}

TEST(Cache, AFailedAccessCachesNothing)
{
    LoadedNodes device(Word("X", 0) + Word("Y", 4, Tag("pInvalidator", "X")));
    device.port.beforeRead = [](int64_t) { throw ZQ_LYNSOR_E_NET_EXCHANGE; };
    EXPECT_EQ(device.IntStatus("X"), ZQ_LYNSOR_E_NET_EXCHANGE);
    device.port.beforeRead = nullptr;
    EXPECT_EQ(device.ReadsFor("X"), 1);
    // Also puts Y in the cache, so that its read after the failed write shows it was dropped along
    // with X.
    EXPECT_EQ(device.ReadsFor("Y"), 1);

    // The device took the value, and its answer was lost.
    device.port.afterWrite = [](int64_t, int64_t) { throw ZQ_LYNSOR_E_NET_EXCHANGE; };
    EXPECT_EQ(device.nodes.SetIntValue("X", 5), ZQ_LYNSOR_E_NET_EXCHANGE);
    EXPECT_EQ(device.ReadsFor("X"), 1);
    EXPECT_EQ(device.ReadsFor("Y"), 1);
}

}  // namespace
