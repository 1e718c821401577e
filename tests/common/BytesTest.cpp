/*
 * Checks that reading and writing bytes stop for good at the first overrun, and that an XML
 * declaration is cut only behind a byte order mark.
 */
#include "common/ByteWriter.h"
#include "common/Unzip.h"

#include <gtest/gtest.h>

TEST(ByteReader, AnOverrunSticksAndReadsAsNothing)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    ByteReader in(bytes);
    EXPECT_EQ(in.U16Be(), 0x0102);
    EXPECT_EQ(in.U32Le(), 0x06050403u);
    EXPECT_TRUE(in.Bytes(0).empty());
    EXPECT_FALSE(in.Overrun());

    // Position 2 plus this length wraps round to 1, so a plain sum would seem to fit.
    EXPECT_TRUE(in.Seek(2).Bytes(UINT64_MAX).empty());
    EXPECT_EQ(in.Seek(0).U8(), 0);
    EXPECT_TRUE(in.Overrun());
}

TEST(ByteWriter, StopsAtTheEndOfItsBuffer)
{
    uint8_t buffer[7];
    ByteWriter out(buffer);
    // Five of seven bytes are used when the four-byte number fails, and the last byte is then
    // dropped although it would fit.
    out.U16Be(0x4142).Text("CDEFG", 3).U32Be(1).U8(2);
    EXPECT_TRUE(out.Overrun());
    EXPECT_EQ(AsText(out.Written()), "ABCDE");
}

TEST(XmlDeclaration, IsCutOnlyBehindAByteOrderMark)
{
    const std::pair<std::string, std::string> cases[] = {
        {"\xEF\xBB\xBF<?xml version='1.0'?>\n<a/>", "<a/>"},
        {"\xEF\xBB\xBF<?xml?><a/>", "<a/>"},
        {"\xEF\xBB\xBF<?xml?>", ""},
        {"\xEF\xBB\xBF<a><?pi?></a>", "\xEF\xBB\xBF<a><?pi?></a>"},
        {"\xEF\xBB\xBF<?xml ?", "\xEF\xBB\xBF<?xml ?"},
        {"<?xml?><a/>", "<?xml?><a/>"},
    };
    for (const auto& [text, expected] : cases)
    {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        // The cut moves the rest to the front and returns how many bytes to drop from the end.
        bytes.resize(bytes.size() - CutXmlDeclaration(bytes));
        EXPECT_EQ(AsText(bytes), expected);
    }
}
