#pragma once

#include "Modules/Algorithm/WaybillEngine/Primitives/Plane.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <span>

namespace nsWaybill {

constexpr float kEpsilon = 0x1p-23f;
constexpr float kPi = 3.1415927f;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.29578f;

/// x runs to the right and y downwards.
template <typename T>
struct Point
{
    T x;
    T y;

    Point operator+(Point other) const { return {x + other.x, y + other.y}; }
    Point operator-(Point other) const { return {x - other.x, y - other.y}; }
    Point operator*(T factor) const { return {x * factor, y * factor}; }
    bool operator==(const Point&) const = default;

    template <typename U>
    Point<U> As() const
    {
        return {static_cast<U>(x), static_cast<U>(y)};
    }
};

using PointI = Point<int32_t>;
using PointF = Point<float>;
using QuadI = std::array<PointI, 4>;
using Quad = std::array<PointF, 4>;
using Polygon = std::span<const PointF>;

template <typename T>
T Dot(Point<T> a, Point<T> b)
{
    return a.x * b.x + a.y * b.y;
}

template <typename T>
T Cross(Point<T> a, Point<T> b)
{
    return a.x * b.y - a.y * b.x;
}

/// The direction a quarter turn further, clockwise on the screen.
inline PointF Perpendicular(PointF direction)
{
    return {-direction.y, direction.x};
}

/// Adds a half and truncates: rounding, for all but negative values.
inline int32_t RoundHalfUp(float fValue)
{
    return static_cast<int32_t>(fValue + 0.5f);
}

inline PointI RoundHalfAway(PointF point)
{
    return {static_cast<int32_t>(std::lround(point.x)), static_cast<int32_t>(std::lround(point.y))};
}

/// The width runs along the angle. The primitives take radians; the engine's records hold degrees.
struct ZQB_ROTATED_RECT
{
    PointF centre;
    float fWidth;
    float fHeight;
    float fAngle;
};

inline ZQB_ROTATED_RECT InRadians(ZQB_ROTATED_RECT rect)
{
    rect.fAngle *= kRadiansPerDegree;
    return rect;
}

/// From 0..360 to (-180, 180].
inline float SignedDegrees(float fDegrees)
{
    return fDegrees > 180 ? fDegrees - 360 : fDegrees;
}

/// No frame reaches this far, and positions within it are safe to turn into integers.
constexpr float kMaxExtent = 131072;

/// False for a rectangle that is negative, beyond kMaxExtent or not finite.
bool IsSaneRect(const ZQB_ROTATED_RECT& rect);

PointF Direction(float fAngle);
float Distance(PointF a, PointF b);
Quad ToFloat(const QuadI& corners);

struct Bounds
{
    PointF least;
    PointF greatest;
};

Bounds BoundsOf(const Quad& corners);

/// The pixels from least to greatest, both included, that lie in an image. It may be empty.
Box ClipToImage(PointI least, PointI greatest, Size image);

struct Sides
{
    float fFirst;   ///< The mean of P0P1 and P3P2.
    float fSecond;  ///< The mean of P1P2 and P0P3.
};

Sides MeanSides(const Quad& corners);

/// P0 is the top left corner of the upright rectangle; the others follow clockwise.
Quad ZQB_RectCorners(const ZQB_ROTATED_RECT& rect);

PointF ZQB_RotatePoint(PointF point, float fAngle, PointF pivot);

/// The rectangle at the new angle, its sides exchanged where that keeps it closer to what it covered.
ZQB_ROTATED_RECT ZQB_AlignRectToAngle(ZQB_ROTATED_RECT rect, float fAngle);

/// The boundary counts as inside.
bool ZQB_PointInPolygon(PointF point, Polygon polygon);
float ZQB_PolygonArea(Polygon polygon);

/// Both polygons are convex, and their intersection has at most 32 vertices.
float ZQB_PolygonIntersectionArea(Polygon a, Polygon b);

/// The share of the smaller polygon that the other covers, 0 to 1.
float ZQB_PolygonOverlap(Polygon a, Polygon b);
float ZQB_RectOverlap(const ZQB_ROTATED_RECT& a, const ZQB_ROTATED_RECT& b);

}  // namespace nsWaybill
