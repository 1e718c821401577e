// The waybill algorithm through the public interface.
#include "support/Eventually.h"
#include "support/OfflineHandle.h"
#include "support/ParcelFrame.h"
#include "support/ProcessUsage.h"
#include "support/ReaderHandle.h"

#include <cmath>
#include <gmock/gmock.h>
#include <numeric>
#include <turbojpeg.h>
#include <zbar.h>

namespace {

using sim::Bytes;
using testing::FieldsAre;

constexpr uint32_t kLocated = ZQ_LYNSOR_RESULT_CODES;
constexpr uint32_t kBoxed = ZQ_LYNSOR_RESULT_CODES_WAYBILL;

// FieldsAre matches the members by position, so their order counts. The pixels are one byte each,
// row by row without padding; At throws past the end, but an x beyond the width lands in the next
// row.
struct Picture
{
    int nWidth = 0;
    int nHeight = 0;
    Bytes pixels;

    int At(int x, int y) const { return pixels.at(y * nWidth + x); }
};

Bytes ImageOf(const ZQ_LYNSOR_WAYBILL_INFO& entry)
{
    return {entry.pImage, entry.pImage + entry.nImageLen};
}

Picture Decoded(const ZQ_LYNSOR_WAYBILL_INFO& entry)
{
    const std::unique_ptr<void, decltype(&tjDestroy)> decoder(tjInitDecompress(), tjDestroy);
    Picture picture;
    // The header gives the size for the buffer. The zeros in the second call take pitch, width and
    // height from the JPEG itself, which leaves rows without padding.
    tjDecompressHeader(decoder.get(), entry.pImage, entry.nImageLen, &picture.nWidth, &picture.nHeight);
    picture.pixels.resize(picture.nWidth * picture.nHeight);
    EXPECT_EQ(tjDecompress2(decoder.get(), entry.pImage, entry.nImageLen, picture.pixels.data(), 0, 0, 0, TJPF_GRAY, 0),
              0);
    return picture;
}

/// Scans rows only, so the code must lie level.
std::string Scan(const Picture& picture)
{
    zbar::Image image(picture.nWidth, picture.nHeight, "Y800", picture.pixels.data(), picture.pixels.size());
    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_X_DENSITY, 0);
    // No code, or more than one, gives an empty text, so a comparison with the printed text fails
    // on either.
    return scanner.scan(image) == 1 ? image.symbol_begin()->get_data() : "";
}

sim::Parcel SmallParcel(double fAngle = 17, std::string text = "4711")
{
    return sim::DrawParcel({.text = std::move(text),
                            .fAngle = fAngle,
                            .nImageWidth = 480,
                            .nImageHeight = 400,
                            .nLabelWidth = 300,
                            .nLabelHeight = 200});
}

/// A JPEG whose header claims another size.
Bytes WithClaimedSize(Bytes jpeg, uint16_t nWidth, uint16_t nHeight)
{
    // The marker FF C0 is followed by two bytes of length and one of precision, so height and then
    // width begin 5 bytes after its start, high byte first: 17000 is 42 68. The JPEG must be
    // baseline for the marker to be found.
    const uint8_t startOfFrame[] = {0xFF, 0xC0};
    const uint8_t size[] = {uint8_t(nHeight >> 8), uint8_t(nHeight), uint8_t(nWidth >> 8), uint8_t(nWidth)};
    std::ranges::copy(size, std::ranges::search(jpeg, startOfFrame).begin() + 5);
    return jpeg;
}

void SetKey(void* handle, const char* pKey, int32_t nValue, uint32_t nStatus = ZQ_LYNSOR_OK)
{
    EXPECT_EQ(ZQ_LYNSOR_Algorithm_SetIntValue(handle, pKey, nValue, ALGORITHM_TYPE_WAYBILL), nStatus)
        << pKey << " = " << nValue;
}

class Waybill : public testing::Test
{
protected:
    // A failed ASSERT returns from its function, which a constructor does not allow, hence the
    // call to Enable.
    Waybill() { Enable(); }

    void Enable() { ASSERT_EQ(ZQ_LYNSOR_SetAlgorithmEnable(m_handle, ALGORITHM_TYPE_WAYBILL), ZQ_LYNSOR_OK); }
    void Set(const char* pKey, int32_t nValue, uint32_t nStatus = ZQ_LYNSOR_OK)
    {
        SetKey(m_handle, pKey, nValue, nStatus);
    }

    int32_t Get(const char* pKey)
    {
        // None of the key ranges tested here contains -1, so a call that leaves the value
        // untouched is noticed.
        int32_t nValue = -1;
        EXPECT_EQ(ZQ_LYNSOR_Algorithm_GetIntValue(m_handle, pKey, &nValue, ALGORITHM_TYPE_WAYBILL), ZQ_LYNSOR_OK)
            << pKey;
        return nValue;
    }

    Picture Raw(const sim::Parcel& parcel, uint32_t nEventId = kBoxed)
    {
        // The output type stays GRAY on the handle after this call, so a test that wants BMP has
        // to set it afterwards. A grey image has no header, so its size comes from the entry.
        Set("WAYBILL_OutputImageType", ZQ_LYNSOR_IMAGE_GRAY);
        ParcelFrame frame(parcel, nEventId);
        EXPECT_EQ(frame.RunAlgorithm(m_handle), ZQ_LYNSOR_OK);
        EXPECT_EQ(frame.list.nImageType, ZQ_LYNSOR_IMAGE_GRAY);
        return {int(frame.Entry().fWidth), int(frame.Entry().fHeight), ImageOf(frame.Entry())};
    }

    OfflineHandle m_handle;
};

TEST(WaybillOfAReader, LabelsArriveUprightAndStillScan)
{
    sim::CReader reader;
    ReaderHandle handle(reader);
    ASSERT_EQ(handle.Open(), ZQ_LYNSOR_OK);
    ASSERT_EQ(ZQ_LYNSOR_SetAlgorithmEnable(handle, ALGORITHM_TYPE_WAYBILL), ZQ_LYNSOR_OK);
    ASSERT_EQ(ZQ_LYNSOR_StartGrabbing(handle), ZQ_LYNSOR_OK);

    for (const double fAngle : {0, 17, 90, 200})
    {
        const sim::Parcel parcel =
            sim::DrawParcel({.text = "ZQ4711", .fAngle = fAngle, .fOffsetX = 90, .fOffsetY = -30});
        // The label is 760 x 520. Located, it gets the margin keys; a device's box gets a tenth more.
        for (const auto& [nEventId, nWidth, nHeight] : {std::tuple(kLocated, 773, 533), {kBoxed, 836, 572}})
        {
            SCOPED_TRACE(testing::Message() << "event " << nEventId << " at " << fAngle << " degrees");
            ASSERT_TRUE(reader.Results().Send(sim::ResultFor(parcel, static_cast<uint16_t>(nEventId))));
            unsigned char* pImage = nullptr;
            ZQ_LYNSOR_CODEREADER_FRAME_INFO info;
            ASSERT_EQ(ZQ_LYNSOR_GetOneFrameTimeoutForCodeReader(handle, &pImage, &info, 20000), ZQ_LYNSOR_OK);
            ASSERT_EQ(info.pstWaybillList->nWaybillNum, 1);
            ASSERT_EQ(info.pstWaybillList->nImageType, ZQ_LYNSOR_IMAGE_JPEG);

            const ZQ_LYNSOR_WAYBILL_INFO& entry = info.pstWaybillList->stWaybill[0];
            const Picture label = Decoded(entry);
            ASSERT_NEAR(label.nWidth, nWidth, 8);
            ASSERT_NEAR(label.nHeight, nHeight, 8);
            EXPECT_EQ(entry.fWidth, label.nWidth);
            EXPECT_EQ(entry.fHeight, label.nHeight);
            // A device's box keeps its place in the frame, 640 + 90, and its angle within a half
            // turn, so 200 degrees is reported as -160. A located label reports 640 and an angle
            // near 0.
            EXPECT_EQ(entry.fCenterX, nEventId == kBoxed ? 730 : 640);
            EXPECT_NEAR(entry.fAngle, nEventId == kBoxed ? std::remainder(fAngle, 360) : 0, 0.01);
            EXPECT_EQ(Scan(label), "ZQ4711");

            // Probes count from the centre, as the size may be 8 pixels off. The corners of the
            // 760 x 520 label are 380 and 260 away, so 372 and 252 lie 8 pixels inside. The dark
            // square tells an upright label from one turned by a half.
            const auto fromCentre = [&](int x, int y) { return label.At(label.nWidth / 2 + x, label.nHeight / 2 + y); };
            EXPECT_LT(fromCentre(-295, -175), 100) << "the square belongs in the top left corner";
            for (const auto& [x, y] : {std::pair(-372, -252), {372, -252}, {372, 252}, {-372, 252}})
                EXPECT_GT(fromCentre(x, y), 180) << "each corner is paper";
        }
    }
}

/// Each callback looks at its label only after the other channel's frame has been processed and the module is gone.
TEST(WaybillOfAReader, EachChannelKeepsItsOwnLabel)
{
    // The test and the two callbacks meet through these counters. The object is declared before
    // the reader and the handle, so it outlives both. nDone rises only after the text is written,
    // so whoever has seen it reach 2 may read both texts.
    struct Shared
    {
        std::atomic<int> nEntered = 0;
        std::atomic<bool> bLook = false;
        std::atomic<int> nDone = 0;
        std::string texts[2];
    } shared;
    const auto onFrame = [](unsigned char*, ZQ_LYNSOR_CODEREADER_FRAME_INFO* pInfo, void* pUser) {
        Shared& state = *static_cast<Shared*>(pUser);
        ++state.nEntered;
        if (Eventually([&] { return state.bLook.load(); }))
            state.texts[pInfo->nChannelID] = Scan(Decoded(pInfo->pstWaybillList->stWaybill[0]));
        ++state.nDone;
    };

    sim::CReader reader({.nChannels = 2});
    ReaderHandle handle(reader);
    ASSERT_EQ(handle.Open(), ZQ_LYNSOR_OK);
    ASSERT_EQ(ZQ_LYNSOR_RegisterImageCallBackForCodeReader(handle, onFrame, &shared), ZQ_LYNSOR_OK);
    ASSERT_EQ(ZQ_LYNSOR_SetAlgorithmEnable(handle, ALGORITHM_TYPE_WAYBILL), ZQ_LYNSOR_OK);
    ASSERT_EQ(ZQ_LYNSOR_StartGrabbing(handle), ZQ_LYNSOR_OK);
    for (const uint16_t nChannel : {0, 1})
    {
        sim::Result result = sim::ResultFor(SmallParcel(0, nChannel ? "2222" : "1111"), kBoxed);
        result.nChannel = nChannel;
        ASSERT_TRUE(reader.Results(nChannel).Send(result));
    }

    // Both callbacks must be inside at once before the module is switched off and bLook is set. If
    // bLook were set earlier, a callback could read its label before the other frame or the
    // shutdown had a chance to disturb it.
    ASSERT_TRUE(Eventually([&] { return shared.nEntered == 2; }));
    EXPECT_EQ(ZQ_LYNSOR_SetAlgorithmEnable(handle, 0), ZQ_LYNSOR_OK);
    shared.bLook = true;
    ASSERT_TRUE(Eventually([&] { return shared.nDone == 2; }));
    EXPECT_THAT(shared.texts, testing::ElementsAre("1111", "2222"));
}

TEST_F(Waybill, RawAndBmpHoldTheSamePixels)
{
    // A box larger than a frame of odd width gives rows that need padding.
    sim::Parcel parcel =
        sim::DrawParcel({.nImageWidth = 301, .nImageHeight = 200, .nLabelWidth = 290, .nLabelHeight = 150});
    const Picture raw = Raw(parcel);
    ASSERT_THAT(raw, FieldsAre(301, 168, testing::SizeIs(301 * 168)));

    Set("WAYBILL_OutputImageType", ZQ_LYNSOR_IMAGE_BMP);
    ParcelFrame frame(parcel, kBoxed);
    ASSERT_EQ(frame.RunAlgorithm(m_handle), ZQ_LYNSOR_OK);
    EXPECT_EQ(frame.list.nImageType, ZQ_LYNSOR_IMAGE_BMP);

    Bytes expected = {'B', 'M'};
    const auto append = [&](uint32_t nWord) {
        expected.insert(expected.end(), (uint8_t*)&nWord, (uint8_t*)&nWord + 4);
    };
    // After the two letters come 13 little-endian words, which complete the 54 bytes of both
    // headers; 1024 bytes of palette make the pixels start at 1078. Rows of 301 are padded to 304,
    // the next multiple of 4. 0x00080001 holds one plane in its low half and 8 bits a pixel in its
    // high half.
    for (const uint32_t nWord : {1078 + 304 * 168, 0, 1078, 40, 301, 168, 0x00080001, 0, 0, 0, 0, 0, 0})
        append(nWord);
    // Blue, green and red are equal and the fourth byte is 0: grey 200 is 0x00C8C8C8.
    for (uint32_t nGrey = 0; nGrey < 256; ++nGrey)
        append(nGrey * 0x010101);
    // A positive height in a BMP means that the bottom row comes first; each row here ends in
    // three zero bytes.
    for (int y = 167; y >= 0; --y)
    {
        for (int x = 0; x < 304; ++x)
            expected.push_back(static_cast<uint8_t>(x < 301 ? raw.At(x, y) : 0));
    }
    EXPECT_EQ(ImageOf(frame.Entry()), expected);
}

TEST_F(Waybill, TheRotateFlagTurnsWideBoxesClockwiseAndLeavesTheEntrysSize)
{
    const sim::Parcel wide = SmallParcel();
    sim::Parcel tall = wide;
    tall.label.fWidth = 100;
    const Picture plain = Raw(wide), plainTall = Raw(tall), plainLocated = Raw(wide, kLocated);

    ZQ_LYNSOR_SetAlgorithmEnable(m_handle, 0);
    const ZQ_LYNSOR_CONFIG config = {.bRotateWaybill = 1};
    ASSERT_EQ(ZQ_LYNSOR_SetConfig(m_handle, &config), ZQ_LYNSOR_OK);
    Enable();

    Bytes turned;
    // A clockwise turn makes each column, read from the bottom up, a row: 1 2 3 over 4 5 6 becomes
    // 4 1, 5 2, 6 3.
    for (int x = 0; x < plain.nWidth; ++x)
    {
        for (int y = plain.nHeight - 1; y >= 0; --y)
            turned.push_back(static_cast<uint8_t>(plain.At(x, y)));
    }
    EXPECT_EQ(Raw(tall).pixels, plainTall.pixels);
    // The turned picture has rows of nHeight pixels, yet the entry still gives the unturned width
    // and height.
    EXPECT_THAT(Raw(wide), FieldsAre(plain.nWidth, plain.nHeight, turned));
    EXPECT_EQ(Raw(wide, kLocated).pixels, plainLocated.pixels);
}

TEST_F(Waybill, EnhancementKeysChangeThePictureAsDescribed)
{
    const sim::Parcel parcel = SmallParcel();
    const Picture plain = Raw(parcel);
    Bytes sorted = plain.pixels;
    std::ranges::sort(sorted);
    const double fCount = sorted.size(), fLeast = sorted.front(), fRange = sorted.back() - fLeast;
    const double fMean = std::accumulate(sorted.begin(), sorted.end(), 0.0) / fCount;
    // The grey that at least a fifth of the pixels do not exceed: of 1000 sorted pixels, the one
    // at index 199.
    const double fClip = sorted[std::lround(fCount * 0.2) - 1];
    const auto boxMean = [&](int x, int y) {
        // Mirrors with the edge pixel repeated: -1 becomes 0, -2 becomes 1, n becomes n - 1 and n
        // + 1 becomes n - 2.
        const auto mirror = [](int i, int n) { return std::min(std::max(i, -1 - i), 2 * n - 1 - i); };
        int nSum = 0;
        for (int i = 0; i < 25; ++i)
            nSum += plain.At(mirror(x + i % 5 - 2, plain.nWidth), mirror(y + i / 5 - 2, plain.nHeight));
        return nSum / 25;
    };

    // Each case gives its keys and what the grey v at (x, y) turns into. Method 2 maps the darkest
    // pixel to fClip and the lightest to 255, method 3 to 0 and 255. Method 4 takes the share of
    // pixels no lighter than v, so one at the median goes to about 127. The factors are
    // percentages: 140 spreads by 1.4 around the mean, and 150 adds 1.5 times the difference from
    // the box mean. No keys, method 5, and method 4 with enhancement off change nothing.
    const struct
    {
        std::vector<std::pair<const char*, int32_t>> keys;
        std::function<double(int v, int x, int y)> expected;  ///< Before it is limited and truncated.
    } cases[] = {
        {{}, [](int v, int, int) { return v; }},
        {{{"WAYBILL_EnhanceMethod", 5}}, [](int v, int, int) { return v; }},
        {{{"WAYBILL_EnhanceMethod", 4}, {"WAYBILL_EnhanceEnable", 0}}, [](int v, int, int) { return v; }},
        {{{"WAYBILL_EnhanceMethod", 2}, {"WAYBILL_ClipRatioLow", 20}},
         [&](int v, int, int) { return fClip + (v - fLeast) * (255 - fClip) / fRange + 0.5; }},
        {{{"WAYBILL_EnhanceMethod", 3}}, [&](int v, int, int) { return (v - fLeast) * 255 / fRange; }},
        {{{"WAYBILL_EnhanceMethod", 4}},
         [&](int v, int, int) { return 255 * (std::ranges::upper_bound(sorted, v) - sorted.begin()) / fCount; }},
        {{{"WAYBILL_ContrastFactor", 140}}, [&](int v, int, int) { return (v - fMean) * 1.4 + fMean + 0.5; }},
        {{{"WAYBILL_SharpenFactor", 150}, {"WAYBILL_KernelSize", 5}},
         [&](int v, int x, int y) { return v + 1.5 * (v - boxMean(x, y)); }},
    };
    for (const auto& test : cases)
    {
        // The module is made anew for each case, so that one case's keys do not reach the next.
        ZQ_LYNSOR_SetAlgorithmEnable(m_handle, 0);
        Enable();
        Set("WAYBILL_EnhanceEnable", 1);
        for (const auto& [pKey, nValue] : test.keys)
            Set(pKey, nValue);

        const Picture enhanced = Raw(parcel);
        ASSERT_EQ(enhanced.pixels.size(), plain.pixels.size());
        for (int i = 0; i < fCount; ++i)
        {
            const double fExpected = test.expected(plain.pixels[i], i % plain.nWidth, i / plain.nWidth);
            // Adding 0.5 turns the comparison into a test of truncation: for 73.9, pixel 73 is 0.4
            // away and passes, while 74 is 0.6 away and fails. The extra 0.001 allows for rounding
            // in the formula.
            ASSERT_NEAR(enhanced.pixels[i] + 0.5, std::clamp(fExpected, 0.0, 255.0), 0.501) << "case " << &test - cases;
        }
    }
}

TEST_F(Waybill, AFrameWithoutALinearFirstCodeIsPassedThrough)
{
    // BMP is asked for, yet the result must stay JPEG: such a frame is handed on byte for byte,
    // not encoded again.
    Set("WAYBILL_OutputImageType", ZQ_LYNSOR_IMAGE_BMP);
    const sim::Parcel parcel = SmallParcel();
    for (const auto& [nCodes, nType] : {std::pair(0, 128), {1, 1}, {2, 2}, {1, 131}})
    {
        ParcelFrame frame(parcel);
        frame.pCodes->nCodeNum = nCodes;
        frame.Code().nCodeType = nType;
        ASSERT_EQ(frame.RunAlgorithm(m_handle), ZQ_LYNSOR_OK);
        EXPECT_EQ(frame.list.nWaybillNum, 1);
        EXPECT_EQ(frame.list.nImageType, ZQ_LYNSOR_IMAGE_JPEG);
        // One entry covers the whole 480 x 400 frame from its centre at no angle, and its image
        // does not start at the caller's JPEG buffer.
        EXPECT_THAT(frame.Entry(),
                    FieldsAre(240, 200, 480, 400, 0, 0, testing::Ne(frame.jpeg.data()), testing::_, 0, testing::_));
        EXPECT_EQ(ImageOf(frame.Entry()), parcel.jpeg);
    }
}

TEST_F(Waybill, KeysHaveTheirDefaultsAndRanges)
{
    const std::tuple<const char*, int32_t, int32_t, int32_t> keys[] = {
        {"WAYBILL_Ability", 63, 1, 63},
        {"WAYBILL_Max_Width", 5472, 0, 65535},
        {"WAYBILL_Max_Height", 3648, 0, 65535},
        {"WAYBILL_JpgQuality", 80, 1, 100},
        {"WAYBILL_OutputImageType", 2, 1, 3},
        {"WAYBILL_EnhanceEnable", 0, 0, 1},
        {"WAYBILL_MinWidth", 100, 15, 2592},
        {"WAYBILL_MinHeight", 100, 10, 2048},
        {"WAYBILL_MaxWidth", 3072, 15, INT32_MAX},
        {"WAYBILL_MaxHeight", 2048, 10, INT32_MAX},
        {"WAYBILL_MorphTimes", 0, 0, 10},
        {"WAYBILL_GrayLow", 0, 0, 255},
        {"WAYBILL_GrayMid", 70, 0, 255},
        {"WAYBILL_GrayHigh", 130, 0, 255},
        {"WAYBILL_BinaryAdaptive", 1, 0, 1},
        {"WAYBILL_BoundaryRow", 10, 0, 2000},
        {"WAYBILL_BoundaryCol", 11, 0, 2000},
        {"WAYBILL_MaxBillBarHightRatio", 20, 1, 100},
        {"WAYBILL_MaxBillBarWidthRatio", 5, 1, 100},
        {"WAYBILL_MinBillBarHightRatio", 5, 1, 100},
        {"WAYBILL_MinBillBarWidthRatio", 2, 1, 100},
        {"WAYBILL_EnhanceMethod", 1, 1, 5},
        {"WAYBILL_ClipRatioLow", 1, 0, 100},
        {"WAYBILL_ClipRatioHigh", 99, 0, 100},
        {"WAYBILL_ContrastFactor", 100, 1, 10000},
        {"WAYBILL_SharpenFactor", 0, 0, 10000},
        {"WAYBILL_KernelSize", 3, 3, 15},
        {"WAYBILL_CodeBoundaryRow", 0, 0, 2000},
        {"WAYBILL_CodeBoundaryCol", 0, 0, 2000},
    };
    // The refused values come first, to show that they leave the default in place. Keys are not
    // checked against each other: WAYBILL_MaxWidth takes 15 while WAYBILL_MinWidth still stands at
    // 2592.
    for (const auto& [pKey, nDefault, nLeast, nGreatest] : keys)
    {
        Set(pKey, nLeast - 1, ZQ_LYNSOR_E_PARAMETER);
        // Adding 1u avoids signed overflow: INT32_MAX becomes INT32_MIN, which lies below the
        // range and is refused too.
        Set(pKey, static_cast<int32_t>(nGreatest + 1u), ZQ_LYNSOR_E_PARAMETER);
        EXPECT_EQ(Get(pKey), nDefault) << pKey;
        Set(pKey, nLeast);
        Set(pKey, nGreatest);
        EXPECT_EQ(Get(pKey), nGreatest) << pKey;
    }
    Set("WAYBILL_Unknown", 1, ZQ_LYNSOR_E_PARAMETER);
}

TEST_F(Waybill, KeysSurviveFramesThatOutgrowTheEngineInEitherDirection)
{
    Set("WAYBILL_BoundaryCol", 100);
    const auto frameOf = [](int nWidth, int nHeight) {
        return sim::DrawParcel(
            {.text = "4711", .nImageWidth = nWidth, .nImageHeight = nHeight, .nLabelWidth = 300, .nLabelHeight = 200});
    };
    // The second fits the size that every call announces, but not the engine that the first one left.
    for (const auto& [nWidth, nHeight] : {std::pair(5600, 220), {480, 400}})
    {
        // The cut is about the label's 300 plus the key's 100. With the default of 11 it would be
        // near 313, so 402 shows that the key is in force in the engine that made this cut.
        EXPECT_NEAR(Raw(frameOf(nWidth, nHeight), kLocated).nWidth, 402, 4);
        EXPECT_EQ(Get("WAYBILL_Max_Width"), nWidth);
    }

    EXPECT_EQ(ParcelFrame(frameOf(600, 8)).RunAlgorithm(m_handle), ZQ_LYNSOR_E_RESOURCE) << "too low for any engine";
    EXPECT_NEAR(Raw(SmallParcel(0), kLocated).nWidth, 402, 4);
    EXPECT_EQ(Get("WAYBILL_BoundaryCol"), 100);
}

TEST_F(Waybill, ACutOutMayBeLargerThanAFrameThatFillsTheBuffers)
{
    Set("WAYBILL_BoundaryRow", 2000);
    Set("WAYBILL_MinBillBarWidthRatio", 100);
    const sim::Parcel parcel =
        sim::DrawParcel({.nImageWidth = 5474, .nImageHeight = 202, .nLabelWidth = 400, .nLabelHeight = 180});
    // The cut is two pixels larger than the frame each way, 1117104 bytes against 1105748, so a
    // buffer of the frame's size would be 11356 bytes short.
    EXPECT_THAT(Raw(parcel, kLocated), FieldsAre(5476, 204, testing::SizeIs(5476 * 204)));
}

TEST_F(Waybill, AFailingEntryHasNoImageAndLeavesTheOthersAlone)
{
    ParcelFrame frame(SmallParcel(), kBoxed);
    std::ranges::fill(frame.list.stWaybill, ZQ_LYNSOR_WAYBILL_INFO(frame.Entry()));
    frame.list.stWaybill[1].fWidth = -5;
    frame.list.stWaybill[2].fWidth = 0;  // Is cut, but cannot be encoded.
    // A pointer that was there before the run must be cleared when the entry fails, not passed
    // back.
    frame.list.stWaybill[2].pImage = frame.jpeg.data();
    // Both counts are far above the limit; the run has to cut the list down to
    // ZQ_LYNSOR_MAX_WAYBILLS.
    frame.list.nWaybillNum = frame.pCodes->nCodeNum = 1000;

    ASSERT_EQ(frame.RunAlgorithm(m_handle), ZQ_LYNSOR_OK);
    EXPECT_EQ(frame.list.nWaybillNum, ZQ_LYNSOR_MAX_WAYBILLS);
    EXPECT_EQ(frame.list.stWaybill[1].fWidth, -5);
    for (const int i : {1, 2})
    {
        EXPECT_EQ(frame.list.stWaybill[i].pImage, nullptr);
        EXPECT_EQ(frame.list.stWaybill[i].nImageLen, 0);
    }
    EXPECT_EQ(Scan(Decoded(frame.list.stWaybill[49])), "4711");
    EXPECT_NE(frame.list.stWaybill[49].pImage, frame.Entry().pImage);
}

TEST_F(Waybill, HostileFramesGiveAStatusAndTheNextFrameWorks)
{
    // Each case spoils a fresh frame just before the run. spoil is a plain function pointer, so
    // the lambdas cannot capture and work only on the frame they are given. Odd values are not
    // errors in themselves: an angle of 1e30 degrees and a box beside the frame still give an
    // image.
    const struct
    {
        const char* pName;
        void (*spoil)(ParcelFrame&);
        uint32_t nStatus;
        uint32_t nEventId = kBoxed;
    } cases[] = {
        {"negative box", [](ParcelFrame& f) { f.Entry().fHeight = -400; }, ZQ_LYNSOR_E_UNKNOWN},
        {"huge box", [](ParcelFrame& f) { f.Entry().fWidth = 2e7; }, ZQ_LYNSOR_E_UNKNOWN},
        {"box at infinity", [](ParcelFrame& f) { f.Entry().fCenterX = INFINITY; }, ZQ_LYNSOR_E_UNKNOWN},
        {"box angle not a number", [](ParcelFrame& f) { f.Entry().fAngle = NAN; }, ZQ_LYNSOR_E_UNKNOWN},
        {"box angle of many turns", [](ParcelFrame& f) { f.Entry().fAngle = 1e30f; }, ZQ_LYNSOR_OK},
        {"box beside the frame", [](ParcelFrame& f) { f.Entry().fCenterY = -5000; }, ZQ_LYNSOR_OK},
        {"code angle", [](ParcelFrame& f) { f.Code().nAngle = INT32_MIN; }, ZQ_LYNSOR_E_UNKNOWN},
        {"code corner", [](ParcelFrame& f) { f.Code().stCorner[2].x = INT32_MAX; }, ZQ_LYNSOR_E_UNKNOWN, kLocated},
        {"not JPEG", [](ParcelFrame& f) { f.info.enPixelType = 0x01080001; }, ZQ_LYNSOR_E_PARAMETER},
        {"garbage", [](ParcelFrame& f) { std::ranges::fill(f.jpeg, 0x5A); }, ZQ_LYNSOR_E_CODEC},
        {"truncated", [](ParcelFrame& f) { f.jpeg.resize(f.jpeg.size() / 2); }, ZQ_LYNSOR_E_CODEC},
        {"announced smaller", [](ParcelFrame& f) { --f.info.nWidth; }, ZQ_LYNSOR_E_CODEC},
        {"announced vast", [](ParcelFrame& f) { f.info.nWidth = f.info.nHeight = 65535; }, ZQ_LYNSOR_E_CODEC, kLocated},
        {"claims to be vast",
         [](ParcelFrame& f) {
             // The announced size has to agree with the header, since a mismatch alone gives
             // ZQ_LYNSOR_E_CODEC, as in the cases above. Only then does the size itself, 17000 x
             // 17000 or 289 million pixels, lead to ZQ_LYNSOR_E_RESOURCE.
             f.info.nWidth = f.info.nHeight = 17000;
             f.jpeg = WithClaimedSize(f.jpeg, 17000, 17000);
         },
         ZQ_LYNSOR_E_RESOURCE},
    };
    const sim::Parcel parcel = SmallParcel();
    const Picture expected = Raw(parcel);
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.pName);
        ParcelFrame frame(parcel, test.nEventId);
        test.spoil(frame);
        EXPECT_EQ(frame.RunAlgorithm(m_handle), test.nStatus);
        EXPECT_EQ(frame.Entry().pImage != nullptr, test.nStatus == ZQ_LYNSOR_OK);
        EXPECT_EQ(Get("WAYBILL_Max_Width"), 5472) << "the engine was made anew";
        EXPECT_EQ(Raw(parcel).pixels, expected.pixels);
    }
}

TEST_F(Waybill, AFrameThatDoesNotDecodeLeavesTheEngineAsItWas)
{
    const sim::Parcel parcel = SmallParcel();
    const Picture expected = Raw(parcel);
    // Measured after one good frame, so that the memory the engine needs anyway is not counted as
    // growth.
    const long nBefore = AddressSpaceBytes();
    for (int i = 0; i < 3; ++i)
    {
        ParcelFrame frame(parcel, kLocated);
        frame.info.nWidth = frame.info.nHeight = 16000;
        frame.jpeg = WithClaimedSize(frame.jpeg, 16000, 16000);
        EXPECT_EQ(frame.RunAlgorithm(m_handle), ZQ_LYNSOR_E_CODEC);
        EXPECT_EQ(frame.Entry().pImage, nullptr);
    }
    // One grey plane of 16000 x 16000 takes 256 million bytes. Three kept ones would be 768
    // million, above the limit of 536870912.
    EXPECT_LT(AddressSpaceBytes() - nBefore, 512l << 20);
    EXPECT_EQ(Get("WAYBILL_Max_Width"), 5472);
    EXPECT_EQ(Get("WAYBILL_Max_Height"), 3648);
    EXPECT_EQ(Raw(parcel).pixels, expected.pixels);
}

/// A label of 1000 x 700 whose code's bars are as dark as the belt, alone or on a box of 1800 x 1400.
sim::ParcelConfig LargeLabel(double fAngle, int nBoxGrey)
{
    // The box's centre is 250 and 200 pixels away from the label's, so a cut around the middle of
    // the box would not be centred on the label.
    return {.fAngle = fAngle,
            .nImageWidth = 3072,
            .nImageHeight = 2048,
            .nLabelWidth = 1000,
            .nLabelHeight = 700,
            .nInkGrey = 25,
            .nPaperGrey = 228,
            .nBoxWidth = 1800,
            .nBoxHeight = 1400,
            .fBoxOffsetX = 250,
            .fBoxOffsetY = -200,
            .nBoxGrey = static_cast<uint8_t>(nBoxGrey),
            .nNoise = 6};
}

void ExpectLargeLabelCutOut(void* handle, const sim::ParcelConfig& config)
{
    SCOPED_TRACE(testing::Message() << config.fAngle << " degrees");
    const sim::Parcel parcel = sim::DrawParcel(config);
    ParcelFrame frame(parcel, kLocated);
    ASSERT_EQ(frame.RunAlgorithm(handle), ZQ_LYNSOR_OK);
    const Picture label = Decoded(frame.Entry());
    // A tenth of each side is allowed for margins; a cut that takes in the whole 1800 x 1400 box
    // fails here.
    EXPECT_NEAR(label.nWidth, 1000, 100);
    EXPECT_NEAR(label.nHeight, 700, 70);
    EXPECT_EQ(Scan(label), parcel.code.text);

    const auto fromCentre = [&](int x, int y) { return label.At(label.nWidth / 2 + x, label.nHeight / 2 + y); };
    EXPECT_LT(fromCentre(-390, -240), 100) << "the square belongs in the top left corner";
    EXPECT_GT(fromCentre(390, 240), 150) << "and paper in the opposite one";
}

TEST_F(Waybill, ALabelAloneUnderUnevenLightIsCutOutWhole)
{
    for (const double fAngle : {0, 17, 133})
    {
        // A box that the label covers lights the label alone.
        sim::ParcelConfig config = LargeLabel(fAngle, 228);
        config.nBoxWidth = config.nLabelWidth;
        config.nBoxHeight = config.nLabelHeight;
        config.fBoxOffsetX = config.fBoxOffsetY = 0;
        config.nUnevenLightPercent = 30;
        ExpectLargeLabelCutOut(m_handle, config);
    }
}

/// The box's shade, darker than the level between the code's bars and spaces, or lighter.
class WaybillOnABox : public Waybill, public testing::WithParamInterface<int>
{};

TEST_P(WaybillOnABox, TheLabelIsCutFromItUprightAndStillScans)
{
    for (const double fAngle : {0, 17, 133, 271})
        ExpectLargeLabelCutOut(m_handle, LargeLabel(fAngle, GetParam()));
}

// The ink is 25 and the paper 228, so the level between them is about 126: 40 and 110 lie below
// it, 140, 165 and 185 above.
INSTANTIATE_TEST_SUITE_P(Greys, WaybillOnABox, testing::Values(40, 110, 140, 165, 185));

}  // namespace
