/*
 * Checks labelling, region growing, hulls, smallest rectangles, overlap and contours, largely
 * against slow reference versions written here. Random speckled images give the regions; Labelled
 * turns an image into components, and PixelsOf lists their pixels for comparison. Flood is the
 * reference for connectivity, and ForEachSupportingLine for hulls and, through ExpectSmallestRect,
 * for rectangles. The hull tests reuse one block of working memory, so a hull has to be compared
 * before the next call writes over it.
 */
#include "Modules/Algorithm/WaybillEngine/Primitives/Contour.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Hull.h"
#include "TestImage.h"

#include <set>

namespace nsWaybill {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAreArray;
using Points = std::vector<PointI>;

// Ignores the coordinates and draws the next random number for each call, so an image depends on
// the order in which its pixels are asked for. Each call of Speckles with the same seed starts the
// same sequence.
auto Speckles(uint32_t nSeed, uint32_t nPercent)
{
    return [=, random = std::mt19937(nSeed)](int, int) mutable { return random() % 100 < nPercent; };
}

/// The pixels that connect to a seed through pixels for which joins() holds, as a mask of ones.
Pixels Flood(Size size, Points pending, Connectivity connectivity, auto joins)
{
    const TestImage mask(size);
    // Seeds are marked without asking joins(), so they belong to the result even when their own
    // value would not qualify.
    for (const PointI seed : pending)
        mask.Row(seed.y)[seed.x] = 1;
    while (!pending.empty())
    {
        const PointI from = pending.back();
        pending.pop_back();
        // The even directions are the four along the axes, so a step of two leaves out the
        // diagonals.
        for (int i = 0; i < 8; i += connectivity == Connectivity::Eight ? 1 : 2)
        {
            const PointI to = from + FREEMAN_DIRECTIONS[i];
            // The bounds come first, since joins() may read the pixel, and the exchange last, so a
            // pixel that does not join stays unmarked and no neighbour is queued twice.
            if (mask.Contains(to.x, to.y) && joins(to) && std::exchange(mask.Row(to.y)[to.x], 1) == 0)
                pending.push_back(to);
        }
    }
    return mask.All();
}

Points PixelsOf(Component component)
{
    Points pixels;
    for (const Run& run : component)
    {
        for (int x = run.nFirst; x <= run.nLast; ++x)
            pixels.push_back({x, run.nRow});
    }
    return pixels;
}

/// An image's components, in working memory of exactly the announced size.
struct Labelled
{
    // The components are runs kept in memory, so use them only as long as this object lives. The
    // image is not needed after construction; a temporary will do.
    explicit Labelled(ConstPlane8u image, Connectivity connectivity = Connectivity::Eight)
        : memory(ZQB_LabelRunsMemSize(image.GetSize(), connectivity) +
                 ZQB_LabelRunsWorkSize(image.GetSize(), connectivity))
    {
        Scratch scratch = memory;
        const Labelling labelling = ZQB_LabelRuns(image, connectivity, scratch);
        for (size_t i = 0; i < labelling.heads.size(); ++i)
            components.push_back(ZQB_LabelComponentHead(labelling, i));
    }

    FencedBytes memory;
    std::vector<Component> components;
};

using Regions = OnBothCpuLevels;
INSTANTIATE_TEST_SUITE_P(, Regions, kCpuLevels);

TEST_P(Regions, ComponentsAreThoseOfAFloodFill)
{
    for (uint32_t nSeed = 0; nSeed < 60; ++nSeed)
    {
        const TestImage image({1 + int(nSeed), 1 + int(nSeed * 7 % 23)}, Speckles(nSeed, nSeed * 13 % 100));
        const Connectivity connectivity = nSeed % 2 ? Connectivity::Four : Connectivity::Eight;
        const Labelled labelled(image, connectivity);
        uint64_t nArea = 0;
        for (const Component component : labelled.components)
        {
            const Points pixels = PixelsOf(component);
            // The first flood joins nothing and so just turns the list into a mask; the second
            // grows from one pixel of it. Equal masks mean that the component is connected and
            // complete.
            ASSERT_EQ(Flood(image.GetSize(), pixels, connectivity, [](PointI) { return false; }),
                      Flood(image.GetSize(), {pixels[0]}, connectivity, [&](PointI p) { return image.At(p.x, p.y); }))
                << nSeed;
            nArea += ZQB_ComponentArea(component);
        }
        EXPECT_EQ(nArea, std::ranges::count(image.All(), 1)) << nSeed;
    }
}

TEST_P(Regions, TheDensestImagesFitTheTables)
{
    // Each image drives the tables to a limit: separate dots, runs in a row, and pixels that touch
    // only at corners, (6363 + 1) / 2 = 3182 components of them. With diagonals the same
    // chessboard merges into one.
    const TestImage dots({101, 63}, [](int x, int y) { return x % 2 == 0 && y % 2 == 0; });
    const TestImage stripes({101, 63}, [](int x, int) { return x % 2 == 0; });
    const TestImage chessboard({101, 63}, [](int x, int y) { return (x + y) % 2 == 0; });
    EXPECT_EQ(Labelled(dots).components.size(), 51 * 32);
    EXPECT_EQ(Labelled(stripes).components.size(), 51);
    EXPECT_EQ(Labelled(chessboard, Connectivity::Four).components.size(), (101 * 63 + 1) / 2);
    EXPECT_EQ(Labelled(chessboard).components.size(), 1);
}

TEST_P(Regions, GrowthIsThatOfAFloodFill)
{
    for (uint32_t nSeed = 0; nSeed < 40; ++nSeed)
    {
        const Size size = {53, 31};
        const TestImage grey(size, Noise(nSeed)), mask(size);
        const Points seeds = {{int(nSeed), 0}, {52, 30}, {20, 15}, {21, 15}};
        const int nHigh = 100 + 4 * int(nSeed);
        for (const PointI seed : seeds)
            mask.Row(seed.y)[seed.x] = 1;

        ZQB_GrowRegion(grey, mask, 50, nHigh, FencedBytes(ZQB_GrowRegionMemSize(size)));
        ASSERT_EQ(mask.All(), Flood(size, seeds, Connectivity::Eight,
                                    [&](PointI p) { return grey.At(p.x, p.y) >= 50 && grey.At(p.x, p.y) <= nHigh; }))
            << nSeed;
    }
}

TEST(Dilation, GrowsASquareAroundEachPixel)
{
    const TestImage src({7, 6}, [](int x, int y) { return x == 1 && y == 2 ? 200 : 0; }), dst({7, 6});
    ZQB_DilateBinary(src, dst, 2);
    EXPECT_EQ(dst.All(), TestImage({7, 6}, [](int x, int y) { return x <= 3 && y <= 4; }).All());
}

/// Calls visit(a, b) for each pair of points that has no point on its left.
void ForEachSupportingLine(const Points& points, auto visit)
{
    for (const PointI a : points)
    {
        for (const PointI b : points)
        {
            if (a != b && std::ranges::all_of(points, [&](PointI p) { return Cross(b - a, p - a) >= 0; }))
                visit(a, b);
        }
    }
}

Points BruteHull(const Points& points, Collinear collinear)
{
    Points hull;
    ForEachSupportingLine(points, [&](PointI a, PointI b) {
        // A point with another behind it on the line is not the end of its edge, so Drop leaves it
        // out. Equal points give no line, so the hull of a single place is empty.
        const auto isBehind = [&](PointI p) { return Cross(b - a, p - a) == 0 && Dot(b - a, p - a) < 0; };
        if ((collinear == Collinear::Keep || std::ranges::none_of(points, isBehind)) && !std::ranges::count(hull, a))
            hull.push_back(a);
    });
    return hull;
}

/// How far the points reach along a direction, from the first to the last.
std::pair<float, float> Reach(const Points& points, PointF direction)
{
    const auto along = [&](PointI p) { return Dot(p.As<float>(), direction); };
    const auto [first, last] = std::ranges::minmax(points, {}, along);
    return {along(first), along(last)};
}

/// The rectangle, less fExtra on each side, touches the points all round and has the least area that does.
void ExpectSmallestRect(const ZQB_ROTATED_RECT& rect, const Points& points, float fExtra)
{
    // A smallest rectangle has a side along an edge of the hull, so trying the supporting lines
    // covers all candidates.
    float fLeast = 1e9;
    ForEachSupportingLine(points, [&](PointI a, PointI b) {
        const PointF along = (b - a).As<float>() * (1 / Distance(a.As<float>(), b.As<float>()));
        const auto x = Reach(points, along), y = Reach(points, Perpendicular(along));
        fLeast = std::min(fLeast, (x.second - x.first) * (y.second - y.first));
    });
    EXPECT_NEAR((rect.fWidth - fExtra) * (rect.fHeight - fExtra), fLeast, 0.01);

    const PointF along = Direction(rect.fAngle);
    for (const auto& [axis, fSide] : {std::pair(along, rect.fWidth), {Perpendicular(along), rect.fHeight}})
    {
        const auto [fFrom, fTo] = Reach(points, axis);
        EXPECT_NEAR(fTo - fFrom, fSide - fExtra, 0.01);
        EXPECT_NEAR((fTo + fFrom) / 2, Dot(rect.centre, axis), 0.01);
    }
}

TEST(Hull, HullsAndRectanglesOfRegionsAreThoseOfBruteForce)
{
    const Size size = {14, 11};
    const FencedBytes work(ZQB_RegionHullMemSize(size));
    for (uint32_t nSeed = 0; nSeed < 60; ++nSeed)
    {
        SCOPED_TRACE(nSeed);
        const Labelled labelled(TestImage(size, Speckles(nSeed, 20 + nSeed)));
        for (const Component component : labelled.components)
        {
            const Points pixels = PixelsOf(component);
            const ZQB_ROTATED_RECT rect = ZQB_RegionMinAreaRect(component, work);
            // A lone pixel has no supporting line to compare with; its rectangle is the pixel
            // itself, of side 1.
            if (pixels.size() == 1)
            {
                EXPECT_THAT(rect, testing::FieldsAre(pixels[0].As<float>(), 1, 1, 0));
                continue;
            }
            for (const Collinear collinear : {Collinear::Drop, Collinear::Keep})
            {
                Scratch scratch = work;
                const auto hull = ZQB_RegionHull(component, collinear, scratch);
                ASSERT_THAT(Points(hull.begin(), hull.end()), UnorderedElementsAreArray(BruteHull(pixels, collinear)));
            }
            // Pixels are squares of side 1, while the points are their centres, so each side is
            // longer by 1.
            ExpectSmallestRect(rect, pixels, 1);
            EXPECT_GE(rect.fWidth, rect.fHeight);
        }
    }
}

TEST(Hull, HullsAndRectanglesOfLoosePointsAreThoseOfBruteForce)
{
    std::mt19937 random(3);
    const FencedBytes work(ZQB_MinAreaRectOfPointsMemSize({4, 4}));
    for (int i = 0; i < 400; ++i)
    {
        SCOPED_TRACE(i);
        // 3 to 16 points on a grid that grows from 3 x 3 to 52 x 52, so equal and collinear points
        // are likely in the early rounds. Fewer than three corners means no rectangle.
        Points points(3 + i % 14);
        for (PointI& point : points)
            point = {int(random() % (3 + i / 8)), int(random() % (3 + i / 8))};
        const Points expected = BruteHull(points, Collinear::Drop);
        const auto rect = ZQB_MinAreaRectOfPoints<int32_t>(points, work);
        ASSERT_EQ(rect.has_value(), expected.size() >= 3);
        if (!rect)
            continue;

        Scratch scratch = work;
        const auto hull = ZQB_ConvexHullGraham<int32_t>(points, scratch);
        ASSERT_THAT(Points(hull.begin(), hull.end()), UnorderedElementsAreArray(expected));
        EXPECT_LT(Cross(hull[1] - hull[0], hull[2] - hull[1]), 0);
        ExpectSmallestRect(InRadians(*rect), points, 0);
    }
}

TEST(Hull, OtherCaliperModesMeasurePerimeterAndDistance)
{
    const PointF triangle[] = {{0, 0}, {24, 32}, {-24, 18}};  // Right-angled, with legs of 40 and 30.
    // Resting on a leg the rectangle is 40 x 30, on the long side 50 x 24. Both have an area of
    // 1200, so only the perimeter, 140 against 148, decides.
    const ZQB_ROTATED_RECT rect = ZQB_MinRectOfHull<float>(triangle, CaliperMode::MinPerimeter);
    EXPECT_NEAR(rect.fWidth, 41, 1e-3);
    EXPECT_NEAR(rect.fHeight, 31, 1e-3);
    // In this mode centre.x carries the result, the greatest distance of a corner from an edge:
    // 40, not the 50 between two corners.
    EXPECT_NEAR(ZQB_MinRectOfHull<float>(triangle, CaliperMode::MaxDistance).centre.x, 40, 1e-3);
}

TEST(Hull, RowExtremesOfAnImageSkipTheInside)
{
    const TestImage image({4, 4}, {0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0});
    const FencedBytes work(1024);
    Scratch scratch = work;
    const auto extremes = [&](Collinear collinear) {
        const auto points = ZQB_RowExtremes(image, collinear, scratch);
        return Points(points.begin(), points.end());
    };
    EXPECT_EQ(extremes(Collinear::Drop), (Points{{0, 1}, {3, 1}, {0, 2}, {2, 2}, {2, 3}}));
    EXPECT_EQ(extremes(Collinear::Keep), (Points{{0, 1}, {1, 1}, {3, 1}, {0, 2}, {2, 2}, {2, 3}}));
}

TEST(Overlap, IsTheCoveredShareOfTheSmallerPolygon)
{
    // The second case lies inside the square and is covered wholly. At (14, 14) the common part is
    // 4 x 4 of 64. A rectangle without area has to give 0, although its share would be a division
    // by zero.
    const ZQB_ROTATED_RECT square = {{10, 10}, 8, 8, 0};
    const std::pair<ZQB_ROTATED_RECT, float> cases[] = {
        {square, 1},
        {{{10, 10}, 2, 3, 1}, 1},
        {{{14, 14}, 8, 8, 0}, 0.25f},
        {{{10, 10}, 8, 8, kPi / 4}, 2 * (std::sqrt(2.0f) - 1)},
        {{{18, 10}, 8, 8, 0}, 0},
        {{{40, 10}, 8, 8, 1}, 0},
        {{{10, 10}, 0, 4, 0}, 0},
    };
    for (const auto& test : cases)
        EXPECT_NEAR(ZQB_RectOverlap(square, test.first), test.second, 1e-5) << &test - cases;
}

TEST(Overlap, APointLevelWithAVertexIsJudgedRightly)
{
    const PointF diamond[] = {{5, 0}, {10, 5}, {5, 10}, {0, 5}};
    // A horizontal ray from (5, 5) meets a corner of the diamond on either side, which must count
    // as one crossing.
    EXPECT_TRUE(ZQB_PointInPolygon({5, 5}, diamond));
    EXPECT_TRUE(ZQB_PointInPolygon({5, 10}, diamond));
    EXPECT_FALSE(ZQB_PointInPolygon({-1, 5}, diamond));
    EXPECT_FALSE(ZQB_PointInPolygon({1, 0}, diamond));
}

TEST(Contour, FillingATracedBoundaryGivesTheComponentWithoutItsHoles)
{
    const Size size = {19, 13}, framed = {21, 15};
    std::array<uint8_t, 1024> codes;
    std::array<PointI, 1024> points;
    for (uint32_t nSeed = 0; nSeed < 40; ++nSeed)
    {
        // The empty border of one pixel joins the background round a component, so one flood from
        // (0, 0) reaches all of it.
        const TestImage image(framed);
        CopyPlane<uint8_t>(TestImage(size, Speckles(nSeed, 25 + nSeed)), image.Part({1, 1, size.nWidth, size.nHeight}));
        const Labelled labelled(image);
        for (const Component component : labelled.components)
        {
            const TestImage painted(framed), marks(framed), filled(framed, 1);
            ZQB_PaintComponent(component, painted);
            const auto chain = ZQB_ComponentContour(component, codes, FencedBytes(512));
            ASSERT_TRUE(chain);
            EXPECT_EQ(chain->start, ZQB_NextStartPixel(painted, {0, 0}));

            // Writes 0 over the component and its holes in an image of ones. What is left must be
            // the flooded outside, which spreads by edges only because diagonal pixels of the
            // component close a boundary.
            ZQB_FillSegments(filled, ZQB_MarkAndCollect(*chain, marks, points), 0);
            ASSERT_EQ(filled.All(),
                      Flood(framed, {{0, 0}}, Connectivity::Four, [&](PointI p) { return !painted.At(p.x, p.y); }))
                << nSeed;
            EXPECT_THAT(marks.All(), testing::Each(0));
        }
    }
}

TEST(Contour, ARingGivesItsBoundaryOnceAndThenItsHole)
{
    const TestImage ring({3, 3}, {1, 1, 1, 1, 0, 1, 1, 1, 1}), marks({3, 3}), visits({3, 3});
    std::array<uint8_t, 16> codes;
    std::array<PointI, 32> points;
    const auto start = ZQB_FindContourStart(ring, marks, 0, {}, kUnvisited);
    ContourNode nodes[1] = {};
    const auto chain = ZQB_TraceAndLink(ring, marks, start.value(), kUnvisited, codes, nodes, 0, 0);
    EXPECT_EQ(nodes[0].nLevel, 1);
    EXPECT_THAT(Pixels(chain.value().codes.begin(), chain->codes.end()), ElementsAre(6, 6, 0, 0, 2, 2, 4, 4));
    std::array<std::span<PointI>, 2> contours;
    // The same chain goes in twice; visits remembers the pixels of the first, so the second yields
    // none.
    ZQB_ChainsToPoints(std::array{*chain, *chain}, visits, points, contours);
    EXPECT_EQ(contours[0].size(), 8);
    EXPECT_EQ(contours[1].size(), 0);

    const RowSegments segments = ZQB_MarkAndCollect(*chain, marks, points);
    ZQB_FillSegments(marks, segments, 1);
    EXPECT_FALSE(ZQB_FindContourStart(ring, marks, 0, {}, kUnvisited));
    // The outer boundary is used up, and with its segments the search gives the one pixel inside
    // the ring.
    EXPECT_EQ(ZQB_FindContourStart(ring, marks, 0, segments, 0), (PointI{1, 1}));
}

TEST(Contour, ATraceEndsFromAnyStart)
{
    const TestImage image({12, 12}, Speckles(1, 70));
    // One place for each pixel and direction, 1152 in all; a trace that has not closed by then can
    // only repeat itself.
    std::array<uint8_t, 8 * 12 * 12> codes;
    int nUnclosed = 0;
    for (int i = 0; i < 12 * 12; ++i)
        nUnclosed += !ZQB_TraceContour(image, {i % 12, i / 12}, codes);
    EXPECT_GT(nUnclosed, 0);
}

TEST(Contour, NodesLinkToTheirParentOrTheirLastSibling)
{
    // Nodes 0 and 3 have no parent, 1 lies below 0 and 2 below 1. Node 0 ends up pointing to its
    // sibling 3 and not to its child.
    std::array<ContourNode, 4> nodes{};
    for (size_t i = 0; const int32_t nParentLevel : {0, 1, 2, 0})
        ZQB_LinkContour(nodes, i++, nParentLevel);
    EXPECT_EQ(nodes[0].pNext, &nodes[3]);
    EXPECT_EQ(nodes[1].pNext, &nodes[2]);
    EXPECT_EQ(nodes[2].pNext, nullptr);
}

}  // namespace
}  // namespace nsWaybill
