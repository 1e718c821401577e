/*
 * Plane geometry for points, rotated rectangles and polygons, in pixel coordinates with y pointing
 * down. Rectangles are turned into corner quads, and the overlap of two of them is then found as a
 * polygon problem: collect the vertices of the intersection, order them around their mean, take
 * the area and divide it by the smaller polygon's area. The functions keep no state, and angles
 * are in radians throughout.
 */
#include "Modules/Algorithm/WaybillEngine/Primitives/Geometry.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace nsWaybill {
namespace {

/// Where two edges cross strictly inside both.
std::optional<PointF> EdgeCrossing(PointF startA, PointF endA, PointF startB, PointF endB)
{
    const Point<double> origin = startA.As<double>();
    const Point<double> alongA = endA.As<double>() - origin;
    const Point<double> alongB = endB.As<double>() - startB.As<double>();
    // Solves origin + alongA * fOnA = startB + alongB * fOnB. The edge (0,0)-(4,0) against
    // (1,-1)-(1,3) gives a cross product of 16 and 4 / 16 = 0.25 for both shares, hence the point
    // (1, 0). Parallel and zero-length edges have no single solution and leave below.
    const double fCross = Cross(alongA, alongB);
    if (std::abs(fCross) < 0x1p-52)
        return std::nullopt;

    const Point<double> toB = startB.As<double>() - origin;
    const double fOnA = Cross(toB, alongB) / fCross;
    const double fOnB = Cross(toB, alongA) / fCross;
    // Crossings at an end point are left out because the containment tests, which count the
    // boundary as inside, already deliver those vertices.
    if (fOnA <= 0 || fOnA >= 1 || fOnB <= 0 || fOnB >= 1)
        return std::nullopt;
    return (origin + alongA * fOnA).As<float>();
}

/// The vertices of the intersection, in no order, as far as they fit.
std::span<PointF> IntersectionVertices(Polygon a, Polygon b, std::span<PointF> room)
{
    size_t nCount = 0;
    const auto add = [&](PointF vertex) {
        // Vertices beyond the room are dropped silently. Two quads cannot get there with room for
        // 32: 8 corners and 16 edge pairs make 24 at most.
        if (nCount < room.size())
            room[nCount++] = vertex;
    };
    const auto addContained = [&](Polygon vertices, Polygon container) {
        for (const PointF vertex : vertices)
        {
            if (ZQB_PointInPolygon(vertex, container))
                add(vertex);
        }
    };

    addContained(a, b);
    addContained(b, a);
    for (size_t i = 0; i < a.size(); ++i)
    {
        for (size_t j = 0; j < b.size(); ++j)
        {
            if (const auto crossing = EdgeCrossing(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()]))
                add(*crossing);
        }
    }
    return room.first(nCount);
}

}  // namespace

bool IsSaneRect(const ZQB_ROTATED_RECT& rect)
{
    // NaN fails both comparisons and infinity the second, so neither needs a test of its own here.
    const auto isSide = [](float fSide) { return fSide >= 0 && fSide <= kMaxExtent; };
    return isSide(std::abs(rect.centre.x)) && isSide(std::abs(rect.centre.y)) && isSide(rect.fWidth) &&
           isSide(rect.fHeight) && std::isfinite(rect.fAngle);
}

PointF Direction(float fAngle)
{
    return {std::cos(fAngle), std::sin(fAngle)};
}

float Distance(PointF a, PointF b)
{
    const float fSquared = Dot(b - a, b - a);
    // Points closer than about 0.000345, the root of kEpsilon, count as coincident.
    return fSquared > kEpsilon ? std::sqrt(fSquared) : 0;
}

Quad ToFloat(const QuadI& corners)
{
    Quad quad;
    std::ranges::transform(corners, quad.begin(), &PointI::As<float>);
    return quad;
}

Bounds BoundsOf(const Quad& corners)
{
    // The list form of std::minmax returns values, not references, so nothing here refers to the
    // temporary list.
    const auto [fLeft, fRight] = std::minmax({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    const auto [fTop, fBottom] = std::minmax({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    return {{fLeft, fTop}, {fRight, fBottom}};
}

Box ClipToImage(PointI least, PointI greatest, Size image)
{
    const int32_t nLeft = std::max(least.x, 0), nRight = std::min(greatest.x, image.nWidth - 1);
    const int32_t nTop = std::max(least.y, 0), nBottom = std::min(greatest.y, image.nHeight - 1);
    // A range outside the image gives a size of zero or less: columns 120 to 130 of an image 100
    // wide become a width of 99 - 120 + 1 = -20.
    return {nLeft, nTop, nRight - nLeft + 1, nBottom - nTop + 1};
}

Sides MeanSides(const Quad& corners)
{
    return {(Distance(corners[0], corners[1]) + Distance(corners[3], corners[2])) * 0.5f,
            (Distance(corners[1], corners[2]) + Distance(corners[0], corners[3])) * 0.5f};
}

Quad ZQB_RectCorners(const ZQB_ROTATED_RECT& rect)
{
    // Steps from the centre to the middle of the left side, from there to its two ends, and
    // mirrors those through the centre. Centre (10, 10), width 4, height 2 and angle 0 give left
    // (8, 10), then (8, 9), (12, 9), (12, 11) and (8, 11).
    const PointF half = Direction(rect.fAngle) * 0.5f;
    const PointF left = {std::fma(-rect.fWidth, half.x, rect.centre.x), std::fma(-rect.fWidth, half.y, rect.centre.y)};
    const PointF topLeft = {std::fma(rect.fHeight, half.y, left.x), std::fma(-rect.fHeight, half.x, left.y)};
    const PointF bottomLeft = {std::fma(-rect.fHeight, half.y, left.x), std::fma(rect.fHeight, half.x, left.y)};
    return {topLeft, rect.centre * 2 - bottomLeft, rect.centre * 2 - topLeft, bottomLeft};
}

PointF ZQB_RotatePoint(PointF point, float fAngle, PointF pivot)
{
    const PointF along = Direction(fAngle);
    const PointF offset = point - pivot;
    // With y downwards a positive angle turns clockwise on the screen: (1, 0) turned by a quarter
    // circle about the origin becomes (0, 1).
    return along * offset.x + Perpendicular(along) * offset.y + pivot;
}

ZQB_ROTATED_RECT ZQB_AlignRectToAngle(ZQB_ROTATED_RECT rect, float fAngle)
{
    // The remainder by kPi ignores half turns, which leave a rectangle as it is. From 0 to 1.5
    // radians the difference exceeds kPi / 4, so the sides change places.
    if (std::abs(std::remainder(rect.fAngle - fAngle, kPi)) > kPi / 4)
        std::swap(rect.fWidth, rect.fHeight);
    rect.fAngle = fAngle;
    return rect;
}

bool ZQB_PointInPolygon(PointF point, Polygon polygon)
{
    const auto between = [](float fValue, float a, float b) {
        return fValue >= std::min(a, b) && fValue <= std::max(a, b);
    };

    bool bInside = false;
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        // Adding the size first keeps the unsigned index from wrapping below zero at i = 0.
        const PointF from = polygon[(i + polygon.size() - 1) % polygon.size()];
        const PointF to = polygon[i];
        if (std::abs(to.y - from.y) > kEpsilon && between(point.y, from.y, to.y))
        {
            const float fCrossing = from.x + (point.y - from.y) * (to.x - from.x) / (to.y - from.y);
            if (std::abs(point.x - fCrossing) < kEpsilon)
                return true;
            // A ray through a vertex meets both of its edges; only the one that goes on downwards counts.
            if (point.x < fCrossing && point.y < std::max(from.y, to.y))
                bInside = !bInside;
        }
        else if (std::abs(from.y - point.y) <= kEpsilon && std::abs(to.y - point.y) <= kEpsilon &&
                 between(point.x, from.x, to.x))
        {
            return true;
        }
    }
    return bInside;
}

float ZQB_PolygonArea(Polygon polygon)
{
    double fTwiceArea = 0;
    for (size_t i = 0; i < polygon.size(); ++i)
        fTwiceArea += Cross(polygon[i].As<double>(), polygon[(i + 1) % polygon.size()].As<double>());
    return static_cast<float>(std::abs(fTwiceArea) / 2);
}

float ZQB_PolygonIntersectionArea(Polygon a, Polygon b)
{
    std::array<PointF, 32> room;
    const std::span<PointF> vertices = IntersectionVertices(a, b, room);
    if (vertices.size() < 3)
        return 0;

    PointF sum{};
    for (const PointF vertex : vertices)
        sum = sum + vertex;
    const PointF mean = sum * (1.0f / static_cast<float>(vertices.size()));
    // The mean lies within the convex intersection, so the order by angle is the order along its
    // outline. A vertex found twice has the same angle twice and adds no area.
    std::ranges::sort(vertices, {}, [mean](PointF vertex) { return std::atan2(vertex.y - mean.y, vertex.x - mean.x); });
    return ZQB_PolygonArea(vertices);
}

float ZQB_PolygonOverlap(Polygon a, Polygon b)
{
    const float fShared = ZQB_PolygonIntersectionArea(a, b);
    const float fSmaller = std::min(ZQB_PolygonArea(a), ZQB_PolygonArea(b));
    // Leaving here also avoids 0 / 0 when a polygon has no area.
    if (fShared == 0)
        return 0;
    // Rounding can make the shared area slightly larger than the smaller polygon, so the share is
    // held at 1.
    return fShared >= fSmaller ? 1 : fShared / fSmaller;
}

float ZQB_RectOverlap(const ZQB_ROTATED_RECT& a, const ZQB_ROTATED_RECT& b)
{
    // The corner arrays are temporaries that live until the call returns, long enough for the
    // spans made from them.
    return ZQB_PolygonOverlap(ZQB_RectCorners(a), ZQB_RectCorners(b));
}

}  // namespace nsWaybill
