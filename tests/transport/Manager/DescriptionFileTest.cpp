#include "support/TransportHandle.h"

#include <gmock/gmock.h>

using namespace sim;

namespace {

const std::string kMark = "\xEF\xBB\xBF";
const std::string kDeclaration = "<?xml version=\"1.0\"?>";

class DescriptionFile : public testing::Test
{
protected:
    void Serve(const std::string& file, bool bZipped)
    {
        reader.SetDescriptionFile(bZipped ? Zip("a.xml", View(file)) : Copy(View(file)), bZipped ? "a.zip" : "a.xml");
    }

    /// The buffer starts full of what could be taken for the end of a declaration.
    uint32_t Fetch(size_t nBufferSize = 1 << 20)
    {
        text.clear();
        while (text.size() < nBufferSize)
            text += text.size() % 2 ? '>' : '?';
        const uint32_t nRet = ZQ_GIGE_GetGenICamXML(handle, text.data(), text.size(), &nLength);
        text.resize(nRet == 0 ? nLength : 0);
        return nRet;
    }

    CReader reader;
    TransportHandle handle;
    std::string text;
    uint32_t nLength = 0;
};

TEST_F(DescriptionFile, IsReadOncePerHandle)
{
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_EQ(handle.Connect(reader), 0u);
        ASSERT_EQ(Fetch(), 0u);
        EXPECT_EQ(text, reader.Xml());
        handle.Disconnect();
    }
    EXPECT_EQ(reader.Control().Commands(cmd::kReadMem, reg::kDescription).size(), 1u);
}

TEST_F(DescriptionFile, OnlyAZippedFileLosesItsMarkAndDeclaration)
{
    ASSERT_EQ(handle.Connect(reader), 0u);
    const std::tuple<bool, std::string, std::string> cases[] = {
        {true, reader.Xml(), reader.Xml()},
        {true, kMark + kDeclaration + "\r\n<a/>", "\n<a/>"},
        {true, kMark + "<a><?pi?></a>", kMark + "<a><?pi?></a>"},
        {true, kMark + "<?xml ", kMark + "<?xml "},
        {false, kMark + kDeclaration + "<a/>", kMark + kDeclaration + "<a/>"},
    };
    for (const auto& [bZipped, served, expected] : cases)
    {
        Serve(served, bZipped);
        ASSERT_EQ(Fetch(), 0u);
        EXPECT_EQ(text, expected);
    }
}

TEST_F(DescriptionFile, ANewNameOrAddressReplacesTheHeldCopy)
{
    reader.SetDescriptionFile(View("<a/>"), "a.xml");
    ASSERT_EQ(handle.Connect(reader), 0u);

    reader.SetDescriptionFile(View("<b/>"), "b.xml");
    ASSERT_EQ(Fetch(), 0u);
    EXPECT_EQ(text, "<b/>");

    reader.Memory().Store(reg::kScratch, View("<c/>"));
    reader.SetUrl("local:b.xml;0x20000000;4?SchemaVersion=1.1.0");
    ASSERT_EQ(Fetch(), 0u);
    EXPECT_EQ(text, "<c/>");
}

TEST_F(DescriptionFile, ABufferMustHoldAllOfIt)
{
    ASSERT_EQ(handle.Connect(reader), 0u);
    Serve("<abc/>", false);
    EXPECT_EQ(Fetch(5), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(Fetch(6), 0u);

    Serve("<abcd/>", true);
    EXPECT_EQ(Fetch(6), ZQ_LYNSOR_E_BUFSMALL);
    EXPECT_EQ(nLength, 7u);
    EXPECT_EQ(Fetch(7), 0u);
}

TEST_F(DescriptionFile, AFailedReadOrADamagedArchiveIsNoSuccess)
{
    ASSERT_EQ(handle.Connect(reader), 0u);
    Bytes archive = Zip("a.xml", View(reader.Xml()));
    reader.SetDescriptionFile(archive, "good.zip");
    reader.Inject(Fault::Refuse(status::kBusy).At(reg::kDescription + 536));
    EXPECT_EQ(Fetch(), ZQ_LYNSOR_E_GEV_BUSY);
    EXPECT_EQ(Fetch(), 0u);

    archive[archive.size() / 2] ^= 0x55;
    reader.SetDescriptionFile(archive, "damaged.zip");
    EXPECT_EQ(Fetch(), ZQ_LYNSOR_E_BAD_PACKET);
    reader.SetDescriptionFile(View("<a/>"), "none.zip");
    EXPECT_EQ(Fetch(), ZQ_LYNSOR_E_BAD_PACKET);
}

TEST_F(DescriptionFile, ABadUrlFailsTheConnectAndIsForgotten)
{
    const std::pair<const char*, uint32_t> cases[] = {
        {"File:a.xml;1000;10", ZQ_LYNSOR_E_RESOURCE},        {"Local:a.txt;1000;10", ZQ_LYNSOR_E_RESOURCE},
        {"a.xml Local:a;1000;10", ZQ_LYNSOR_E_RESOURCE},     {"Local:a.xml;1000", ZQ_LYNSOR_E_RESOURCE},
        {"Local:a.xml;1000;0", ZQ_LYNSOR_E_BAD_PACKET},      {"Local:a.zip;1000;1000001", ZQ_LYNSOR_E_BAD_PACKET},
        {"Local:a.xml;FFFFFFF0;20", ZQ_LYNSOR_E_BAD_PACKET}, {"Local:a.xml;100001000;10", ZQ_LYNSOR_E_BAD_PACKET},
    };
    for (const auto& [pUrl, nExpected] : cases)
    {
        reader.SetUrl(pUrl);
        EXPECT_EQ(handle.Connect(reader), nExpected) << pUrl;
    }
    Serve("<a/>", false);
    EXPECT_EQ(handle.Connect(reader), 0u);
}

}  // namespace
