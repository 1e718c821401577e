/*
 * Compares rotated cuts and resizes of grey planes with values worked out by hand or by formula,
 * and the SSE4.2 forms with the plain ones. Rectangles are written in degrees; Cut and CutAccel
 * convert them to radians, allocate an output of the rounded size and return its bytes. Pictures
 * and scratch come from fenced memory, so an access past their end crashes the test. Accelerated
 * forms run only where the processor has SSE4.2, which the Sse42 fixture or the test itself checks
 * first.
 */
#include "Modules/Algorithm/WaybillEngine/Primitives/Sampling.h"

#include "Modules/Algorithm/WaybillEngine/Primitives/Resize.h"
#include "TestImage.h"

namespace nsWaybill {
namespace {

using testing::Each;
using testing::ElementsAre;

Size SizeOf(const ZQB_ROTATED_RECT& rect)
{
    return {RoundHalfUp(rect.fWidth), RoundHalfUp(rect.fHeight)};
}

// The output starts as 0xAA here and as 0x55 in CutAccel, so a pixel that neither form writes
// differs between the two results instead of agreeing by chance.
Pixels Cut(ConstPlane8u src, const ZQB_ROTATED_RECT& degrees, Sampling sampling = {})
{
    const TestImage out(SizeOf(degrees), 0xAA);
    CutOut cut{};
    EXPECT_EQ(ZQB_RotateRect(src, out.pData, InRadians(degrees), sampling, cut), ZQB_OK);
    EXPECT_EQ(cut.size, out.GetSize());
    return out.All();
}

Pixels CutAccel(ConstPlane8u src, const ZQB_ROTATED_RECT& degrees, Sampling sampling = {}, size_t nScratch = 1 << 16)
{
    const TestImage out(SizeOf(degrees), 0x55);
    CutOut cut{};
    EXPECT_EQ(ZQB_RotateRectAccel(src, out.pData, InRadians(degrees), sampling, FencedBytes(nScratch), cut), ZQB_OK);
    return out.All();
}

TEST(Sampling, EveryInterpolationFollowsARampFromTheFirstCorner)
{
    const TestImage ramp({80, 80}, [](int x, int y) { return x + 2 * y; });
    const ZQB_ROTATED_RECT rect = {{40.3f, 38.8f}, 31, 18, 33};
    const PointF along = Direction(InRadians(rect).fAngle), across = Perpendicular(along);
    const PointF corner = rect.centre - along * 15.5f - across * 9;

    // Nearest is off by at most half a pixel each way, which on this ramp is 0.5 + 2 * 0.5 = 1.5.
    // The other two reproduce a linear ramp and leave only the rounding to a whole grey, 0.5.
    for (const auto& [interpolation, fTolerance] :
         {std::pair(Interpolation::Nearest, 1.51), {Interpolation::Bilinear, 0.51}, {Interpolation::Bicubic, 0.51}})
    {
        const Pixels cut = Cut(ramp, rect, {interpolation});
        for (int i = 0; i < 31 * 18; ++i)
        {
            const PointF p = corner + along * float(i % 31) + across * float(i / 31);
            ASSERT_NEAR(cut[i], p.x + 2 * p.y, fTolerance) << int(interpolation) << " at " << i;
        }
    }
}

TEST(Sampling, SamplesOutsideFollowTheBorderRule)
{
    const TestImage src({8, 8}, [](int x, int) { return 10 * (x + 1); });
    const ZQB_ROTATED_RECT row = {{4, 3.5f}, 12, 1, 0};
    using enum Interpolation;
    // The samples run from x = 4 - 6 = -2 to 9 in row 3. With a constant border the edge columns
    // count as outside: x = 0 and x = 7 give 7, while x = 1 gives 20 and x = 6 gives 70.
    EXPECT_THAT(Cut(src, row, {Bilinear, Border::Constant, 7}), ElementsAre(7, 7, 7, 20, 30, 40, 50, 60, 70, 7, 7, 7));
    EXPECT_THAT(Cut(src, row, {Bilinear, Border::Replicate}),
                ElementsAre(10, 10, 10, 20, 30, 40, 50, 60, 70, 80, 80, 80));
    // Bicubic repeats the second column from each edge, as if x were limited to 1..6, so 10 and 80
    // do not appear.
    EXPECT_THAT(Cut(src, row, {Bicubic, Border::Replicate}),
                ElementsAre(20, 20, 20, 20, 30, 40, 50, 60, 70, 70, 70, 70));
    EXPECT_THAT(Cut(src, {{-50, 90}, 5, 5, 20}, {Bilinear, Border::Constant, 7}), Each(7));
    EXPECT_THAT(Cut(TestImage({1, 1}, 9), {{0, 0}, 3, 3, 20}, {Bicubic, Border::Replicate}), Each(9));
}

TEST(Sampling, BadArgumentsAreRefused)
{
    const TestImage src({8, 8});
    // Each case has one bad value. A width of 0.99 is refused although it would round to 1, and
    // 256 is the first border value that does not fit a byte.
    const std::pair<ZQB_ROTATED_RECT, Sampling> cases[] = {
        {{{4, 4}, 0.99f, 2, 0}, {}},
        {{{4, 4}, NAN, 2, 0}, {}},
        {{{4, 4}, 2, 1e9f, 0}, {}},
        {{{INFINITY, 4}, 2, 2, 0}, {}},
        {{{4, 4}, 2, 2, NAN}, {}},
        {{{4, 4}, 2, 2, 0}, {Interpolation{3}}},
        {{{4, 4}, 2, 2, 0}, {.border = Border{0}}},
        {{{4, 4}, 2, 2, 0}, {.nBorderValue = 256}},
    };
    CutOut cut{};
    for (const auto& test : cases)
        EXPECT_EQ(ZQB_RotateRect(src, src.pData, test.first, test.second, cut), ZQB_E_ARGUMENT) << &test - cases;
}

TEST(Sampling, TurningAboutAPivotMovesTheCentre)
{
    const TestImage src({64, 64}, Noise()), out({10, 6});
    CutOut cut{};
    // The upright 10 x 6 cut has its corner on the pivot, so its centre is (5, 3) away from it. A
    // turn by 90 degrees makes that (-3, 5), which puts the centre at (27, 25).
    ASSERT_EQ(ZQB_RotateAboutPoint(src, out.pData, {30, 20}, {10, 6}, {30, 20}, 90 * kRadiansPerDegree, {}, cut),
              ZQB_OK);
    EXPECT_EQ(out.All(), Cut(src, {{27, 25}, 10, 6, 90}));
}

TEST(Sampling, DriftAlongTheLastRowStaysInsideThePlane)
{
    const TestImage src({5472, 3648}, 200);
    // At 0.4 degrees a row of 1200 samples sinks by about 1200 * 0.007 = 8 pixels, so some rows
    // start inside the plane and leave it through the last row. A read past that row hits the
    // fence.
    for (const ZQB_ROTATED_RECT rect :
         {ZQB_ROTATED_RECT{{2736, 3378}, 1200, 800, 0.4f}, {{2736, 3400}, 5000, 800, 0.03f}})
    {
        for (const Pixels& cut : {Cut(src, rect), HasSse42() ? CutAccel(src, rect) : Pixels()})
            EXPECT_EQ(std::ranges::count(cut, 200) + std::ranges::count(cut, 0), std::ssize(cut));
    }
}

class Sse42 : public testing::Test
{
    void SetUp() override
    {
        if (!HasSse42())
            GTEST_SKIP() << "the processor has no SSE4.2";
    }
};

TEST_F(Sse42, BilinearSamplesAreWithinOneGreyLevelOfThePlainOnes)
{
    const TestImage src({150, 110}, Noise());
    std::mt19937 random(2);
    const auto upTo = [&](float fLimit) { return std::uniform_real_distribution<float>(1, fLimit)(random); };
    for (int i = 0; i < 200; ++i)
    {
        const ZQB_ROTATED_RECT rect = {{upTo(160), upTo(120)}, upTo(100), upTo(60), upTo(360)};
        const Sampling sampling = {.border = i % 2 ? Border::Constant : Border::Replicate};
        const Pixels plain = Cut(src, rect, sampling), accel = CutAccel(src, rect, sampling);
        ASSERT_TRUE(std::ranges::equal(plain, accel, [](int a, int b) { return std::abs(a - b) <= 1; })) << i;
        ASSERT_EQ(CutAccel(src, rect, sampling, kScratchAlignment), accel) << "in bands, " << i;
    }
}

TEST_F(Sse42, BilinearSamplesAreExactlyTheFixedPointBlendAtSteppedPositions)
{
    const TestImage src({150, 110}, Noise());
    // Weights have 11 bits: for x = 10.25, 2048 * x is 20992, whose remainder 512 weighs the right
    // pixel and 1536 the left one. Two passes scale by 2^22, so adding 1 << 21 rounds to nearest;
    // the greatest sum still fits an int.
    const auto blend = [&](PointF p) {
        if (p.x <= 0 || p.x > 149 - 0.1f || p.y <= 0 || p.y > 109 - 0.1f)
            return 0;
        const int x = int(p.x), y = int(p.y), fx = int(2048 * p.x) % 2048, fy = int(2048 * p.y) % 2048;
        const auto row = [&](int nRow) { return (2048 - fx) * src.At(x, nRow) + fx * src.At(x + 1, nRow); };
        return ((2048 - fy) * row(y) + fy * row(y + 1) + (1 << 21)) >> 22;
    };
    for (const ZQB_ROTATED_RECT rect : {ZQB_ROTATED_RECT{{75, 55}, 97, 42, 17}, {{30, 80}, 140, 71, -160}})
    {
        const PointF along = Direction(InRadians(rect).fAngle);
        PointF rowStart = ZQB_RectCorners(InRadians(rect))[0];
        Pixels expected;
        // Positions are stepped by addition, not multiplied out, so that float rounding builds up
        // as in the accelerated form; the comparison for equal bytes depends on it.
        for (int y = 0; y < rect.fHeight; ++y, rowStart = rowStart + Perpendicular(along))
        {
            PointF position = rowStart;
            for (int x = 0; x < rect.fWidth; ++x, position = position + along)
                expected.push_back(static_cast<uint8_t>(blend(position)));
        }
        EXPECT_EQ(CutAccel(src, rect), expected) << rect.fAngle;
    }
    EXPECT_THAT(CutAccel(TestImage({9, 1}, 200), {{4, 0}, 3, 3, 20}), Each(0)) << "no pixel has one below it";
}

TEST_F(Sse42, QuarterTurnsCopyPixelsUpToTheEdge)
{
    const TestImage src({4, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    EXPECT_THAT(CutAccel(src, {{1.5f, 1}, 3, 2, 0}), ElementsAre(1, 2, 3, 5, 6, 7));
    // Quarter turns treat the rectangle as covering whole pixels. This one covers columns 0 to 1
    // and rows 0 to 2, and its first output row reads column 1 downwards: 2, 6, 10.
    EXPECT_THAT(CutAccel(src, {{1, 1.5f}, 3, 2, 90}), ElementsAre(2, 6, 10, 1, 5, 9));
    EXPECT_THAT(CutAccel(src, {{1.5f, 1}, 3, 2, 180}), ElementsAre(7, 6, 5, 3, 2, 1));
    EXPECT_THAT(CutAccel(src, {{1, 1.5f}, 3, 2, -90}), ElementsAre(9, 5, 1, 10, 6, 2));
    EXPECT_THAT(CutAccel(src, {{0.5f, 0}, 3, 2, 0}, {.nBorderValue = 99}), ElementsAre(99, 99, 99, 99, 1, 2));
    EXPECT_THAT(CutAccel(src, {{0.5f, 0}, 3, 2, 0}, {.border = Border::Replicate}), ElementsAre(1, 1, 2, 1, 1, 2));
}

Pixels Resized(decltype(ZQB_Resize8u) resize, ConstPlane8u src, Size size, ResizeMode mode)
{
    const TestImage dst(size);
    resize(src, dst, mode, FencedBytes(ZQB_ResizeMemSize(src.GetSize(), size)));
    return dst.All();
}

constexpr ResizeMode kModes[] = {ResizeMode::Box, ResizeMode::Linear, ResizeMode::Cubic, ResizeMode::Lanczos2,
                                 ResizeMode::Lanczos3};

TEST(Resize, EachKernelGivesItsKnownValues)
{
    const TestImage step({4, 1}, {40, 40, 200, 200});
    // Output pixel i lies at (i + 0.5) / 2 - 0.5 in the source. Pixel 3 is at 1.25, so Linear
    // gives 40 + 0.25 * 160 = 80. Cubic and Lanczos overshoot the step, hence 29 and 211.
    const auto doubled = [&](ResizeMode mode) { return Resized(ZQB_Resize8u, step, {8, 1}, mode); };
    EXPECT_THAT(doubled(ResizeMode::Box), ElementsAre(40, 40, 40, 40, 200, 200, 200, 200));
    EXPECT_THAT(doubled(ResizeMode::Linear), ElementsAre(40, 40, 40, 80, 160, 200, 200, 200));
    EXPECT_THAT(doubled(ResizeMode::Cubic), ElementsAre(40, 36, 29, 73, 168, 211, 204, 200));
    EXPECT_THAT(doubled(ResizeMode::Lanczos2), ElementsAre(40, 37, 27, 74, 166, 213, 203, 200));
    EXPECT_THAT(doubled(ResizeMode::Lanczos3), ElementsAre(45, 30, 23, 74, 166, 217, 210, 195));
}

TEST(Resize, AFlatImageStaysFlatAtAnyFactor)
{
    const TestImage flat({97, 96}, 77);
    for (const ResizeMode mode : kModes)
    {
        for (const Size size : {Size{1, 1}, {13, 95}, {96, 48}, {200, 131}})
            EXPECT_THAT(Resized(ZQB_Resize8u, flat, size, mode), Each(77)) << int(mode) << ", " << size.nWidth;
    }
}

TEST(Resize, WiderTypesAreNotSaturated)
{
    const int16_t src[] = {-1000, -1001, 3000, 3001};
    int16_t dst[2];
    ZQB_Resize(Packed(src, {4, 1}), Packed(dst, {2, 1}), ResizeMode::Box,
               FencedBytes(ZQB_ResizeMemSize({4, 1}, {2, 1})));
    EXPECT_THAT(dst, ElementsAre(-1001, 3001));
}

TEST_F(Sse42, HalvingDiffersFromThePlainFormOnlyInTiesOfTheBlockColumns)
{
    const TestImage src({102, 20}, Noise());
    const Pixels plain = Resized(ZQB_Resize8u, src, {51, 10}, ResizeMode::Box);
    const Pixels accel = Resized(ZQB_ResizeAccel8u, src, {51, 10}, ResizeMode::Box);
    for (int i = 0; i < 51 * 10; ++i)
    {
        const int x = i % 51 * 2, y = i / 51 * 2;
        const double fMean = (src.At(x, y) + src.At(x + 1, y) + src.At(x, y + 1) + src.At(x + 1, y + 1)) / 4.0;
        ASSERT_EQ(plain[i], std::round(fMean)) << i;
        // A sum of 10 has the mean 2.5, a tie: the first 44 columns round it to the even 2, the
        // last seven to 3 as the plain form does.
        ASSERT_EQ(accel[i], i % 51 < 44 ? std::nearbyint(fMean) : std::round(fMean)) << i;
    }
}

TEST_F(Sse42, ResizingIsWithinOneGreyLevelOfThePlainForm)
{
    const TestImage src({101, 37}, Noise());
    for (const ResizeMode mode : kModes)
    {
        for (const Size size : {Size{50, 18}, {16, 9}, {173, 60}})
        {
            EXPECT_TRUE(std::ranges::equal(Resized(ZQB_Resize8u, src, size, mode),
                                           Resized(ZQB_ResizeAccel8u, src, size, mode),
                                           [&](int a, int b) { return std::abs(a - b) <= (size.nWidth > 16 ? 1 : 0); }))
                << int(mode) << ", " << size.nWidth;
        }
    }
}

}  // namespace
}  // namespace nsWaybill
