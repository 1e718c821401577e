/*
 * Drives a node map with small XML descriptions and checks values both as bytes in the port's
 * memory and as records read back. The table tests build a node named X per row, often over a
 * register R, write it, and invalidate the cache before reading, so that the device's bytes
 * answer. The other tests cover values used as formula variables, records too small for their
 * content, writes that must leave the port untouched, and how access modes, device errors and
 * exceptions turn into statuses.
 */
#include "LoadedNodes.h"
#include "genapi/Exception.h"

#include <cfloat>
#include <cmath>
#include <span>

using namespace xml;
using namespace GenApi_3_0;
using namespace std::string_literals;
using testing::_;
using testing::ElementsAre;
using testing::FieldsAre;

namespace {

const Text kSigned = Tag("Sign", "Signed");

// FormulaTo runs on a write and FormulaFrom on a read: with FROM / 4 and TO * 4, writing 20 stores
// 5 in R, and reading gives 20 again.
Text Converter(const Text& kind, const Text& to, const Text& from, const Text& more = "")
{
    return Node(kind, "X", Tag("FormulaTo", to) + Tag("FormulaFrom", from) + Tag("pValue", "R") + more);
}

TEST(Values, EveryIntegerKindMovesTheRightBytes)
{
    const Text index = HostInteger("I", 2);
    // Bit numbers follow the byte order. In the little mask row, bits 4 to 11 of 0xFFFFFFFF take
    // 0x12, giving 0xFFFFF12F, stored as 2F F1 FF FF. In the big mask row bit 0 is the top one, so
    // the same bits give 0xF12FFFFF, stored as F1 2F FF FF. The signed entry has the lowest four
    // bits, where -8 is 1000, so the last byte becomes F8.
    const struct
    {
        const char* pName;
        // Addresses add up: the summed row gives 1 + 1 + 2 + (2 - 1) = 5, so five bytes stay 0xFF.
        // A plain index counts in steps of the register's length, 2 * 1 = 2, while one with an
        // offset is multiplied by that, 1 * 2 + 2 * 2 = 6.
        Text nodes;
        int64_t nValue;
        // Literals with zero bytes carry the s suffix, since a plain one would end at its first
        // zero.
        Text bytes;  // From address 0, where all was 0xFF.
        // Limits pass through the converter as well: 9 - FROM over a byte turns 0 to 255 into -246
        // to 9, with the ends swapped. A varying slope reports the full range of int64_t, and
        // limits that would overflow stay at its ends.
        int64_t nMin;
        int64_t nMax;
    } cases[] = {
        {"little by default", Node("IntReg", "X", At(0)), 0x11223344, "\x44\x33\x22\x11", 0, UINT32_MAX},
        {"big", Word("X", 0), 0x11223344, "\x11\x22\x33\x44", 0, UINT32_MAX},
        {"signed", Node("IntReg", "X", At(0, 2) + kSigned), -259, "\xFD\xFE", -32768, 32767},
        {"eight bytes", Node("IntReg", "X", At(0, 8) + kBig), INT64_MAX - 1, "\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFE", 0,
         INT64_MAX},
        {"little mask", Node("MaskedIntReg", "X", At(0) + Tag("LSB", 4) + Tag("MSB", 11)), 0x12, "\x2F\xF1", 0, 255},
        {"big mask", Node("MaskedIntReg", "X", At(0) + kBig + Tag("LSB", 11) + Tag("MSB", 4)), 0x12, "\xF1\x2F", 0,
         255},
        {"big bit 0 is the top", Node("MaskedIntReg", "X", At(0) + kBig + Tag("Bit", 0)), 0, "\x7F", 0, 1},
        {"entry", Tag("StructReg", At(0) + kBig + Node("StructEntry", "X", Tag("LSB", 31) + Tag("MSB", 28) + kSigned)),
         -8, "\xFF\xFF\xFF\xF8", -8, 7},
        {"own limits", Feature("Integer", "X", 0, Tag("Min", 1) + Tag("pMax", "I")) + index, 2, "\0\0\0\2"s, 1, 2},
        {"no maximum", Feature("Integer", "X", 0, Tag("Max", "0xFFFFFFFFFFFFFFFF")), 2, "\0\0\0\2"s, 0, INT64_MAX},
        {"copy", Feature("Integer", "X", 0, Tag("pValueCopy", "C")) + Word("C", 4), 5, "\0\0\0\5\0\0\0\5"s, 0,
         UINT32_MAX},
        {"indexed",
         Node("Integer", "X",
              "<pIndex>I</pIndex><ValueIndexed Index='1'>9</ValueIndexed><pValueIndexed "
              "Index='2'>R</pValueIndexed><ValueDefault>8</ValueDefault>") +
             index + Word("R", 0),
         5, "\0\0\0\5"s, 0, UINT32_MAX},
        {"indexed default",
         Node("Integer", "X",
              "<pIndex>I</pIndex><ValueIndexed Index='1'>9</ValueIndexed><pValueDefault>R</pValueDefault>") +
             index + Word("R", 0),
         5, "\0\0\0\5"s, 0, UINT32_MAX},
        {"on the host", HostInteger("X", 0), INT64_MIN + 1, "", INT64_MIN, INT64_MAX},
        {"summed address",
         Node("IntReg", "X", At(1, 1) + Tag("Address", "0x1") + Tag("pAddress", "I") + Knife("Inline", "I", "X - 1")) +
             index,
         5, Text(5, '\xFF') + "\5", 0, 255},
        {"index by length", Node("IntReg", "X", At(0, 1) + Tag("pIndex", "I")) + index, 5, "\xFF\xFF\5", 0, 255},
        {"index by offsets",
         Node("IntReg", "X", At(0, 1) + "<pIndex Offset='1'>I</pIndex><pIndex pOffset='I'>I</pIndex>") + index, 5,
         Text(6, '\xFF') + "\5", 0, 255},
        {"length from a node", Node("IntReg", "X", At(0) + Tag("pLength", "I")) + index, 5, "\5\0"s, 0, 65535},
        {"converter", Converter("IntConverter", "FROM / 4", "TO * 4") + Word("R", 0), 20, "\0\0\0\5"s, 0,
         4LL * UINT32_MAX},
        {"falling converter",
         Converter("IntConverter", "9 - FROM", "9 - TO", Tag("Slope", "Decreasing")) + Node("IntReg", "R", At(0, 1)), 4,
         "\5", -246, 9},
        {"varying converter",
         Converter("IntConverter", "FROM &amp; 0xFF", "TO &gt; 127 ? TO - 256 : TO", Tag("Slope", "Varying")) +
             Node("IntReg", "R", At(0, 1)),
         -100, "\x9C", INT64_MIN, INT64_MAX},
        {"signed field, parts in reverse",
         Node("MaskedIntReg", "X", kSigned + Tag("MSB", 0) + Tag("LSB", 11) + kBig + At(0, 8)), -2, "\xFF\xEF", -2048,
         2047},
        {"limits do not wrap", Converter("IntConverter", "FROM / 4", "TO * 4") + HostInteger("R", 0), 20, "", INT64_MIN,
         INT64_MAX},
        {"over a float", Node("Integer", "X", Tag("pValue", "R")) + Node("FloatReg", "R", At(0) + kBig), 2,
         "\x40\0\0\0"s, INT64_MIN, INT64_MAX},
    };
    for (const auto& [pName, nodes, nValue, bytes, nMin, nMax] : cases)
    {
        SCOPED_TRACE(pName);
        LoadedNodes device(nodes);
        // Filled after the load and before the write, so a change to bits that the write should
        // leave alone is noticed.
        device.port.Poke(0, Text(16, '\xFF'));
        EXPECT_OK(device.nodes.SetIntValue("X", nValue));
        // A row may list at most 16 bytes, or the length of the rest would wrap around.
        EXPECT_EQ(device.port.Peek(0, 16), bytes + Text(16 - bytes.size(), '\xFF'));
        // Drops the cached value, so that the next read has to decode the bytes just written.
        device.nodes.InvalidateNodes();
        // The record holds the maximum before the minimum, the reverse of the table.
        EXPECT_THAT(device.IntRecord("X"), FieldsAre(nValue, nMax, nMin, 1, _));
    }
}

TEST(Values, EveryFloatKindMovesTheRightBytes)
{
    const Text steps = Node("Integer", "R", Tag("pValue", "W") + Tag("Max", 100)) + Word("W", 0);
    const Text numeric = Entry("Low", 1, Tag("NumericValue", "0.5")) + Entry("High", 2, Tag("NumericValue", "1.5"));
    // Values over an integer are rounded: 6.6 is stored as 7 and reads back as 7. Over entries,
    // 1.4 picks the nearer NumericValue, 1.5, and stores that entry's value 2. The reciprocal
    // stores 100 / 25 = 4, and its limits come from those of R in reverse: 100 / 100 = 1 and 100 /
    // 0 = infinity.
    const struct
    {
        const char* pName;
        Text nodes;
        // As a float, 6.9 is slightly above the 6.9 in the description, so the last row checks
        // that the maximum which the record reports can be written back.
        float fWritten;
        Text bytes;
        // The maximum in the double row lies just above the largest double, and is expected as
        // infinity rather than as a failed load.
        float fRead, fMin, fMax;
    } cases[] = {
        {"single", Node("FloatReg", "X", At(0)), 1.5F, "\0\0\xC0\x3F"s, 1.5F, -FLT_MAX, FLT_MAX},
        {"double",
         Node("Float", "X", Tag("pValue", "R") + Tag("Min", "-2.5e0") + Tag("Max", "1.7976931348623159E308")) +
             Node("FloatReg", "R", At(0, 8) + kBig),
         1.5F, "\x3F\xF8\0\0\0\0\0\0"s, 1.5F, -2.5F, INFINITY},
        {"over an integer", Node("Float", "X", Tag("pValue", "R")) + steps, 6.6F, "\0\0\0\7"s, 7, 0, 100},
        {"over entries",
         Node("Float", "X", Tag("pValue", "E") + Tag("Min", 0) + Tag("Max", 2)) +
             Feature("Enumeration", "E", 0, numeric),
         1.4F, "\0\0\0\2"s, 1.5F, 0, 2},
        {"converter", Converter("Converter", "FROM * Ten", "TO / Ten", Node("Constant", "Ten", "10")) + steps, 0.7F,
         "\0\0\0\7"s, 0.7F, 0, 10},
        {"reciprocal from zero",
         Converter("Converter", "100 / FROM", "Rate", Node("Expression", "Rate", "100 / TO")) + steps, 25, "\0\0\0\4"s,
         25, 1, INFINITY},
        {"the maximum as reported", Feature("Float", "X", 0, Tag("Max", "6.9")), 6.9F, "\0\0\0\7"s, 7, 0, 6.9F},
    };
    for (const auto& [pName, nodes, fWritten, bytes, fRead, fMin, fMax] : cases)
    {
        SCOPED_TRACE(pName);
        LoadedNodes device(nodes);
        EXPECT_OK(device.nodes.SetFloatValue("X", fWritten));
        EXPECT_EQ(device.port.Peek(0, bytes.size()), bytes);
        device.nodes.InvalidateNodes();
        EXPECT_THAT(device.FloatRecord("X"), FieldsAre(fRead, fMax, fMin, _));
    }
}

TEST(Values, BooleansCommandsAndEnumerationsServeAsVariablesToo)
{
    // On decides whether entry C is available, and OnReg, the register under On, feeds Copy. Flag
    // and IsC read On and Mode as formula variables.
    LoadedNodes device(Feature("Boolean", "On", 0, Tag("OnValue", 5) + Tag("OffValue", 3)) +
                       Node("Boolean", "Host", Tag("Value", "true")) +
                       Feature("Command", "Go", 4, Tag("CommandValue", 9)) +
                       Feature("Command", "Copy", 8, Tag("pCommandValue", "OnReg")) +
                       Feature("Enumeration", "Mode", 12,
                               Entry("A", 1) + Entry("B", 0xFFFFFFFF) + Entry("C", 3, Tag("pIsAvailable", "On"))) +
                       Knife("Flag", "On", "X") + Knife("IsC", "Mode", "(X = X.Entry.C) / 2", "SwissKnife"));
    auto& nodes = device.nodes;

    // Writes the off value 3, which makes C unavailable until On is set again.
    EXPECT_OK(nodes.SetBooleanValue("On", false));
    ZQ_LYNSOR_ENUM_VALUE mode{};
    EXPECT_OK(nodes.SetEnumValue("Mode", 0xFFFFFFFF));
    EXPECT_OK(nodes.GetEnumValue("Mode", &mode));
    EXPECT_EQ(mode.nCurValue, 0xFFFFFFFF);
    EXPECT_THAT(std::span(mode.nSupportedValue, mode.nSupportedNum), ElementsAre(1, 0xFFFFFFFF));
    // C exists but is unavailable, while no entry has the value 4, so the two get different
    // statuses. By name, the loop below expects one status for both kinds.
    EXPECT_EQ(nodes.SetEnumValue("Mode", 3), ZQ_LYNSOR_E_GC_ACCESS);
    EXPECT_EQ(nodes.SetEnumValue("Mode", 4), ZQ_LYNSOR_E_GC_ARGUMENT);
    for (const char* pSymbolic : {"C", "a", ""})
        EXPECT_EQ(nodes.SetEnumValueByString("Mode", pSymbolic), ZQ_LYNSOR_E_PARAMETER) << pSymbolic;
    EXPECT_EQ(device.port.Word(0), 3U);

    EXPECT_OK(nodes.SetBooleanValue("On", true));
    EXPECT_OK(nodes.SetEnumValueByString("Mode", "C"));
    EXPECT_OK(nodes.SetCommandValue("Go"));
    // Copy takes its value from the register: On was set to 5 just above, so 5 lands at address 8.
    EXPECT_OK(nodes.SetCommandValue("Copy"));
    EXPECT_EQ(device.port.Peek(0, 16), "\0\0\0\5\0\0\0\x09\0\0\0\5\0\0\0\3"s);
    // A boolean counts as 1 in a formula, not as its OnValue 5.
    EXPECT_EQ(device.Int("Flag"), 1);
    EXPECT_EQ(device.FloatRecord("IsC").fCurValue, 0.5F);

    uint8_t bValue = 0;
    EXPECT_OK(nodes.GetBooleanValue("Host", &bValue));
    EXPECT_EQ(bValue, 1);
    ZQ_LYNSOR_ENUM_ENTRY entry{1};
    EXPECT_OK(nodes.GetEnumEntrySymbolic("Mode", &entry));
    EXPECT_STREQ(entry.chSymbolic, "A");
}

TEST(Values, FormulasSeeTheLimitsOfTheirVariables)
{
    const Text common =
        Node("Float", "Gain", Tag("Value", 3) + Tag("Min", "0.5") + Tag("Max", 8) + Tag("Inc", "0.25")) +
        HostInteger("Size", 6, Tag("Min", 2) + Tag("Max", 10) + Tag("Inc", 4)) +
        Node("Integer", "Whole", Tag("pValue", "Gain"));
    // The first row is 8 - 0.5 + 0.25 + 3 = 10.75, the second (10 - 2) / 4 = 2. In the third, the
    // suffix belongs to the variable's own name and still gives Size's maximum 10, not its value
    // 6. In the last, an integer over a float reports whole limits: the sum is 2, where Gain's own
    // 0.5 and 0.25 would give 0.75.
    const std::pair<Text, float> cases[] = {
        {Node("pVariable", "G", "Gain") + Tag("Formula", "G.Max - G.Min + G.Inc + G.Value"), 10.75F},
        {Node("pVariable", "S", "Size") + Tag("Formula", "(S.Max - S.Min) / S.Inc"), 2},
        {Tag("Formula", "S.Max") + Node("pVariable", "S.Max", "Size"), 10},
        {Node("pVariable", "W", "Whole") + Tag("Formula", "W.Min + W.Inc"), 2},
    };
    for (const auto& [content, fExpected] : cases)
        EXPECT_EQ(LoadedNodes(common + Node("SwissKnife", "X", content)).FloatRecord("X").fCurValue, fExpected)
            << content;
}

TEST(Values, RecordsTakeWhatFitsThem)
{
    LoadedNodes device(Node("String", "Name", Tag("pValue", "Reg")) + Node("StringReg", "Reg", At(0, 256)) +
                       Node("Enumeration", "Many",
                            Tag("Value", 0) + Repeat(70, [](int i) { return Entry(Numbered(Text(300, 'n'), i), i); })) +
                       HostInteger("Signed", 3, Tag("Min", -5) + Tag("Max", 5)) +
                       HostInteger("Outside", 9, Tag("Max", 5)));
    auto& nodes = device.nodes;

    ZQ_LYNSOR_STRING_VALUE text{};
    EXPECT_EQ(nodes.SetStringValue("Name", Text(257, 'x').c_str()), ZQ_LYNSOR_E_GC_RANGE);
    EXPECT_EQ(device.port.nWrites, 0);
    EXPECT_OK(nodes.SetStringValue("Name", Text(256, 'x').c_str()));
    // The 256 characters fit the register but not the record.
    EXPECT_EQ(nodes.GetStringValue("Name", &text), ZQ_LYNSOR_E_BUFOVER);
    EXPECT_OK(nodes.SetStringValue("Name", "abc"));
    EXPECT_EQ(device.port.Peek(0, 256), "abc" + Text(253, '\0'));
    EXPECT_OK(nodes.GetStringValue("Name", &text));
    EXPECT_STREQ(text.chCurValue, "abc");

    // The caller lends the buffer, here the one in text. The value abc needs 4 bytes with its
    // terminator, so 3 are too few, and the register's length is reported even then.
    ZQ_LYNSOR_STRING_VALUE_EX lent{text.chCurValue, 3};
    EXPECT_EQ(nodes.GetStringValueEx("Name", &lent), ZQ_LYNSOR_E_BUFSMALL);
    EXPECT_EQ(lent.nMaxLength, 256);
    lent.nBufferSize = 4;
    EXPECT_OK(nodes.GetStringValueEx("Name", &lent));

    ZQ_LYNSOR_ENUM_VALUE few{};
    ZQ_LYNSOR_ENUM_VALUE_EX many{};
    // Value 0 asks for the first entry, whose name of over 300 characters is cut to leave room for
    // the terminator.
    ZQ_LYNSOR_ENUM_ENTRY entry{};
    EXPECT_OK(nodes.GetEnumValue("Many", &few));
    EXPECT_OK(nodes.GetEnumValueEx("Many", &many));
    EXPECT_OK(nodes.GetEnumEntrySymbolic("Many", &entry));
    EXPECT_EQ(few.nSupportedNum, 64U);
    EXPECT_EQ(many.nSupportedNum, 70U);
    EXPECT_EQ(std::strlen(entry.chSymbolic), sizeof entry.chSymbolic - 1);

    ZQ_LYNSOR_INT_VALUE narrow{};
    EXPECT_OK(nodes.GetIntValue("Signed", &narrow));
    EXPECT_EQ(nodes.GetIntValue("Outside", &narrow), ZQ_LYNSOR_E_GC_GENERIC);
    // The minimum -5 wraps in the unsigned field. The values are still those of Signed, so the
    // failed call for Outside changed none of them.
    EXPECT_THAT(narrow, FieldsAre(3, 5, -5U, 1, _));
}

TEST(Values, ARefusedWriteWritesNothing)
{
    LoadedNodes device(Feature("Integer", "Stepped", 0, Tag("Min", 2) + Tag("Max", 20) + Tag("Inc", 4)) +
                       Feature("Integer", "Copied", 4, Tag("pValueCopy", "Byte")) + Node("IntReg", "Byte", At(8, 1)) +
                       Feature("Float", "Real", 12) + Knife("Computed", "Byte", "X"));
    auto& nodes = device.nodes;

    // Steps count from the minimum: 2, 6, 10, 14, 18. So -2 and 22 are on the grid but outside the
    // limits, and 4 is inside but off the grid.
    for (const int64_t nValue : {-2, 4, 22})
        EXPECT_EQ(nodes.SetIntValue("Stepped", nValue), ZQ_LYNSOR_E_GC_RANGE) << nValue;
    // The 256 fits Copied's own register but not the one-byte copy, so both have to be checked
    // before the first is written.
    EXPECT_EQ(nodes.SetIntValue("Copied", 256), ZQ_LYNSOR_E_GC_RANGE);
    // NaN compares false with both limits, so a test for less or greater alone would let it
    // through.
    EXPECT_EQ(nodes.SetFloatValue("Real", NAN), ZQ_LYNSOR_E_GC_RANGE);
    EXPECT_EQ(nodes.SetIntValue("Computed", 0), ZQ_LYNSOR_E_GC_ACCESS);
    EXPECT_EQ(nodes.SetIntValue("Real", 0), ZQ_LYNSOR_E_GC_GENERIC);
    EXPECT_EQ(nodes.SetIntValue("Absent", 0), ZQ_LYNSOR_E_GC_GENERIC);
    EXPECT_EQ(nodes.SetIntValue(nullptr, 0), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(device.port.nWrites, 0);
    EXPECT_OK(nodes.SetIntValue("Stepped", 18));
}

TEST(Values, AccessModesCombine)
{
    const Text common = HostInteger("Yes", 1) + HostInteger("No", 0) + Node("Port", "Chunk", Tag("ChunkID", "1a")) +
                        Node("IntReg", "InChunk", At(0, 4, "Chunk")) + Word("WriteOnly", 0, Tag("AccessMode", "WO"));
    const auto over = [](const char* pValue, const Text& more = "") {
        return Node("Integer", "X", Tag("pValue", pValue) + more);
    };
    // Not implemented outranks not available. Imposing RO on a WO node leaves no access, hence NA.
    // Where K reads X to decide X's own mode, the query runs in a circle and must still settle: X
    // is 1, so K says locked, and the result is RO.
    const std::pair<Text, EAccessMode> cases[] = {
        {over("Yes", Tag("pIsImplemented", "Yes") + Tag("pIsAvailable", "Yes") + Tag("pIsLocked", "No")), RW},
        {over("Yes", Tag("pIsImplemented", "No") + Tag("pIsAvailable", "No")), NI},
        {over("Yes", Tag("pIsAvailable", "No")), NA},
        {over("Yes", Tag("pIsAvailable", "K")) + Knife("K", "InChunk", "X"), NA},
        {over("Yes", Tag("pIsLocked", "Yes")), RO},
        {over("Yes", Tag("pIsLocked", "K") + Tag("pIsAvailable", "K")) + Knife("K", "X", "X = 1"), RO},
        {over("Yes", Tag("ImposedAccessMode", "WO")), WO},
        {over("WriteOnly"), WO},
        {over("WriteOnly", Tag("ImposedAccessMode", "RO")), NA},
        {over("InChunk"), NA},
        {Node("IntReg", "X", Tag("Address", 0) + Tag("Length", 4) + Tag("pPort", "Device")), RO},
        {Tag("StructReg", At(0) + Node("StructEntry", "X", Tag("Bit", 0) + Tag("AccessMode", "RO"))), RO},
    };
    for (const auto& [nodes, mode] : cases)
    {
        SCOPED_TRACE(nodes);
        LoadedNodes device(common + nodes);
        EXPECT_EQ(device.Mode("X"), mode);
        EXPECT_EQ(device.IntStatus("X"), IsReadable(mode) ? ZQ_LYNSOR_OK : ZQ_LYNSOR_E_GC_ACCESS);
        EXPECT_EQ(device.nodes.SetIntValue("X", 1), IsWritable(mode) ? ZQ_LYNSOR_OK : ZQ_LYNSOR_E_GC_ACCESS);
    }
}

TEST(Values, AnErrorThatTheDeviceNotesFailsTheWrite)
{
    LoadedNodes device(Word("X", 0, Tag("pError", "Error")) +
                       Feature("Enumeration", "Error", 4, Entries({"None", "Busy"})));
    EXPECT_OK(device.nodes.SetIntValue("X", 1));
    // Changes the device behind the node map's back, without an invalidation, so the next write
    // has to read Error afresh to notice.
    device.port.SetWord(4, 1);
    EXPECT_EQ(device.nodes.SetIntValue("X", 1), ZQ_LYNSOR_E_GC_RUNTIME);
}

TEST(Values, EachExceptionArrivesAsItsStatus)
{
    // Exceptions of the node map come first. Statuses thrown as bare numbers come out unchanged,
    // even from a signed type, and a foreign exception gets the same status as GenericException.
    const std::pair<std::exception_ptr, uint32_t> cases[] = {
        {std::make_exception_ptr(GenericException("")), 0x82000100},
        {std::make_exception_ptr(InvalidArgumentException("")), 0x82000101},
        {std::make_exception_ptr(OutOfRangeException("")), 0x82000102},
        {std::make_exception_ptr(PropertyException("")), 0x82000103},
        {std::make_exception_ptr(RuntimeException("")), 0x82000104},
        {std::make_exception_ptr(LogicalErrorException("")), 0x82000105},
        {std::make_exception_ptr(AccessException("")), 0x82000106},
        {std::make_exception_ptr(TimeoutException("")), 0x82000107},
        {std::make_exception_ptr(DynamicCastException("")), 0x82000108},
        {std::make_exception_ptr(0x82000206U), 0x82000206},
        {std::make_exception_ptr(static_cast<int32_t>(0x82000203)), 0x82000203},
        {std::make_exception_ptr(std::bad_alloc()), 0x82000100},
    };
    LoadedNodes device(Feature("Integer", "X", 0) + HostInteger("Guarded", 0, Tag("pIsAvailable", "X")));
    for (const auto& row : cases)
    {
        // Thrown from inside the port access. A failed read must leave nothing cached, or the read
        // for the next row would not reach the port.
        device.port.beforeRead = device.port.beforeWrite = [&](int64_t) { std::rethrow_exception(row.first); };
        EXPECT_EQ(device.IntStatus("X"), row.second);
        EXPECT_EQ(device.nodes.SetIntValue("X", 1), row.second);
    }

    // The query for an access mode knows only the node map's own exceptions.
    uint32_t nMode = 0;
    // Guarded takes its availability from X, so asking for its mode reads the port and meets this
    // throw.
    device.port.beforeRead = [](int64_t) { throw ZQ_LYNSOR_E_NET_EXCHANGE; };
    EXPECT_EQ(device.nodes.GetNodeAccessMode("Guarded", &nMode), ZQ_LYNSOR_E_PARAMETER);
}

}  // namespace
