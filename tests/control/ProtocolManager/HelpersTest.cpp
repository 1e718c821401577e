/*
 * Checks two helpers that need no device: unpacking a zipped description, and deriving size and
 * kind from a pixel format code. Both run over tables of inputs with the expected results beside
 * them.
 */
#include "Modules/ProtocolManager/Base/Common.h"
#include "Modules/ProtocolManager/Base/PixelFormat.h"
#include "simulator/Description.h"

#include <gtest/gtest.h>

using namespace nsZqLynsor;

namespace {

TEST(ZippedDescription, LosesOnlyADeclarationBehindAByteOrderMark)
{
    // Only the pair of byte order mark and declaration is cut, along with the line break behind
    // it. A declaration without the mark stays, and a text that consists of nothing else becomes
    // empty.
    const std::pair<std::string, std::string> cases[] = {
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<Root/>", "<Root/>"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>", ""},
        {"<?xml version=\"1.0\"?>\n<Root/>", "<?xml version=\"1.0\"?>\n<Root/>"},
    };
    for (const auto& [file, expected] : cases)
    {
        const sim::Bytes zip = sim::Zip("Reader.xml", sim::View(file));
        sim::Bytes output(file.size());
        uint32_t nLength = 0;
        // An empty output asks for the size, which is that of the uncut text. In the first case 32
        // bytes are requested, and 7 remain after the cut.
        EXPECT_EQ(GetXmlDataFromZipData("", zip, {}, nLength), ZQ_LYNSOR_E_BUFSMALL);
        EXPECT_EQ(nLength, file.size());
        ASSERT_EQ(GetXmlDataFromZipData("", zip, output, nLength), ZQ_LYNSOR_OK);
        EXPECT_EQ(AsText(output).substr(0, nLength), expected);
    }

    uint32_t nLength = 0;
    // Data that is no archive and an archive with an empty entry are both resource errors,
    // although the output is empty here too.
    EXPECT_EQ(GetXmlDataFromZipData("", sim::Pattern(100), {}, nLength), ZQ_LYNSOR_E_RESOURCE);
    EXPECT_EQ(GetXmlDataFromZipData("", sim::Zip("Empty.xml", {}), {}, nLength), ZQ_LYNSOR_E_RESOURCE);
}

TEST(PixelFormat, CodeGivesSizeAndKind)
{
    const struct
    {
        uint32_t nFormat;
        // Three pixels expose the rounding: at 12 bits each they take 36 bits, and 4 bytes are
        // expected, rounded down. 0x12345678 gives 9, which is three bytes for each pixel.
        uint64_t nBytesOfThreePixels;
        std::string kinds;  // Custom, Rgb conversion, Mono with high bits, Bayer.
    } cases[] = {
        {0x01080001, 3, ""},  {0x81080001, 3, "C"},  {0x0108000B, 3, "RB"}, {0x010C0006, 4, "M"},
        {0x810C0006, 4, "C"}, {0x01100031, 6, "RB"}, {0x81100031, 9, ""},   {0x02100032, 6, "R"},
        {0x02180014, 9, ""},  {0x82200017, 12, "C"}, {0x81203006, 12, ""},  {0x8230004B, 9, "C"},
        {0x023000B9, 18, ""}, {0x82400064, 24, "C"}, {0x82603001, 36, ""},  {0x12345678, 9, ""},
    };
    for (const auto& [nFormat, nBytes, kinds] : cases)
    {
        // The letters are appended in the order C, R, M, B, and the table has to spell them in
        // that order.
        std::string actual = IsCustomPixelFormat(nFormat) ? "C" : "";
        actual += IsRgbConversionFormat(nFormat) ? "R" : "";
        actual += IsMonoHighBitFormat(nFormat) ? "M" : "";
        actual += IsBayerFormat(nFormat) ? "B" : "";
        EXPECT_EQ(actual, kinds) << std::hex << nFormat;
        EXPECT_EQ(GetFrameSize(nFormat, 3, 1), nBytes) << std::hex << nFormat;
    }
    // 65536 × 65536 pixels of two bytes make 2^33 bytes, which a 32-bit product could not hold.
    EXPECT_EQ(GetFrameSize(0x01100007, 1 << 16, 1 << 16), uint64_t{1} << 33);
}

}  // namespace
