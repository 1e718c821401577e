/*
 * Checks the image primitives of the engine on small planes, mostly with results worked out by
 * hand, and the box mean against a direct sum. Many primitives take the same plane as source and
 * target, and those that need working memory get it from the caller as a scratch block. The
 * remaining checks cover the rules for image descriptors and the detection of processor features.
 */
#include "Modules/Algorithm/WaybillEngine/Primitives/Arithmetic.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Channels.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Filters.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Statistics.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Tone.h"
#include "TestImage.h"

namespace nsWaybill {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::FieldsAre;

TEST(ImageCheck, EachFormatHasItsRules)
{
    uint8_t p[1];
    // Size is judged before the planes, as the case with height 0 and no plane shows. Format 101
    // refuses an odd width, while 103 takes an odd height. In the 205 case the step equals the
    // width and is still too small; a multiple of 2^30 no longer fits a signed 32-bit number, so
    // the needed step must not wrap.
    const std::pair<ZQB_IMAGE, uint32_t> cases[] = {
        {{1, 640, 480, {640}, {p}}, ZQB_OK},
        {{1, 640, 480, {639}, {p}}, ZQB_E_IMAGE_STEP},
        {{1, 640, 480, {640}, {}}, ZQB_E_IMAGE_PLANE},
        {{307, 640, 0, {640}, {}}, ZQB_E_IMAGE_SIZE},
        {{101, 641, 480, {641, 321, 321}, {p, p, p}}, ZQB_E_IMAGE_SIZE},
        {{102, 640, 480, {640, 320}, {p, p}}, ZQB_E_IMAGE_STEP},
        {{103, 640, 481, {640, 320, 320}, {p, p, p}}, ZQB_OK},
        {{204, 8, 8, {8, 8, 8, 8}, {p, p, p}}, ZQB_E_IMAGE_PLANE},
        {{205, 1 << 30, 1, {1 << 30}, {p}}, ZQB_E_IMAGE_STEP},
        {{999, 640, 480, {640}, {p}}, ZQB_E_IMAGE_FORMAT},
    };
    for (const auto& test : cases)
        EXPECT_EQ(ZQB_MapErrorCode(ZQB_CheckImage(&test.first)), test.second) << &test - cases;
    EXPECT_EQ(ZQB_MapErrorCode(ZQB_CheckImage(nullptr)), ZQB_E_NULL);
}

TEST(Cpu, FeaturesAreThoseThatTheCompilerFinds)
{
    EXPECT_EQ(HasSse42(), __builtin_cpu_supports("sse4.2") != 0);
    EXPECT_EQ(ZQB_GetAvxLevel() == 2, __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(ZQB_HasFma(), __builtin_cpu_supports("fma") != 0);
}

TEST(Otsu, TakesTheFirstBestLevelAndNeverSplitsASingleOne)
{
    Histogram histogram{};
    EXPECT_EQ(ZQB_OtsuThreshold(histogram), 0);
    // With one level there is nothing to split; rounding at some counts must not make a split look
    // better than none.
    for (int32_t nCount = 1; nCount < 3000; ++nCount)
    {
        histogram[201] = nCount;
        ASSERT_EQ(ZQB_OtsuThreshold(histogram), 0) << nCount;
    }
    histogram[40] = 2000;
    histogram[50] = 900;
    // 201 still holds 2999 from the loop. Each level from 50 to 200 parts the same pixels, and the
    // first of them wins.
    EXPECT_EQ(ZQB_OtsuThreshold(histogram), 50);
    EXPECT_EQ(ZQB_OtsuFraction(std::vector<float>(histogram.begin(), histogram.end())), 50.0f / 256);
}

TEST(Statistics, MasksLeavePixelsOut)
{
    const TestImage image({2, 2}, {10, 20, 30, 250}), mask({2, 2}, {0, 1, 9, 0}), nothing({2, 2});
    EXPECT_THAT(ZQB_MinMaxMasked8u(image, mask), FieldsAre(20, 30));
    // With nothing selected the minimum stays above the maximum.
    EXPECT_THAT(ZQB_MinMaxMasked8u(image, nothing), FieldsAre(255, 0));
    EXPECT_EQ(ZQB_MeanMasked8u(image, mask), 25);
    EXPECT_EQ(ZQB_MeanMasked8u(image, nothing), 0);
    EXPECT_EQ(ZQB_Mean(image.Part({0, 0, 2, 0})), 0);
    EXPECT_EQ(ZQB_NormHistogram8u(image)[250], 0.25f);
}

TEST(Tone, EachOperationGivesItsKnownValues)
{
    using Operation = uint32_t (*)(Plane8u);
    // The two full-range stretches differ in rounding: 101 maps to 2.55, which gives 3 in one and
    // 2 in the other. Contrast about the mean of 137.75 takes 100 to 137.75 - 3 * 37.75 = 24.5,
    // rounded to 25. Brightness and contrast take 150 to 1.5 * 150 - 151 = 74.
    const std::pair<Operation, Pixels> cases[] = {
        {[](Plane8u p) { return ZQB_ClipStretch8u(p, p, 0.5f, 0.6f); }, {101, 103, 178, 255}},
        {[](Plane8u p) { return ZQB_ClipStretch8u(p, p, 0, 1); }, {0, 3, 128, 255}},
        {[](Plane8u p) { return ZQB_MinMaxStretch8u(p, p); }, {0, 2, 127, 255}},
        {[](Plane8u p) { return ZQB_Equalize8u(p, p); }, {63, 127, 191, 255}},
        {[](Plane8u p) { return ZQB_EqualizeAbove8u(p, p, 0.4f); }, {100, 101, 191, 255}},
        {[](Plane8u p) { return ZQB_ContrastAboutMean8u(p, p, 3); }, {25, 28, 175, 255}},
        {[](Plane8u p) { return ZQB_BrightnessContrast8u(p, p, -151, 0.5f); }, {0, 1, 74, 149}},
    };
    for (const auto& test : cases)
    {
        const TestImage image({4, 1}, {100, 101, 150, 200});
        EXPECT_EQ(test.first(image), ZQB_OK);
        EXPECT_EQ(image.All(), test.second) << &test - cases;
    }
}

TEST(Tone, AFlatImageIsNotStretchedAndEqualisesToWhiteAtAnySize)
{
    // The large image has 19961856 pixels; times 255 that exceeds 32 bits.
    const TestImage small({41, 1}, 90), large({5472, 3648}, 90);
    EXPECT_EQ(ZQB_ClipStretch8u(small, small, 0.01f, 0.99f), ZQB_OK);
    EXPECT_EQ(ZQB_MinMaxStretch8u(small, small), ZQB_OK);
    EXPECT_THAT(small.All(), Each(90));
    for (const Plane8u image : {Plane8u(small), Plane8u(large)})
    {
        EXPECT_EQ(ZQB_Equalize8u(image, image), ZQB_OK);
        EXPECT_EQ(image.pData[0], 255);
    }
}

TEST(BoxMean, IsThatOfBruteForceWithMirroredBorders)
{
    const TestImage src({17, 12}, Noise()), dst({17, 12});
    // Repeats the border pixel: -1 becomes 0, -2 becomes 1, and n becomes n - 1. One reflection is
    // enough because no kernel exceeds the image.
    const auto mirror = [](int i, int n) { return std::min(std::max(i, -1 - i), 2 * n - 1 - i); };
    for (const Size kernel : {Size{1, 1}, {3, 3}, {4, 4}, {2, 7}, {17, 12}})
    {
        const TestImage expected(src.GetSize(), [&](int x, int y) {
            int nSum = 0;
            for (int i = 0; i < int(kernel.Area()); ++i)
                nSum += src.At(mirror(x - kernel.nWidth / 2 + i % kernel.nWidth, 17),
                               mirror(y - kernel.nHeight / 2 + i / kernel.nWidth, 12));
            return nSum / kernel.Area();
        });
        ZQB_BoxMean8u(src, dst, kernel, FencedBytes(256));
        EXPECT_EQ(dst.All(), expected.All()) << kernel.nWidth;
    }
}

TEST(Sharpen, TakesAnyKernelThatFitsTheImage)
{
    // A column of 200 white pixels sums to 51000, beyond the range of a signed 16-bit number.
    const TestImage white({200, 200}, 255), dst({200, 200});
    const FencedBytes scratch(2048);
    EXPECT_EQ(ZQB_Sharpen8u(white, dst, 200, 5, scratch), ZQB_OK);
    EXPECT_THAT(dst.All(), Each(255));
    EXPECT_EQ(ZQB_Sharpen8u(white, dst, 201, 5, scratch), ZQB_E_ARGUMENT);
}

TEST(FloatImages, AreNeitherRoundedNorLimited)
{
    const float src[] = {0, 301, 0, 301};
    float dst[4];
    EXPECT_EQ(ZQB_Sharpen32f(Packed(src, {2, 2}), Packed(dst, {2, 2}), 2, 1, FencedBytes(128)), ZQB_OK);
    // The second column has a mean of 150.5 under the kernel, so it becomes 301 + 150.5.
    EXPECT_THAT(dst, ElementsAre(0, 451.5f, 0, 451.5f));
    EXPECT_EQ(ZQB_ContrastAboutMean32f(Packed(src, {2, 2}), Packed(dst, {2, 2}), 2), ZQB_OK);
    EXPECT_THAT(dst, ElementsAre(-150.5f, 451.5f, -150.5f, 451.5f));
}

template <typename T>
Plane<T> One(T& value)
{
    return Packed(&value, {1, 1});
}

TEST(Arithmetic, NarrowSumsSaturateAndEverythingElseWraps)
{
    uint8_t nByte = 200, nByteResult = 0;
    int16_t nShort = -32000;
    int32_t nInt = 0;
    std::complex<float> complex = {1, 2};

    ZQB_AddConst(One(nByte), 100, One(nByteResult));
    EXPECT_EQ(nByteResult, 255);
    ZQB_Sub(One(nByte), One(nByteResult), One(nByteResult));
    EXPECT_EQ(nByteResult, 0);
    ZQB_SubConst(One(nShort), 1000, One(nShort));
    EXPECT_EQ(nShort, INT16_MIN);
    ZQB_Add(One(nByte), One(nByte), One(nInt));
    EXPECT_EQ(nInt, 400);
    ZQB_AddConst(One(nInt), INT32_MAX, One(nInt));
    // 400 + INT32_MAX is 2^31 + 399, which wraps round to this value.
    EXPECT_EQ(nInt, INT32_MIN + 399);
    ZQB_MulConstInPlace(One(nByte), 2);
    EXPECT_EQ(nByte, 144);
    ZQB_MulConst(One(complex), {3, 4}, One(complex));
    EXPECT_EQ(complex, std::complex<float>(-5, 10));
}

TEST(Channels, SplitAndMergeRespectTheSteps)
{
    // Steps count elements: each row holds three samples and one of padding.
    const uint16_t interleaved[] = {1, 2, 3, 0, 4, 5, 6, 0};
    uint16_t a[2], b[2], c[2], merged[6];
    EXPECT_EQ(ZQB_SplitC3<uint16_t>({interleaved, 4, 1, 2}, {{a, b, c}, 1}), ZQB_OK);
    EXPECT_THAT(b, ElementsAre(2, 5));
    EXPECT_EQ(ZQB_MergeC3<uint16_t>({{c, b, a}, 1}, {merged, 3, 1, 2}), ZQB_OK);
    EXPECT_THAT(merged, ElementsAre(3, 2, 1, 6, 5, 4));
    EXPECT_EQ(ZQB_SplitC3<uint16_t>({interleaved, 2, 1, 2}, {{a, b, c}, 1}), ZQB_E_PLANE_STEP);
    // A missing plane is reported even though the width is 0.
    EXPECT_EQ(ZQB_MergeC3<uint16_t>({{a, nullptr, c}, 1}, {merged, 3, 0, 2}), ZQB_E_NULL);
}

}  // namespace
}  // namespace nsWaybill
