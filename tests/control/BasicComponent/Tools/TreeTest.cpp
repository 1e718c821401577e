/*
 * Walks a node tree by its records: root, children, and a feature record per child, which is read,
 * edited and written back, with the port's memory as proof of what arrived. The second test drives
 * lists and reference walks past their ends to show where they stop. Each test reuses a single
 * node list, so what is needed from it must be copied before the next call fills it.
 */
#include "LoadedNodes.h"
#include "common/Text.h"
#include "genapi/Interfaces.h"

using namespace xml;
using namespace GenApi_3_0;
using testing::FieldsAre;

namespace {

Text Category(const Text& name, std::initializer_list<const char*> features)
{
    Text content;
    for (const char* pFeature : features)
        content += Tag("pFeature", pFeature);
    return Node("Category", name, content);
}

// Only the type and the name are filled in, which is enough for the tree to find a node; the other
// fields are zero.
ZQ_LYNSOR_XML_NODE Named(const char* pName, EInterfaceType type)
{
    ZQ_LYNSOR_XML_NODE node{type};
    CopyText(node.chName, pName);
    return node;
}

TEST(Tree, IsBrowsedFromItsRootAndEditedByItsRecords)
{
    LoadedNodes device(
        Category("Root", {"Image"}) +
        Category("Image", {"Int", "Real", "Flag", "Text", "Raw", "Go", "Mode", "Device", "Secret"}) +
        Feature("Integer", "Int", 0,
                Tag("Max", 9) + Tag("DisplayName", "Number") + Tag("ToolTip", Text(600, 't')) +
                    Tag("Visibility", "Guru")) +
        Feature("Float", "Real", 4, Tag("Max", 8)) + Feature("Boolean", "Flag", 8) +
        Node("StringReg", "Text", At(0x100, 80)) + Node("Register", "Raw", At(0x200)) +
        Feature("Command", "Go", 12, Tag("CommandValue", 6)) +
        Feature("Enumeration", "Mode", 16, Repeat(70, [](int i) { return Entry(Numbered("M", i), i); })) +
        Word("Secret", 20, Tag("AccessMode", "WO")));
    // Eighty characters fill the whole register and leave no terminator, so reading has to stop at
    // the register's length.
    device.port.Poke(0x100, Text(80, 's'));
    device.port.SetWord(0, 3);

    ZQ_LYNSOR_XML_NODE root{};
    const auto pList = std::make_unique<ZQ_LYNSOR_XML_NODE_LIST>();
    EXPECT_OK(device.nodes.XML_GetRootNode(&root));
    EXPECT_OK(device.nodes.XML_GetChildren(&root, pList.get()));
    // A copy, because the next call overwrites the list that holds it.
    const ZQ_LYNSOR_XML_NODE image = pList->stNodes[0];
    EXPECT_OK(device.nodes.XML_GetChildren(&image, pList.get()));
    ASSERT_EQ(pList->nNodeNum, 9);

    std::map<Text, ZQ_LYNSOR_XML_FEATURE> features;
    for (int i = 0; i < pList->nNodeNum; ++i)
        EXPECT_OK(device.nodes.XML_GetNodeFeature(&pList->stNodes[i], &features[pList->stNodes[i].chName]));
    EXPECT_EQ(device.nodes.XML_GetNodeFeature(&image, &features["Image"]), ZQ_LYNSOR_E_SUPPORT);

    // References into a std::map stay valid while the later lookups add keys.
    auto& integer = features["Int"].stTyped;
    auto& mode = features["Mode"].stGeneral;
    EXPECT_THAT(integer.stInteger, FieldsAre(3, 0, 9, 1));
    EXPECT_STREQ(integer.chDisplayName, "Number");
    // Long texts are cut to what the record holds: 511 of 600 characters here, 63 of the 80 in
    // Text below.
    EXPECT_EQ(integer.chToolTip, Text(511, 't'));
    EXPECT_EQ(integer.nVisibility, Guru);
    EXPECT_THAT(features["Real"].stTyped.stFloat, FieldsAre(0, 0, 8));
    EXPECT_EQ(features["Text"].stTyped.chValue, Text(63, 's'));
    EXPECT_EQ(features["Raw"].stTyped.nAddress, 0x200);
    EXPECT_EQ(features["Device"].stGeneral.nPortAccessMode, RW);
    EXPECT_EQ(features["Secret"].stTyped.nAccessMode, WO);
    // Seventy entries exist, but the record lists 64. The register still holds 0, hence M0 below.
    EXPECT_EQ(mode.nSymbolicNum, 64U);
    EXPECT_STREQ(mode.chCurSymbolic, "M0");

    integer.stInteger.nValue = 4;
    features["Real"].stTyped.stFloat.fValue = 5;
    features["Flag"].stTyped.bValue = 1;
    CopyText(features["Text"].stTyped.chValue, "ab");
    CopyText(mode.chCurSymbolic, "M7");
    // The first seven children, Int to Mode. Raw is the one that cannot be updated, and updating
    // Go runs the command, which puts its 6 at address 12.
    for (int i = 0; i < 7; ++i)
    {
        const auto& node = pList->stNodes[i];
        EXPECT_EQ(device.nodes.XML_UpdateNodeFeature(node.nInterfaceType, &features[node.chName]),
                  node.nInterfaceType == intfIRegister ? ZQ_LYNSOR_E_SUPPORT : ZQ_LYNSOR_OK);
    }
    // The length is given because the literal holds zero bytes. The words are Int, Real, Flag, Go
    // and Mode.
    EXPECT_EQ(device.port.Peek(0, 20), Text("\0\0\0\4\0\0\0\5\0\0\0\1\0\0\0\6\0\0\0\7", 20));
    EXPECT_EQ(device.port.Peek(0x100, 3), Text("ab", 3));
    CopyText(mode.chCurSymbolic, "Other");
    EXPECT_EQ(device.nodes.XML_UpdateNodeFeature(intfIEnumeration, &features["Mode"]), ZQ_LYNSOR_E_UNKNOWN);
}

TEST(Tree, ListsAndWalksAreBounded)
{
    const auto references = [](int nCount, const char* pTag) {
        return Repeat(nCount, [&](int i) { return Tag(pTag, Numbered("N", i)); });
    };
    LoadedNodes device(Node("Category", "Root", references(129, "pFeature")) +
                       Repeat(129, [](int i) { return HostInteger(Numbered("N", i), 0); }) +
                       Node("Integer", "X", Tag("pValue", "R")) + Word("R", 0, references(12, "pInvalidator")) +
                       Node("Integer", "Loop", Tag("pValue", "Loop")));

    const auto pList = std::make_unique<ZQ_LYNSOR_XML_NODE_LIST>();
    const auto root = Named("Root", intfICategory);
    const auto absent = Named("Absent", intfICategory);
    EXPECT_EQ(device.nodes.XML_GetChildren(&root, pList.get()), ZQ_LYNSOR_E_BUFSMALL);
    // The list is filled to its end although the call reports that it was too small for the 129
    // children.
    EXPECT_EQ(pList->nNodeNum, 128);
    EXPECT_EQ(device.nodes.XML_GetChildren(&absent, pList.get()), ZQ_LYNSOR_E_PARAMETER);

    // pUser is the list handed to SetUserPointers, so the checks below see what the callback was
    // given.
    const auto keep = [](uint32_t, ZQ_LYNSOR_XML_FEATURE*, ZQ_LYNSOR_XML_NODE_LIST* pInvalidated, void* pUser) {
        *static_cast<ZQ_LYNSOR_XML_NODE_LIST*>(pUser) = *pInvalidated;
    };
    device.nodes.SetUserPointers(keep, pList.get());
    ZQ_LYNSOR_XML_FEATURE feature{};
    const auto node = Named("X", intfIInteger);
    EXPECT_OK(device.nodes.XML_GetNodeFeature(&node, &feature));
    // Writing X reaches R, whose twelve references are cut to the first ten, N0 to N9, in the
    // callback's list.
    EXPECT_OK(device.nodes.XML_UpdateNodeFeature(intfIInteger, &feature));
    EXPECT_EQ(pList->nNodeNum, 10);
    EXPECT_STREQ(pList->stNodes[9].chName, "N9");
    EXPECT_EQ(pList->stNodes[9].nInterfaceType, intfIInteger);

    ZQ_LYNSOR_XML_INVALIDATOR_LIST invalidators{};
    // Loop refers to itself, so the walk must end in an error instead of running forever.
    EXPECT_EQ(device.nodes.GetInvalidators("Loop", &invalidators), ZQ_LYNSOR_E_GC_GENERIC);
}

}  // namespace
