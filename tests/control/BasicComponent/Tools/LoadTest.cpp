/*
 * Checks how a node description is loaded from XML text or a zip, and what a client gets back when
 * the description is unusual, partly wrong or hopeless. Most tests are tables of texts that go
 * through LoadAndRead, which loads one and reads the integer X. Three outcomes are kept apart: the
 * load succeeds and X is 7, the load succeeds and a single node reports an error, or the load
 * itself returns a status. The last test covers the order of calls around failed and repeated
 * loads.
 */
#include "LoadedNodes.h"
#include "simulator/Description.h"
#include "support/TempFolder.h"

using namespace xml;
using namespace std::string_literals;

namespace {

/// The status of the load, else of reading the integer X. The text lies in a block of exactly its size.
uint32_t LoadAndRead(const std::string& text, int64_t* pValue = nullptr)
{
    // Declared before nodes so that it outlives them, since they are connected to it.
    MemoryPort port;
    XmlParse nodes("");
    // The vector is gone once this condition has been evaluated, so the nodes read below cannot
    // lean on the caller's text. Its exact size leaves no terminating zero behind the last
    // character.
    if (const uint32_t nRet =
            nodes.XML_LoadFromData(&port, nullptr, std::vector(text.begin(), text.end()).data(), text.size()))
        return nRet;
    ZQ_LYNSOR_INT_VALUE_EX value{};
    const uint32_t nRet = nodes.GetIntValueEx("X", &value);
    if (pValue)
        *pValue = value.nCurValue;
    return nRet;
}

TEST(Load, TakesEveryLegalDress)
{
    const Text plain = Description(HostInteger("X", 7));
    // The byte B5 is the micro sign in Latin-1, and standing alone it is not valid UTF-8.
    const Text latin = Description(HostInteger("X", 7, Tag("ToolTip", "in \xB5s")));
    // The byte order mark of little-endian UTF-16; every ASCII character then becomes itself
    // followed by a zero byte.
    Text wide = "\xFF\xFE";
    for (const char ch : plain)
        wide += {ch, '\0'};
    // Each call gives one word with 32 one-bit entries of 8 invalidators each. The 125 words used
    // below make 4,000 nodes and 32,000 links.
    const auto structure = [](int nWord) {
        const Text properties = Repeat(8, [](int) { return Tag("pInvalidator", "X"); });
        const auto bit = [&](int i) {
            return Node("StructEntry", Numbered("B", 32 * nWord + i), properties + Tag("Bit", i));
        };
        return Tag("StructReg", At(4 * nWord) + Repeat(32, bit));
    };

    // Every text has to yield 7, however it is written. The character references, for example,
    // spell "0x07": &#48; is 0, then x, then a 0 from the CDATA section, and &#x37; is 7. Texts
    // with embedded zero bytes need the s suffix, as a plain literal would end at the first zero.
    const std::pair<const char*, Text> cases[] = {
        {"bare", plain},
        {"mark, declaration and padding",
         "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?>\r\n" + plain + "\0\0<junk"s},
        {"sixteen bits", wide + "\0\0"s},
        {"national encoding", "<?xml version='1.0' encoding='GB2312'?>" + latin},
        {"national encoding, declaration cut", latin},
        {"groups", Description("<Group Comment='a'><Group>" + HostInteger("X", 7) + "</Group></Group>")},
        {"unknown elements",
         Description("<Later Name='X'/>" + HostInteger("X", 7, "<Extension><Value>1</Value></Extension>"))},
        {"comments and spaces", Description(Node("Integer", "X", "<Value>\n 0x<!-- c -->7 </Value>"))},
        {"prefix", "<g:RegisterDescription xmlns:g='u'><g:Integer "
                   "Name='X'><g:Value>+7</g:Value></g:Integer></g:RegisterDescription>"},
        {"prefix on the root alone",
         "<g:RegisterDescription xmlns:g='u' xmlns='u'>" + HostInteger("X", 7) + "</g:RegisterDescription>"},
        {"character references", Description(Node("Integer", "X", Tag("Value", "&#48;x<![CDATA[0]]>&#x37;")))},
        {"many wide structures", Description(HostInteger("X", 7) + Repeat(125, structure))},
        {"entity", "<!DOCTYPE r [<!ENTITY n '7'>]>" + Description(Node("Integer", "X", Tag("Value", "&n;")))},
    };
    for (const auto& [pName, text] : cases)
    {
        // Reset for each case, so a 7 from the case before cannot pass.
        int64_t nValue = 0;
        EXPECT_OK(LoadAndRead(text, &nValue)) << pName;
        EXPECT_EQ(nValue, 7) << pName;
    }
}

TEST(Load, AnOddNodeCostsOnlyItself)
{
    const Text overOdd = Node("Integer", "X", Tag("pValue", "Odd"));
    // The statuses are those of reading X; the load itself has to succeed in every row, and Sound
    // must stay 7. In the rows that define a second Sound with 8, the first definition therefore
    // wins.
    const std::pair<Text, uint32_t> cases[] = {
        {Node("Integer", "X", Tag("Value", "1,5")), ZQ_LYNSOR_E_GC_ACCESS},
        {HostInteger("X", 1, "<Max/>"), ZQ_LYNSOR_E_GC_ACCESS},
        {Word("X", 0, Tag("Address", "12ab")), ZQ_LYNSOR_E_GC_ACCESS},
        {Word("X", 0, Tag("AccessMode", "R")), ZQ_LYNSOR_E_GC_ACCESS},
        {Node("IntReg", "X", At(0, 4, "X")), ZQ_LYNSOR_E_GC_ACCESS},
        {Node("IntConverter", "Odd", "") + Knife("X", "Odd", "X.Max"), ZQ_LYNSOR_E_GC_ACCESS},
        {Node("IntKey", "Odd", Tag("Key", 1)) + overOdd, ZQ_LYNSOR_E_GC_ACCESS},
        {Knife("X", "Sound", "1 +"), ZQ_LYNSOR_E_GC_PROPERTY},
        {Node("TextDesc", "Odd", "") + HostInteger("X", 1, Tag("pInvalidator", "Odd")), ZQ_LYNSOR_OK},
        {HostInteger("X", 1) + HostInteger("Sound", 8), ZQ_LYNSOR_OK},
        {HostInteger("X", 1) + HostInteger("", 8), ZQ_LYNSOR_OK},
        {Tag("StructReg", At(0) + Node("StructEntry", "X", Knife("Inline", "Sound", "X"))), ZQ_LYNSOR_OK},
    };
    for (const auto& [nodes, nStatus] : cases)
    {
        SCOPED_TRACE(nodes);
        LoadedNodes device(HostInteger("Sound", 7) + nodes + Node("Category", "Root", Tag("pFeature", "X")));
        EXPECT_EQ(device.Int("Sound"), 7);
        EXPECT_EQ(device.IntStatus("X"), nStatus);
    }

    // The entry with the empty value must not be taken for 0, so writing 0 is refused, while its
    // neighbour remains usable.
    LoadedNodes device(Feature("Enumeration", "Mode", 0, Node("EnumEntry", "Odd", "<Value/>") + Entry("Sound", 1)));
    EXPECT_EQ(device.nodes.SetEnumValue("Mode", 0), ZQ_LYNSOR_E_GC_ARGUMENT);
    EXPECT_OK(device.nodes.SetEnumValueByString("Mode", "Sound"));
}

TEST(Load, HostileFilesGiveStatuses)
{
    const TempFolder folder;
    // N0 takes its value from N1, N1 from N2 and so on, so reading N0 needs as many nested steps
    // as there are links.
    const auto chain = [](int i) { return Node("Integer", Numbered("N", i), Tag("pValue", Numbered("N", i + 1))); };
    // Each node adds the next one to itself by two paths, so the work doubles per level. Sixty
    // levels would take about 2 to the power of 60 evaluations, although the text is short and has
    // no cycle.
    const auto doubling = [](int i) {
        const Text next = Numbered("N", i + 1);
        return Node("IntSwissKnife", Numbered("N", i),
                    Node("pVariable", "A", next) + Node("pVariable", "B", next + "b") + Tag("Formula", "A+B")) +
               Node("Integer", next + "b", Tag("pValue", next));
    };
    // Each entity consists of nWidth references to the next, and the last one holds ten zeros.
    // With 10 and 10 the value would expand to 10 to the power of 11 characters; with 50,000 and 1
    // it stays ten characters long but is nested 50,000 deep.
    const auto entities = [](int nCount, int nWidth) {
        const auto entity = [&](int i) {
            return "<!ENTITY " + Numbered("e", i) + " '" +
                   Repeat(nWidth, [&](int) { return Numbered("&e", i + 1) + ";"; }) + "'>";
        };
        return "<!DOCTYPE r [" + Repeat(nCount, entity) + "<!ENTITY " + Numbered("e", nCount) + " '0000000000'>]>" +
               Description(Node("Integer", "X", Tag("Value", "&e0;")));
    };
    const Text first = Node("Integer", "X", Tag("pValue", "N0"));

    // Each text must end in a status instead of a crash or endless work. Some are refused by the
    // load, such as the reference to a node Y that does not exist. Others load, and the status
    // comes from reading X, as with the cycles. The external entity names a real file holding 7,
    // so an error for X shows that the file's content was not used as the value.
    const struct
    {
        const char* pName;
        Text text;
        uint32_t nStatus;
    } cases[] = {
        {"cut off", Description(HostInteger("X", 1)).substr(0, 250), ZQ_LYNSOR_E_GC_GENERIC},
        {"only padding", "\0\0\0"s, ZQ_LYNSOR_E_GC_GENERIC},
        {"other root", "<html>" + HostInteger("X", 1) + "</html>", ZQ_LYNSOR_E_GC_GENERIC},
        {"later schema",
         "<RegisterDescription SchemaMajorVersion='2'>" + HostInteger("X", 1) + "</RegisterDescription>",
         ZQ_LYNSOR_E_GC_GENERIC},
        {"dangling", Description(HostInteger("X", 1, Tag("pInvalidator", "Y"))), ZQ_LYNSOR_E_GC_GENERIC},
        {"deep nesting",
         Description(HostInteger("X", 1) + Repeat(50'000, [](int) { return "<Group>"; }) +
                     Repeat(50'000, [](int) { return "</Group>"; })),
         ZQ_LYNSOR_E_GC_GENERIC},
        {"external entity",
         "<!DOCTYPE r [<!ENTITY e SYSTEM '" + folder.Write("secret", "7") + "'>]>" +
             Description(Node("Integer", "X", Tag("Value", "&e;"))),
         ZQ_LYNSOR_E_GC_ACCESS},
        {"swelling entities", entities(10, 10), ZQ_LYNSOR_E_GC_GENERIC},
        {"deep entities", entities(50'000, 1), ZQ_LYNSOR_E_GC_GENERIC},
        {"value cycle", Description(first + Node("Integer", "N0", Tag("pValue", "X"))), ZQ_LYNSOR_E_GC_RUNTIME},
        {"limit cycle", Description(HostInteger("X", 1, Tag("pMax", "K")) + Knife("K", "X", "X.Max")),
         ZQ_LYNSOR_E_GC_RUNTIME},
        {"address cycle", Description(Word("X", 0, Tag("pAddress", "X"))), ZQ_LYNSOR_E_GC_RUNTIME},
        {"endless chain", Description(first + Repeat(5000, chain) + HostInteger("N5000", 1)), ZQ_LYNSOR_E_GC_RUNTIME},
        {"doubling web", Description(first + Repeat(60, doubling) + HostInteger("N60", 1)), ZQ_LYNSOR_E_GC_RUNTIME},
        {"division by zero", Description(HostInteger("Zero", 0) + Knife("X", "Zero", "1 / X")), ZQ_LYNSOR_E_GC_RUNTIME},
        {"deep formula", Description(Knife("X", "Device", Text(100'000, '-') + "1")), ZQ_LYNSOR_E_GC_PROPERTY},
        {"huge length", Description(Node("IntReg", "X", At(0, INT64_MAX))), ZQ_LYNSOR_E_GC_PROPERTY},
        {"bits outside", Description(Node("MaskedIntReg", "X", At(0) + Tag("Bit", 32))), ZQ_LYNSOR_E_GC_PROPERTY},
        {"value is no number", Description(Node("Integer", "X", Tag("pValue", "Device"))), ZQ_LYNSOR_E_GC_DYNAMICCAST},
    };
    for (const auto& [pName, text, nStatus] : cases)
        EXPECT_EQ(LoadAndRead(text), nStatus) << pName;

    // The load accepts the enormous length, so it is the read that has to refuse it before trying
    // to provide that much room.
    LoadedNodes device(Node("StringReg", "Text", At(0, INT64_MAX)));
    ZQ_LYNSOR_STRING_VALUE value{};
    EXPECT_EQ(device.nodes.GetStringValue("Text", &value), ZQ_LYNSOR_E_GC_RANGE);
}

TEST(Load, AFailedLoadLeavesNothingAndASecondLoadChangesNothing)
{
    const Text text = Description(HostInteger("X", 7));
    const auto zipped = sim::Zip("a.xml", {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    MemoryPort port;
    XmlParse nodes("");

    // A missing first port is refused, while LoadAndRead shows that the second may be null.
    EXPECT_EQ(nodes.XML_LoadFromData(nullptr, &port, text.data(), text.size()), ZQ_LYNSOR_E_PARAMETER);
    // One byte less cuts off the closing bracket of the root element.
    EXPECT_EQ(nodes.XML_LoadFromData(&port, &port, text.data(), text.size() - 1), ZQ_LYNSOR_E_GC_GENERIC);
    EXPECT_EQ(nodes.XML_LoadFromZip(&port, &port, zipped.data(), zipped.size() / 2), ZQ_LYNSOR_E_GC_GENERIC);
    // After three failed loads the object must behave as if nothing had been loaded.
    EXPECT_EQ(nodes.SetIntValue("X", 1), ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(nodes.InvalidateNodes(), ZQ_LYNSOR_E_CALLORDER);

    // The same object can still be loaded after those failures; once that has worked, a further
    // load is refused and X stays usable.
    EXPECT_OK(nodes.XML_LoadFromZip(&port, &port, zipped.data(), zipped.size()));
    EXPECT_EQ(nodes.XML_LoadFromData(&port, &port, text.data(), text.size()), ZQ_LYNSOR_E_GC_GENERIC);
    EXPECT_OK(nodes.SetIntValue("X", 1));
}

}  // namespace
