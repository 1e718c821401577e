/*
 * Builds convex hulls and fits rotated rectangles around them. A region is first reduced to the
 * outer pixels of each row, which form a polyline that does not cross itself; Melkman's method
 * turns that into a hull in one pass, while loose points go through a sort first. Four calipers
 * then turn around the hull, and the best of their rectangles is kept. Hulls and point lists are
 * spans into the caller's scratch memory, taken one after another, so they last no longer than
 * that memory.
 */
#include "Modules/Algorithm/WaybillEngine/Primitives/Hull.h"

#include <cmath>
#include <limits>

namespace nsWaybill {
namespace {

/// 1 where the way from a over b to c turns clockwise on the screen, -1 the other way, 0 where it runs straight.
template <typename T>
int32_t Turn(Point<T> a, Point<T> b, Point<T> c)
{
    const Point<double> origin = a.template As<double>();
    // Right and then down, as in (0,0), (2,0), (2,2), gives 2 * 2 - 0 * 2 = 4 and so 1. For
    // integer points a cross product other than 0 is at least 1 in size, so the tolerance matters
    // for floats alone.
    const double fCross = Cross(b.template As<double>() - origin, c.template As<double>() - origin);
    return (fCross > kEpsilon) - (fCross < -kEpsilon);
}

uint64_t Perimeter(Size size)
{
    // Also the most points ExtremeCollector stores: two for each row, plus the whole top and
    // bottom rows with Collinear::Keep. The casts come first so that the sum cannot overflow 32
    // bits.
    return 2 * (static_cast<uint64_t>(size.nWidth) + static_cast<uint64_t>(size.nHeight));
}

/// Gathers row extremes from the set stretches of the rows nTop..nBottom, which come in raster order.
class ExtremeCollector
{
public:
    ExtremeCollector(Size size, int32_t nTop, int32_t nBottom, Collinear collinear, Scratch& scratch)
        : m_points(scratch.Take<PointI>(Perimeter(size))), m_nTop(nTop), m_nBottom(nBottom), m_collinear(collinear)
    {}

    void AddStretch(int32_t y, int32_t nFirst, int32_t nLast)
    {
        // The top and bottom rows may lie along a hull edge, so keeping collinear points means
        // keeping all their pixels.
        if (m_collinear == Collinear::Keep && (y == m_nTop || y == m_nBottom))
        {
            for (int32_t x = nFirst; x <= nLast; ++x)
                m_points[m_nCount++] = {x, y};
            return;
        }
        // A different y in the last stored point marks a new row. Its first stretch sets the left
        // end, which raster order makes final.
        if (m_nCount == 0 || m_points[m_nCount - 1].y != y)
        {
            m_points[m_nCount++] = {nFirst, y};
            m_nRowEnd = m_nCount;
        }
        // Later stretches of the row overwrite its right end: 2..4 and then 7..9 in row 5 store
        // (2, 5) and (4, 5), and then (9, 5) in place of (4, 5). A row of one pixel stores one
        // point.
        if (nLast > m_points[m_nRowEnd - 1].x)
        {
            m_points[m_nRowEnd] = {nLast, y};
            m_nCount = m_nRowEnd + 1;
        }
    }

    std::span<const PointI> Points() const { return m_points.first(m_nCount); }

private:
    std::span<PointI> m_points;
    size_t m_nCount = 0;
    size_t m_nRowEnd = 0;  ///< Where the current row's last pixel goes.
    int32_t m_nTop;
    int32_t m_nBottom;
    Collinear m_collinear;
};

/// The rectangle that four calipers form at one step. Its sides carry the sign of the hull's orientation.
struct CaliperStep
{
    PointF base;
    PointF leftVertex;
    PointF topVertex;
    float fWidth;
    float fHeight;
    size_t nLead;

    PointF Centre() const
    {
        const PointF across = Perpendicular(base);
        // The left vertex fixes the corner's position along the base and the top vertex its
        // position across it. From there half of both extents leads to the centre. For a
        // counterclockwise hull base and extents are both negated, so the products still point the
        // right way.
        const PointF corner = base * Dot(leftVertex, base) + across * Dot(topVertex, across);
        const float fNorm = Dot(base, base);
        return PointF{corner.x / fNorm, corner.y / fNorm} + (base * fWidth + across * fHeight) * 0.5f;
    }
};

enum class OnEqualCosines
{
    EarlierLeads,
    LaterLeads,
};

template <typename T>
class Calipers
{
public:
    /// The hull has at least three vertices. The calipers start at its least y, greatest x, greatest y and least x.
    Calipers(std::span<const Point<T>> hull, OnEqualCosines tie) : m_hull(hull), m_tie(tie)
    {
        using std::ranges::max_element, std::ranges::min_element;
        const auto index = [&](auto vertex) { return static_cast<size_t>(vertex - hull.begin()); };
        m_touching = {index(min_element(hull, {}, &Point<T>::y)), index(max_element(hull, {}, &Point<T>::x)),
                      index(max_element(hull, {}, &Point<T>::y)), index(min_element(hull, {}, &Point<T>::x))};

        int32_t nTurn = 0;
        // A hull with collinear vertices can have straight corners, so the search goes on to the
        // first real turn to learn the orientation.
        for (size_t i = 0; i < hull.size() && nTurn == 0; ++i)
            nTurn = Turn(Vertex(i + hull.size() - 1), Vertex(i), Vertex(i + 1));
        // On a counterclockwise hull the edge after the topmost vertex runs to the left, so the
        // base has to start that way for the calipers to follow the vertex order.
        m_base = {nTurn < 0 ? -1.0f : 1.0f, 0};
    }

    /// Turns through a quarter circle, edge by edge, and gives the last step that the predicate accepted.
    template <typename Accept>
    CaliperStep Sweep(Accept accept)
    {
        CaliperStep kept = {m_base};
        // Each step lays one edge against one caliper. Over a quarter turn the four calipers
        // together meet each edge once, so there are as many steps as vertices.
        for (size_t i = 0; i < m_hull.size(); ++i)
        {
            // The predicate sees each step once and in order, which lets it carry a running best
            // value.
            if (const CaliperStep step = Advance(); accept(step))
                kept = step;
        }
        return kept;
    }

    /// Of equal areas the later one wins.
    CaliperStep SmallestArea()
    {
        float fLeast = std::numeric_limits<float>::max();
        return Sweep([&](const CaliperStep& step) {
            // The minimum is updated before the comparison, so a step that equals it is accepted
            // too.
            fLeast = std::min(fLeast, step.fWidth * step.fHeight);
            return step.fWidth * step.fHeight == fLeast;
        });
    }

private:
    // The caliper positions run on past the end of the hull and are wrapped here.
    PointF Vertex(size_t i) const { return m_hull[i % m_hull.size()].template As<float>(); }

    PointF UnitEdge(size_t i) const
    {
        const PointF edge = Vertex(i + 1) - Vertex(i);
        const float fLength = std::sqrt(Dot(edge, edge));
        return fLength == 0 ? edge : PointF{edge.x / fLength, edge.y / fLength};
    }

    /// The caliper that has the least to turn before it lies on an edge.
    size_t Lead() const
    {
        size_t nLead = 0;
        float fGreatest = std::numeric_limits<float>::lowest();
        PointF direction = m_base;
        for (size_t i = 0; i < m_touching.size(); ++i, direction = Perpendicular(direction))
        {
            // Each direction is the base turned by i quarter circles. A larger cosine means a
            // smaller angle to turn: 0.8, about 37 degrees, leads before 0.6, about 53.
            const float fCosine = Dot(direction, UnitEdge(m_touching[i]));
            if (fCosine > fGreatest || (fCosine == fGreatest && m_tie == OnEqualCosines::LaterLeads))
            {
                fGreatest = fCosine;
                nLead = i;
            }
        }
        return nLead;
    }

    CaliperStep Advance()
    {
        const size_t nLead = Lead();
        // The edge is taken from the old vertex, and the caliper then moves on to the edge's far
        // end.
        m_base = UnitEdge(m_touching[nLead]++);
        for (size_t i = 0; i < nLead; ++i)
            m_base = {m_base.y, -m_base.x};

        const PointF top = Vertex(m_touching[0]), right = Vertex(m_touching[1]);
        const PointF bottom = Vertex(m_touching[2]), left = Vertex(m_touching[3]);
        return {m_base, left, top, Dot(right - left, m_base), Dot(bottom - top, Perpendicular(m_base)), nLead};
    }

    std::span<const Point<T>> m_hull;
    OnEqualCosines m_tie;
    std::array<size_t, 4> m_touching;
    PointF m_base;
};

/// The angle of a line, in (-pi/2, pi/2].
float LineAngle(PointF direction)
{
    // Handles vertical lines apart, where the division would fail; upward and downward ones both
    // give kPi / 2.
    return std::abs(direction.x) <= kEpsilon ? kPi / 2 : std::atan(direction.y / direction.x);
}

ZQB_ROTATED_RECT PixelRect(const CaliperStep& step)
{
    const float fWidth = std::abs(step.fWidth), fHeight = std::abs(step.fHeight);
    const float fAngle = LineAngle(fWidth > fHeight - kEpsilon ? step.base : Perpendicular(step.base));
    // The extents run between pixel centres, so one is added to cover whole pixels: columns 0 to 9
    // are 9 apart but 10 wide. The width is the longer side, and the angle above was chosen to
    // match it.
    return {step.Centre(), std::max(fWidth, fHeight) + 1, std::min(fWidth, fHeight) + 1, fAngle};
}

template <typename T>
ZQB_ROTATED_RECT SegmentRect(Point<T> start, Point<T> end)
{
    const PointF a = start.template As<float>(), b = end.template As<float>();
    if (start == end)
        return {a, 1, 1, 0};
    // Integer points are pixels and get one added to their distance; float points are exact
    // positions and do not.
    if constexpr (std::is_integral_v<T>)
        return {(a + b) * 0.5f, Distance(a, b) + 1, 1, LineAngle(b - a)};
    else
        return {(a + b) * 0.5f, Distance(a, b), 1, LineAngle({b.x - a.x, a.y - b.y})};
}

}  // namespace

// The polyline must not cross itself, since a point that passes the inside test below is dropped
// for good. Its first two points must differ, because the first straight stretch is measured along
// them.
std::span<const PointI> ZQB_ConvexHullMelkman(std::span<const PointI> polyline, Collinear collinear, Scratch& scratch)
{
    const std::span<PointI> deque = scratch.Take<PointI>(2 * polyline.size() + 1);
    // Starting in the middle lets the deque grow at both ends, by at most one place each for a
    // point.
    size_t nBottom = polyline.size(), nTop = nBottom;

    // The polyline may start with a straight stretch.
    size_t nStraight = std::min<size_t>(2, polyline.size());
    while (nStraight < polyline.size() && Turn(polyline[0], polyline[1], polyline[nStraight]) == 0)
        ++nStraight;
    for (size_t i = 0; i < nStraight; ++i)
    {
        // Without collinear points just the two ends of the stretch matter.
        if (collinear == Collinear::Keep || i == 0 || i == nStraight - 1)
            deque[nTop++] = polyline[i];
    }
    if (nStraight == polyline.size())
        return deque.subspan(nBottom, nTop - nBottom);

    // From here on the deque is a clockwise polygon that holds its latest vertex at both ends.
    if (Turn(polyline[0], polyline[1], polyline[nStraight]) < 0)
        std::reverse(&deque[nBottom], &deque[nTop]);
    // From here nTop is the index of the last vertex, no longer one past it. The points (0,0),
    // (2,0), (0,2) give the deque (0,2), (0,0), (2,0), (0,2).
    deque[--nBottom] = deque[nTop] = polyline[nStraight];

    // Corners that turn less than this are removed: 0 keeps straight ones, 1 removes them as well.
    const int32_t nLeastTurn = collinear == Collinear::Keep ? 0 : 1;
    for (const PointI point : polyline.subspan(nStraight + 1))
    {
        const auto topTurn = [&] { return Turn(deque[nTop - 1], deque[nTop], point); };
        const auto bottomTurn = [&] { return Turn(point, deque[nBottom], deque[nBottom + 1]); };
        // The point lies on the inner side of both edges that meet at the latest vertex. As the
        // polyline cannot cross itself, the point is then within the hull.
        if (topTurn() >= 0 && bottomTurn() >= 0)
            continue;
        while (nTop > nBottom + 1 && topTurn() < nLeastTurn)
            --nTop;
        deque[++nTop] = point;
        // The limit is one higher than above because the new point already sits at the top.
        while (nTop > nBottom + 2 && bottomTurn() < nLeastTurn)
            ++nBottom;
        deque[--nBottom] = point;
    }
    // The copy at the top is left out, so each vertex appears once.
    return deque.subspan(nBottom, nTop - nBottom);
}

template <typename T>
std::span<const Point<T>> ZQB_ConvexHullGraham(std::span<const Point<T>> points, Scratch& scratch)
{
    std::span<Point<T>> sorted = scratch.Take<Point<T>>(points.size());
    std::ranges::copy(points, sorted.begin());
    std::ranges::sort(sorted, {}, [](Point<T> point) { return std::pair(point.y, point.x); });
    // Sorting has brought duplicates together, and removing them keeps zero-length edges out of
    // the hull. Fewer than three distinct points are returned as they are.
    sorted = sorted.first(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
    if (sorted.size() < 3)
        return sorted;

    // Scanning down one side and up the other needs no sort by angle.
    const std::span<Point<T>> hull = scratch.Take<Point<T>>(2 * sorted.size());
    size_t nCount = 0;
    for (int32_t nSide = 0; nSide < 2; ++nSide)
    {
        const size_t nStart = nCount;
        for (const Point<T> point : sorted)
        {
            // Removes straight and clockwise corners, so the hull runs counterclockwise on the
            // screen: the corners of a square come out as (0,0), (0,2), (2,2), (2,0). nStart keeps
            // the second side from removing points of the first. Points on one line leave just
            // their two ends.
            while (nCount >= nStart + 2 && Turn(hull[nCount - 2], hull[nCount - 1], point) >= 0)
                --nCount;
            hull[nCount++] = point;
        }
        --nCount;  // The other side starts there.
        std::ranges::reverse(sorted);
    }
    return hull.first(nCount);
}

std::span<const PointI> ZQB_RowExtremes(Component component, Collinear collinear, Scratch& scratch)
{
    const Box box = ZQB_ComponentBox(component);
    // The collector needs the true top and bottom rows, which the component's box supplies
    // together with the size of its point list.
    ExtremeCollector collector({box.nWidth, box.nHeight}, box.nY, box.nY + box.nHeight - 1, collinear, scratch);
    for (const Run& run : component)
        collector.AddStretch(run.nRow, run.nFirst, run.nLast);
    return collector.Points();
}

std::span<const PointI> ZQB_RowExtremes(ConstPlane8u binary, Collinear collinear, Scratch& scratch)
{
    const auto isBlank = [&](int32_t y) {
        return std::count(binary.Row(y), binary.Row(y) + binary.nWidth, 0) == binary.nWidth;
    };
    int32_t nTop = 0, nBottom = binary.nHeight - 1;
    // In a blank image nTop ends at nHeight, the loops below do nothing and the result is empty.
    while (nTop <= nBottom && isBlank(nTop))
        ++nTop;
    while (nBottom > nTop && isBlank(nBottom))
        --nBottom;

    ExtremeCollector collector(binary.GetSize(), nTop, nBottom, collinear, scratch);
    for (int32_t y = nTop; y <= nBottom; ++y)
    {
        for (int32_t x = 0; x < binary.nWidth; ++x)
        {
            if (binary.Row(y)[x] != 0)
                collector.AddStretch(y, x, x);
        }
    }
    return collector.Points();
}

std::span<const PointI> ZQB_RegionHull(Component component, Collinear collinear, Scratch& scratch)
{
    // Both steps draw on the same scratch memory, and the row extremes must stay intact while the
    // hull is built from them.
    return ZQB_ConvexHullMelkman(ZQB_RowExtremes(component, collinear, scratch), collinear, scratch);
}

template <typename T>
ZQB_ROTATED_RECT ZQB_MinRectOfHull(std::span<const Point<T>> hull, CaliperMode mode)
{
    if (hull.empty())
        return {};
    if (hull.size() < 3)
        return SegmentRect(hull.front(), hull.back());

    Calipers<T> calipers(hull, OnEqualCosines::LaterLeads);
    if (mode == CaliperMode::MinArea)
        return PixelRect(calipers.SmallestArea());

    const bool bPerimeter = mode == CaliperMode::MinPerimeter;
    float fBest = bPerimeter ? std::numeric_limits<float>::max() : 0;
    ZQB_ROTATED_RECT rect = PixelRect(calipers.Sweep([&](const CaliperStep& step) {
        // Calipers 1 and 3 lie along the height, so the extent across their edge is the width; for
        // 0 and 2 it is the height.
        const float fAcrossLead = step.nLead % 2 == 1 ? step.fWidth : step.fHeight;
        const float fValue = std::abs(bPerimeter ? step.fWidth + step.fHeight : fAcrossLead);
        // Strict comparisons keep the first of equal steps, whereas SmallestArea keeps the last.
        const bool bBetter = bPerimeter ? fValue < fBest : fValue > fBest;
        if (bBetter)
            fBest = fValue;
        return bBetter;
    }));
    if (!bPerimeter)
        rect.centre.x = fBest;
    return rect;
}

ZQB_ROTATED_RECT ZQB_RegionMinAreaRect(Component component, Scratch scratch)
{
    return ZQB_MinRectOfHull(ZQB_RegionHull(component, Collinear::Drop, scratch), CaliperMode::MinArea);
}

uint64_t ZQB_RegionHullMemSize(Size size)
{
    // The row extremes plus Melkman's deque of twice as many points and one.
    return ZQB_ArrayMemSize<PointI>(Perimeter(size)) + ZQB_ArrayMemSize<PointI>(2 * Perimeter(size) + 1);
}

template <typename T>
std::optional<ZQB_ROTATED_RECT> ZQB_MinAreaRectOfPoints(std::span<const Point<T>> points, Scratch scratch)
{
    const std::span<const Point<T>> hull = ZQB_ConvexHullGraham(points, scratch);
    if (hull.size() < 3)
        return std::nullopt;

    const CaliperStep step = Calipers<T>(hull, OnEqualCosines::EarlierLeads).SmallestArea();
    // The base and the width change sign together, so their product points from left to right for
    // either orientation: (-1, 0) * -4 is (4, 0), an angle of 0. Unlike PixelRect, this adds no
    // pixel, does not put the longer side first and gives degrees.
    const PointF side = step.base * step.fWidth;
    return ZQB_ROTATED_RECT{step.Centre(), std::abs(step.fWidth), std::abs(step.fHeight),
                            std::atan2(side.y, side.x) * kDegreesPerRadian};
}

uint64_t ZQB_MinAreaRectOfPointsMemSize(Size size)
{
    // Covers up to Perimeter(size) input points, as ZQB_RowExtremes yields: the sorted copy and a
    // hull buffer twice as long. PointF takes as much room as PointI.
    return ZQB_ArrayMemSize<PointI>(Perimeter(size)) + ZQB_ArrayMemSize<PointI>(2 * Perimeter(size));
}

// The template bodies are in this source file, so an element type used elsewhere must be
// instantiated here to link.
template std::span<const PointI> ZQB_ConvexHullGraham(std::span<const PointI>, Scratch&);
template std::span<const PointF> ZQB_ConvexHullGraham(std::span<const PointF>, Scratch&);
template ZQB_ROTATED_RECT ZQB_MinRectOfHull(std::span<const PointI>, CaliperMode);
template ZQB_ROTATED_RECT ZQB_MinRectOfHull(std::span<const PointF>, CaliperMode);
template std::optional<ZQB_ROTATED_RECT> ZQB_MinAreaRectOfPoints(std::span<const PointI>, Scratch);
template std::optional<ZQB_ROTATED_RECT> ZQB_MinAreaRectOfPoints(std::span<const PointF>, Scratch);

}  // namespace nsWaybill
