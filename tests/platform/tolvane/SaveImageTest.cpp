/*
 * Round-trips a smooth synthetic scene through the library: the scene is sampled, laid out in the
 * pixel format under test, saved as BMP or JPEG, decoded with TurboJPEG and compared with the
 * scene. One table of formats drives both the round trip and the size-limit test, so a new row is
 * covered by both. The fixture holds a handle and the output of the latest save, which the next
 * save replaces, so a result needed later must be copied first. The last test saves to a file
 * through a separate function and handle.
 */
#include "platform/tolvane/Tolvane.h"
#include "support/OfflineHandle.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <array>
#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;
using Rgb = std::array<int, 3>;

constexpr int kHeight = 15;

/// Smooth, so that interpolation and JPEG stay close, and different in every channel and direction.
Rgb Scene(int x, int y)
{
    // Up to 33 by 15 pixels, red stays within 152 to 230, green within 90 to 150 and blue within
    // 20 to 64, so nothing clips.
    return {230 - 2 * x - y, 90 + x + 2 * y, 20 + 2 * y + x / 2};
}

// Apart from kPacked, the value is the number of significant bits, from which Frame() derives its
// shift.
enum Storage
{
    kPacked = 0,
    k8 = 8,
    k10 = 10,
    k12 = 12,
    k16 = 16,
};

/// The order of the samples: "G" is grey, "/" parts the rows of a Bayer pattern, "|" parts planes.
struct Format
{
    uint32_t nCode;
    std::string_view order;
    Storage storage;

    bool IsGrey() const { return order == "G"; }
    // Bayer patterns need interpolation and YUV pixels share their chroma, so neither comes back
    // exactly.
    bool IsLossless() const { return order.find_first_of("/Y") == std::string_view::npos; }
};

const Format kFormats[] = {
    {0x01080001, "G", k8},          {0x01100003, "G", k10},         {0x01100005, "G", k12},
    {0x01100007, "G", k16},         {0x010C0004, "G", kPacked},     {0x010C0006, "G", kPacked},
    {0x01080008, "GR/BG", k8},      {0x01080009, "RG/GB", k8},      {0x0108000A, "GB/RG", k8},
    {0x0108000B, "BG/GR", k8},      {0x0110000C, "GR/BG", k10},     {0x0110000D, "RG/GB", k10},
    {0x0110000E, "GB/RG", k10},     {0x0110000F, "BG/GR", k10},     {0x01100010, "GR/BG", k12},
    {0x01100011, "RG/GB", k12},     {0x01100012, "GB/RG", k12},     {0x01100013, "BG/GR", k12},
    {0x0110002E, "GR/BG", k16},     {0x0110002F, "RG/GB", k16},     {0x01100030, "GB/RG", k16},
    {0x01100031, "BG/GR", k16},     {0x010C0026, "GR/BG", kPacked}, {0x010C0027, "RG/GB", kPacked},
    {0x010C0028, "GB/RG", kPacked}, {0x010C0029, "BG/GR", kPacked}, {0x010C002A, "GR/BG", kPacked},
    {0x010C002B, "RG/GB", kPacked}, {0x010C002C, "GB/RG", kPacked}, {0x010C002D, "BG/GR", kPacked},
    {0x0210001F, "UYVY", k8},       {0x02100032, "YUYV", k8},       {0x02180014, "RGB", k8},
    {0x02180015, "BGR", k8},        {0x02200016, "RGBA", k8},       {0x02200017, "BGRA", k8},
    {0x02300033, "RGB", k16},       {0x02180021, "R|G|B", k8},
};

// The position of the letter in "RGBAYUV" indexes the values, so it must be one of these seven.
// Adding 0.5 makes the cast round to the nearest integer.
uint8_t Sample(char channel, Rgb colour)
{
    const auto [r, g, b] = colour;
    const double fLuma = 0.299 * r + 0.587 * g + 0.114 * b;
    const double values[] = {
        1.0 * r, 1.0 * g, 1.0 * b, 255, fLuma, 128 + (b - fLuma) / 1.772, 128 + (r - fLuma) / 1.402};
    return static_cast<uint8_t>(values[std::string_view("RGBAYUV").find(channel)] + 0.5);
}

Bytes Samples(std::string_view order, int nWidth)
{
    Bytes samples;
    if (order == "R|G|B")
    {
        for (const char* pPlane : {"R", "G", "B"})
            std::ranges::copy(Samples(pPlane, nWidth), std::back_inserter(samples));
        return samples;
    }
    for (int i = 0; i < nWidth * kHeight; ++i)
    {
        const int x = i % nWidth;
        const int y = i / nWidth;
        // A Bayer pixel gives one letter: in "GR/BG", x = 1 and y = 1 pick index 1 * 3 + 1 = 4,
        // the last G. A YUV pixel gives luma and one chroma sample. The chroma alternates with i
        // and not x, so at width 33 the second row of "UYVY" starts with "VY".
        std::string_view channels = order;
        if (order.find('/') != std::string_view::npos)
            channels = order.substr(y % 2 * 3 + x % 2, 1);
        else if (order.find('Y') != std::string_view::npos)
            channels = order.substr(i % 2 * 2, 2);
        for (const char channel : channels)
            samples.push_back(Sample(channel, Scene(x, y)));
    }
    return samples;
}

/// The bits below the top eight are all set, and must be dropped.
Bytes Frame(const Format& format, int nWidth)
{
    Bytes frame;
    for (const uint8_t nSample : Samples(format.order, nWidth))
    {
        // Two packed samples share three bytes, the middle one holding the low bits of both. At
        // width 33 there are 495 samples in 742 bytes, as the last one has no partner and gets no
        // middle byte.
        if (format.storage == kPacked && frame.size() % 3 == 1)
            frame.push_back(0xFF);
        // Sets all the lower bits: at 10 bits, 200 becomes 201 * 4 - 1 = 803, and 803 >> 2 is 200
        // again. Words are stored low byte first.
        const int nWord = format.storage > k8 ? ((nSample + 1) << (format.storage - 8)) - 1 : nSample;
        frame.push_back(static_cast<uint8_t>(nWord));
        if (format.storage > k8)
            frame.push_back(static_cast<uint8_t>(nWord >> 8));
    }
    frame.shrink_to_fit();
    return frame;
}

Bytes DecodeBmp(const Bytes& file, int nWidth)
{
    const TempFolder folder;
    const std::string path = folder.Write("image.bmp", std::string(file.begin(), file.end()));
    int nFileWidth = 0;
    int nFileHeight = 0;
    int nFormat = TJPF_RGB;
    uint8_t* pPixels = tjLoadImage(path.c_str(), &nFileWidth, 1, &nFileHeight, &nFormat, 0);
    // A failed load or an unexpected width gives an empty result, on which at() in MeanError()
    // throws.
    Bytes pixels(pPixels, pPixels + (pPixels && nFileWidth == nWidth ? 3 * nWidth * nFileHeight : 0));
    tjFree(pPixels);
    return pixels;
}

Bytes DecodeJpeg(const Bytes& file, int nWidth)
{
    Bytes pixels(3 * nWidth * kHeight);
    tjhandle decoder = tjInitDecompress();
    EXPECT_EQ(tjDecompress2(decoder, file.data(), file.size(), pixels.data(), nWidth, 0, kHeight, TJPF_RGB, 0), 0);
    tjDestroy(decoder);
    return pixels;
}

double MeanError(const Bytes& pixels, int nWidth, bool bGrey)
{
    // The grey formats carry the scene's green samples and decode to three equal channels.
    const Bytes expected = Samples(bGrey ? "GGG" : "RGB", nWidth);
    double fSum = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        fSum += std::abs(pixels.at(i) - expected[i]);
    return fSum / static_cast<double>(expected.size());
}

class SaveImage : public testing::Test
{
protected:
    // The source is a copy, so it stays valid while m_file is replaced. The library is told nRoom
    // as the capacity, and m_file is then cut to the length it reports, which starts at zero.
    uint32_t Save(Bytes source, uint64_t nPixelType, int nWidth, uint32_t nImageType, size_t nRoom = 50'000,
                  int nHeight = kHeight)
    {
        m_file = Bytes(nRoom);
        ZQ_LYNSOR_SAVE_IMAGE_PARAM param{
            .pData = source.data(),
            .nDataLen = static_cast<uint32_t>(source.size()),
            .enPixelType = nPixelType,
            .nWidth = static_cast<uint16_t>(nWidth),
            .nHeight = static_cast<uint16_t>(nHeight),
            .pImageBuffer = m_file.data(),
            .nBufferSize = static_cast<uint32_t>(nRoom),
            .nImageType = nImageType,
            .nJpgQuality = 95,
        };
        const uint32_t nRet = ZQ_LYNSOR_SaveImage(m_handle, &param);
        m_file.resize(param.nImageLen);
        return nRet;
    }

    OfflineHandle m_handle;
    Bytes m_file;
};

}  // namespace

TEST_F(SaveImage, EveryFormatDecodesToItsPicture)
{
    for (const Format& format : kFormats)
    {
        // Width 33 leaves Bayer cells and chroma pairs incomplete, and its 99-byte RGB rows need
        // padding to 100 in a BMP.
        for (const int nWidth : {32, 33})
        {
            SCOPED_TRACE(testing::Message() << "width " << nWidth << ", format " << std::hex << format.nCode);
            ASSERT_EQ(Save(Frame(format, nWidth), format.nCode, nWidth, ZQ_LYNSOR_IMAGE_BMP), 0u);
            EXPECT_LE(MeanError(DecodeBmp(m_file, nWidth), nWidth, format.IsGrey()), format.IsLossless() ? 0 : 1.5);

            ASSERT_EQ(Save(Frame(format, nWidth), format.nCode, nWidth, ZQ_LYNSOR_IMAGE_JPEG), 0u);
            const Bytes jpeg = m_file;
            EXPECT_LE(MeanError(DecodeJpeg(jpeg, nWidth), nWidth, format.IsGrey()), 2.5);
            ASSERT_EQ(Save(jpeg, ZQ_LYNSOR_PIXEL_JPEG, nWidth, ZQ_LYNSOR_IMAGE_BMP), 0u);
            // Both sides decode the same JPEG, so its loss plays no part and the pixels must be
            // identical.
            EXPECT_EQ(DecodeBmp(m_file, nWidth), DecodeJpeg(jpeg, nWidth));
        }
    }
}

TEST_F(SaveImage, ASourceOrBufferThatIsOneByteShortIsRefused)
{
    for (const Format& format : kFormats)
    {
        SCOPED_TRACE(testing::Message() << std::hex << format.nCode);
        Bytes frame = Frame(format, 33);
        for (const uint32_t nImageType : {ZQ_LYNSOR_IMAGE_BMP, ZQ_LYNSOR_IMAGE_JPEG})
        {
            ASSERT_EQ(Save(frame, format.nCode, 33, nImageType), 0u);
            // The roomy first save yields the exact size, which must then suffice, while one byte
            // less must not.
            const size_t nNeeded = m_file.size();
            EXPECT_EQ(Save(frame, format.nCode, 33, nImageType, nNeeded), 0u);
            EXPECT_EQ(Save(frame, format.nCode, 33, nImageType, nNeeded - 1), ZQ_LYNSOR_E_BUFSMALL);
        }
        frame.pop_back();
        EXPECT_EQ(Save(frame, format.nCode, 33, ZQ_LYNSOR_IMAGE_BMP), ZQ_LYNSOR_E_PARAMETER);
    }
}

TEST_F(SaveImage, BadInputGivesItsStatusAndTheNextImageWorks)
{
    const Bytes plenty(10'000, 0x55);
    EXPECT_EQ(Save(plenty, 0x026000C0, 8, ZQ_LYNSOR_IMAGE_BMP), ZQ_LYNSOR_E_SUPPORT);
    EXPECT_EQ(Save(plenty, 0x01100025, 8, ZQ_LYNSOR_IMAGE_JPEG), ZQ_LYNSOR_E_SUPPORT);
    EXPECT_EQ(Save(plenty, ZQ_LYNSOR_PIXEL_MONO8, 8, ZQ_LYNSOR_IMAGE_GRAY), ZQ_LYNSOR_E_SUPPORT);
    EXPECT_EQ(Save(plenty, ZQ_LYNSOR_PIXEL_MONO8, 0, ZQ_LYNSOR_IMAGE_BMP), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(Save(plenty, 0x01080009, 1, ZQ_LYNSOR_IMAGE_BMP, 1000, 1), 0u);

    ASSERT_EQ(Save(Samples("RGB", 32), ZQ_LYNSOR_PIXEL_RGB8, 32, ZQ_LYNSOR_IMAGE_JPEG), 0u);
    const Bytes jpeg = m_file;
    EXPECT_EQ(Save(jpeg, ZQ_LYNSOR_PIXEL_JPEG, 31, ZQ_LYNSOR_IMAGE_BMP), ZQ_LYNSOR_E_BUFSMALL);
    // The full byte count is 4295032830, which 32 bits would reduce to 65534.
    EXPECT_NE(Save(jpeg, ZQ_LYNSOR_PIXEL_JPEG, 65535, ZQ_LYNSOR_IMAGE_BMP, 50'000, 21846), 0u);  // x 3 wraps 32 bits.
    // No JPEG header, a file cut after 170 bytes, and one without its last 40. The good image
    // after each shows that the handle still works after the failure.
    for (const Bytes& broken : {plenty, Bytes(jpeg.begin(), jpeg.begin() + 170), Bytes(jpeg.begin(), jpeg.end() - 40)})
    {
        EXPECT_EQ(Save(broken, ZQ_LYNSOR_PIXEL_JPEG, 32, ZQ_LYNSOR_IMAGE_JPEG), ZQ_LYNSOR_E_CODEC);
        EXPECT_EQ(Save(jpeg, ZQ_LYNSOR_PIXEL_JPEG, 32, ZQ_LYNSOR_IMAGE_JPEG), 0u);
    }
}

TEST(Tolvane, SavesToAFile)
{
    const TempFolder folder;
    const Bytes grey = Samples("G", 5);
    ZQ_QRN_SAVE_PARAM param{.nWidth = 5, .nHeight = 3, .pData = grey.data(), .nDataLen = 15};
    void* handle = ZQ_QRN_CreateHandle();
    EXPECT_EQ(ZQ_QRN_SaveImageToFileEx2(handle, &param, (folder / "a.bmp").c_str()), 0u);
    // An 8-bit BMP has 54 bytes of headers and 256 palette entries of 4 bytes, 1078 in all; rows
    // of 5 are padded to 8.
    EXPECT_EQ(folder.Read("a.bmp").size(), 1078u + 8 * 3);
    // On Linux this device can be opened but fails writes as if the disk were full.
    EXPECT_EQ(ZQ_QRN_SaveImageToFileEx2(handle, &param, "/dev/full"), ZQ_LYNSOR_E_LOCAL_FILE);
    ZQ_QRN_DestroyHandle(handle);
}
