/*
 * Checks how the streamable features of a device are saved as tab-separated lines and loaded back,
 * to and from a file or a string. Saving steps the selectors through their combinations, reads
 * what they select and puts the selectors back; loading replays the lines in the same manner. The
 * fixture supplies a device with two nested selectors, standing at line B and slot 2, and a
 * temporary folder. Many tests compare the raw port memory before and after, since that also
 * reveals a selector left in the wrong place.
 */
#include "LoadedNodes.h"
#include "common/Text.h"
#include "support/TempFolder.h"

#include <csignal>
#include <sys/resource.h>

using namespace xml;

namespace {

const Text kStreamable = Tag("Streamable", "Yes");
const Text kHeader = "# {05D8C294-F295-4dfb-9D01-096BD04049F4}\n# GenApi persistence file (version 3.0.0)\n"
                     "# Device = Maker::Model -- A reader -- Device version = 2.3.4 -- Product GUID = AAAA-1 -- "
                     "Product version GUID = BBBB-2\n";
// Expected in a saved file but not in a saved string, which goes from the header straight to the
// entries.
const Text kBoard = "# BoardDeviceType = 12\n";

/// Level has a register for each Line and each Slot. The third slot exists only on line B.
const Text kSettings =
    Node("Category", "Root",
         "<pFeature>Line</pFeature><pFeature>Slot</pFeature><pFeature>Level</pFeature><pFeature>Size</"
         "pFeature><pFeature>Limit</pFeature>") +
    HostInteger("BoardDeviceType", 12) +
    Feature("Enumeration", "Line", 0, Entries({"A", "B"}) + Tag("pSelected", "Slot")) +
    Feature("Integer", "Slot", 4, Tag("pMax", "LastSlot") + Tag("pSelected", "Level")) +
    Knife("LastSlot", "Line", "X + 1") +
    Word("Level", 0x100, "<pIndex Offset='16'>Line</pIndex><pIndex>Slot</pIndex>" + kStreamable) +
    Feature("Integer", "Size", 8, Tag("pMax", "Limit") + kStreamable) + HostInteger("Limit", 100) +
    Node("FloatReg", "Gain", At(12) + kStreamable) + Node("StringReg", "Label", At(16, 8) + kStreamable) +
    Feature("Boolean", "Flag", 24, kStreamable) +
    Word("Address", 28, Tag("Representation", "IPV4Address") + kStreamable) +
    Node("Register", "Raw", At(32, 2) + kStreamable) + Word("Fixed", 36, Tag("AccessMode", "RO") + kStreamable);

// Level lies at 0x100 + 16 * Line + 4 * Slot, so line B, slot 2 is 0x118 and holds 16. LastSlot is
// Line + 1, which gives slots 0 and 1 on line A and 0 to 2 on line B.
struct FeatureSet : testing::Test
{
    FeatureSet()
    {
        device.port.SetWord(0, 1);
        device.port.SetWord(4, 2);
        // Words 2 and 3 would be slots 2 and 3 of line A, which do not exist. They stay 0 because
        // no load can restore them, and the memory comparison would otherwise fail.
        for (int i = 0; i < 7; ++i)
            device.port.SetWord(0x100 + 4 * i, i == 2 || i == 3 ? 0 : 10 + i);
    }

    uint32_t Load(const Text& text, ZQ_LYNSOR_NODE_ERROR_LIST* pErrors = nullptr)
    {
        return nodes.FeatureLoad(folder.Write("load", text).c_str(), pErrors);
    }

    LoadedNodes device{kSettings};
    // Refers into device, which therefore has to be declared first; path depends on folder in the
    // same way.
    XmlParse& nodes = device.nodes;
    TempFolder folder;
    const Text path = folder / "set";
};

TEST_F(FeatureSet, SaveChangeAndLoadRestoresEverySelectorCombination)
{
    EXPECT_OK(nodes.SetIntValue("Size", 42));
    EXPECT_OK(nodes.SetFloatValue("Gain", 0.1F));
    EXPECT_OK(nodes.SetStringValue("Label", " a\tb"));
    EXPECT_OK(nodes.SetBooleanValue("Flag", true));
    device.port.Poke(28, "\x0A\x01\x02\x03\xAB\x01");
    const Text saved = device.port.Peek(0, 0x200);

    Text text;
    EXPECT_OK(nodes.FeatureSave(path.c_str()));
    EXPECT_OK(nodes.FeatureSaveToString(text));
    // Saving writes to Line and Slot to reach every Level, so equal memory shows that both were
    // put back.
    EXPECT_EQ(device.port.Peek(0, 0x200), saved);
    // The second "Line B, Slot 2" returns the selectors to where they stood at the save. Limit is
    // missing because it is not streamable, and Fixed because it is read-only.
    const Text entries = "Line\tA\nSlot\t0\nLevel\t10\nSlot\t1\nLevel\t11\n"
                         "Line\tB\nSlot\t0\nLevel\t14\nSlot\t1\nLevel\t15\nSlot\t2\nLevel\t16\nLine\tB\nSlot\t2\n"
                         "Size\t42\nGain\t0.1\nLabel\t a\tb\nFlag\t1\nAddress\t10.1.2.3\nRaw\t0xab01\n";
    EXPECT_EQ(folder.Read("set"), kHeader + kBoard + entries);
    EXPECT_EQ(text, kHeader + entries);

    for (const bool bFromFile : {true, false})
    {
        device.port.Poke(0, Text(0x200, '\0'));
        // The memory was cleared behind the nodes, so values still cached from before have to go.
        nodes.InvalidateNodes();
        EXPECT_OK(bFromFile ? nodes.FeatureLoad(path.c_str()) : nodes.FeatureLoadByString(text));
        EXPECT_EQ(device.port.Peek(0, 0x200), saved);
    }
}

TEST_F(FeatureSet, ASelectorThatIsItselfSelectedIsRestoredForEachCombination)
{
    // Each line has a mode of its own, and a source for each mode.
    LoadedNodes lines(
        HostInteger("Line", 0, Tag("Min", 0) + Tag("Max", 1) + Tag("pSelected", "Mode") + kStreamable) +
        Node("Enumeration", "Mode",
             Entries({"In", "Out"}) + Tag("pValue", "ModeReg") + Tag("pSelected", "Source") + kStreamable) +
        Word("ModeReg", 0, Tag("pIndex", "Line")) +
        Word("Source", 8, "<pIndex Offset='8'>Line</pIndex><pIndex>Mode</pIndex>" + kStreamable));
    lines.port.SetWord(20, 5);
    const Text saved = lines.port.Peek(0, 24);
    EXPECT_OK(lines.nodes.FeatureSave(path.c_str()));
    EXPECT_OK(lines.nodes.FeatureLoad(path.c_str()));
    EXPECT_EQ(lines.port.Peek(0, 24), saved);
    EXPECT_EQ(lines.Int("Line"), 0);
}

TEST_F(FeatureSet, AListedFeatureIsSavedWithWhatItDependsOnBehindItsSelectors)
{
    const auto pNames = std::make_unique<ZQ_LYNSOR_NODE_NAME_LIST>();
    device.port.SetWord(4, 0);
    // Name 1 stays empty and is passed over; three names are counted, two are saved.
    pNames->nNameNum = 3;
    CopyText(pNames->chNames[0], "Size");
    CopyText(pNames->chNames[2], "Level");
    EXPECT_OK(nodes.FeatureSave(path.c_str(), pNames.get()));
    // Limit is written ahead of Size, though neither listed nor streamable, because it is the
    // maximum of Size. Level is taken at line A, slot 0, while the device itself stands at line B,
    // as the 14 read next confirms.
    EXPECT_EQ(folder.Read("set"), kHeader + kBoard + "Line\tA\nSlot\t0\nLevel\t10\nLimit\t100\nSize\t0\n");
    EXPECT_EQ(device.Int("Level"), 14);

    // The level goes back to the line and slot it was read at, not to those the device stands at.
    device.port.SetWord(0x100, 99);
    nodes.InvalidateNodes();
    EXPECT_OK(nodes.FeatureLoad(path.c_str()));
    EXPECT_EQ(device.port.Word(0x100), 10U);
    EXPECT_EQ(device.port.Word(0x110), 14U);

    CopyText(pNames->chNames[1], "Absent");
    EXPECT_EQ(nodes.FeatureSave((folder / "other").c_str(), pNames.get()), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_FALSE(std::filesystem::exists(folder / "other"));
}

TEST_F(FeatureSet, AFailedSaveKeepsTheOldFileAndTheSelectors)
{
    folder.Write("set", "good");
    device.port.beforeRead = [](int64_t nAddress) {
        // This is Level at line A, slot 1, so the save breaks off with the selectors moved.
        // Reading 16 afterwards shows they are back at line B, slot 2.
        if (nAddress == 0x104)
            throw ZQ_LYNSOR_E_GEV_BUSY;
    };
    EXPECT_EQ(nodes.FeatureSave(path.c_str()), ZQ_LYNSOR_E_GEV_BUSY);
    EXPECT_EQ(device.Int("Level"), 16);
    device.port.beforeRead = nullptr;

    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Lowers just the soft limit, which can be raised again afterwards. The header alone is longer
    // than 100 bytes, so the write has to fail.
    const rlimit fullDisk{100, limit.rlim_max};
    // Without this the signal for exceeding the file size would end the process instead of letting
    // the write return an error.
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &fullDisk);
    const uint32_t nOnFullDisk = nodes.FeatureSave(path.c_str());
    // The limit holds for the whole process, so it is lifted before the result is checked and
    // reported.
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_EQ(nOnFullDisk, ZQ_LYNSOR_E_LOCAL_FILE);

    // A line break inside a value would read back as a separate Size entry, so the save is
    // refused.
    EXPECT_OK(nodes.SetStringValue("Label", "\nSize\t1"));
    EXPECT_EQ(nodes.FeatureSave(path.c_str()), ZQ_LYNSOR_E_UNKNOWN);
    EXPECT_EQ(nodes.FeatureSave((folder / "none/set").c_str()), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(folder.Read("set"), "good");
    // One entry in the folder means that no failed save left a partial file beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

    // Index has no Min or Max, so stepping through its values would practically not end.
    LoadedNodes endless(HostInteger("Index", 0, Tag("pSelected", "X")) + HostInteger("X", 0, kStreamable));
    EXPECT_EQ(endless.nodes.FeatureSave(path.c_str()), ZQ_LYNSOR_E_GC_RUNTIME);
}

TEST_F(FeatureSet, AForeignOrBrokenFileIsRefusedBeforeAnyWrite)
{
    Text foreign = kHeader;
    foreign.replace(foreign.find("AAAA"), 4, "CCCC");
    // Type 123 begins with the expected 12 and must still not match. In the last text a valid Flag
    // entry precedes the malformed line, so all lines have to be checked before the first is
    // written.
    for (const Text& start : {Text(), kHeader.substr(10), foreign + kBoard, kHeader + "# BoardDeviceType = 123\n",
                              kHeader + "Flag\t1\nno tab\n"})
        EXPECT_EQ(Load(start + "Size\t1\n"), ZQ_LYNSOR_E_PARAMETER) << start;
    EXPECT_EQ(nodes.FeatureLoadByString("Size\t1\n"), ZQ_LYNSOR_E_GC_RUNTIME);
    EXPECT_EQ(nodes.FeatureLoadByString(kHeader + "no tab\nSize\t1\n"), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(device.port.nWrites, 0);
}

TEST_F(FeatureSet, AFileWithoutItsDeviceLinesLoadsEveryEntry)
{
    const Text versionOnly = kHeader.substr(0, kHeader.find("# Device"));
    for (const Text& start : {versionOnly, versionOnly + "\n", kHeader, kHeader + kBoard})
    {
        SCOPED_TRACE(start);
        EXPECT_OK(nodes.SetIntValue("Size", 0));
        EXPECT_OK(nodes.SetBooleanValue("Flag", false));
        EXPECT_OK(Load(start + "Size\t42\nFlag\t1\n"));
        EXPECT_EQ(device.Int("Size"), 42);
        EXPECT_EQ(device.port.Word(24), 1U);
    }
}

TEST_F(FeatureSet, FailedEntriesAreListedAndTheOthersWritten)
{
    // The codes are those listed for the entries that fail. Size 101 exceeds Limit, which is 100,
    // and is listed as 3, yet a file load without a list still returns OK for it. Writing to the
    // read-only Fixed is not listed at all.
    const struct
    {
        Text entries;
        std::vector<int> codes;
        uint32_t nStatusWithoutList;
    } cases[] = {
        {"\r\n  # note\r\nLabel\tab\r\nFixed\t1\n", {}, ZQ_LYNSOR_OK},
        {"Size\t101\n", {3}, ZQ_LYNSOR_OK},
        {"Size\t101\nAbsent\t1\nLine\tZ\n", {3, 1, 100}, ZQ_LYNSOR_E_GC_GENERIC},
        {"Size\t0x10\n", {4}, ZQ_LYNSOR_E_GC_GENERIC},
        {"Slot\t2\nLine\tA\n", {2}, ZQ_LYNSOR_E_GC_ACCESS},
    };
    for (const auto& [entries, codes, nStatusWithoutList] : cases)
    {
        SCOPED_TRACE(entries);
        // Flag comes last and without a line end: it must be written although entries before it
        // failed.
        const Text text = kHeader + kBoard + entries + "Flag\t1";
        EXPECT_OK(nodes.SetBooleanValue("Flag", false));
        ZQ_LYNSOR_NODE_ERROR_LIST errors{};
        EXPECT_OK(Load(text, &errors));
        std::vector<int> found;
        for (uint32_t i = 0; i < errors.nErrorNum; ++i)
            found.push_back(errors.stErrors[i].nCode);
        EXPECT_EQ(found, codes);
        EXPECT_EQ(device.port.Word(24), 1U);
        // Slot 2 is in range on line B alone, so the second load has to start there, whatever the
        // first did to Line.
        EXPECT_OK(nodes.SetEnumValueByString("Line", "B"));
        EXPECT_EQ(Load(text), nStatusWithoutList);
    }
    // Length 3 takes in the terminating zero, which shows that the carriage return did not end up
    // in Label.
    EXPECT_EQ(device.port.Peek(16, 3), Text("ab", 3));
    EXPECT_EQ(nodes.FeatureLoadByString(kHeader + "Absent\t1\n"), ZQ_LYNSOR_E_GC_LOGICAL);
    EXPECT_EQ(nodes.FeatureLoadByString(kHeader + "Size\t101\n"), ZQ_LYNSOR_E_GC_GENERIC);
    // Size 101 is too large until Limit becomes 200 one line later, so its early failure must not
    // be final.
    EXPECT_OK(nodes.FeatureLoadByString(kHeader + "Size\t101\nLimit\t200\n"));
}

TEST_F(FeatureSet, ALostDeviceFillsTheListAndEndsTheLoad)
{
    ZQ_LYNSOR_NODE_ERROR_LIST errors{};
    // The write of Raw goes through and the reads after it fail, so the one error listed for Raw
    // comes from a read that follows the write.
    device.port.afterWrite = [&](int64_t, int64_t) {
        device.port.beforeRead = [](int64_t) { throw ZQ_LYNSOR_E_NET_EXCHANGE; };
    };
    EXPECT_OK(Load(kHeader + "Raw\t0x01\n", &errors));
    EXPECT_EQ(errors.nErrorNum, 1U);
    EXPECT_STREQ(errors.stErrors[0].chName, "Raw");

    device.port.beforeWrite = device.port.beforeRead;
    // Seventy entries fail but the list holds 64, so the count must stop there.
    EXPECT_EQ(Load(kHeader + Repeat(70, [](int) { return "Size\t1\n"; }), &errors), ZQ_LYNSOR_E_NET_EXCHANGE);
    EXPECT_EQ(errors.nErrorNum, 64U);
}

}  // namespace
