#pragma once

#include "Modules/Algorithm/WaybillEngine/Primitives/Geometry.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Labelling.h"

#include <optional>

// The templates exist for int32_t and float coordinates. A returned span lies in the scratch that was passed.

namespace nsWaybill {

/// Whether points that lie on an edge of a hull count among its vertices.
enum class Collinear
{
    Drop,
    Keep,
};

/// The hull of a polyline that does not cross itself. To keep collinear points, they must be in raster order.
std::span<const PointI> ZQB_ConvexHullMelkman(std::span<const PointI> polyline, Collinear collinear, Scratch& scratch);

/// The hull of loose points, with no duplicate or collinear vertex. Consecutive edges have a negative cross product.
template <typename T>
std::span<const Point<T>> ZQB_ConvexHullGraham(std::span<const Point<T>> points, Scratch& scratch);

/// The first and last pixel of each row; with Collinear::Keep also every pixel of the top and the bottom row.
std::span<const PointI> ZQB_RowExtremes(Component component, Collinear collinear, Scratch& scratch);
std::span<const PointI> ZQB_RowExtremes(ConstPlane8u binary, Collinear collinear, Scratch& scratch);

std::span<const PointI> ZQB_RegionHull(Component component, Collinear collinear, Scratch& scratch);

enum class CaliperMode : int32_t
{
    MinArea = 1,
    MinPerimeter = 2,
    MaxDistance = 3,  ///< The result's centre.x is the greatest distance met between opposite calipers.
};

/// The rectangle around a hull of pixels: each side has one pixel extra, and the width is the longer one.
template <typename T>
ZQB_ROTATED_RECT ZQB_MinRectOfHull(std::span<const Point<T>> hull, CaliperMode mode);

ZQB_ROTATED_RECT ZQB_RegionMinAreaRect(Component component, Scratch scratch);

/// For ZQB_RegionHull and ZQB_RegionMinAreaRect on any component of an image of the size.
uint64_t ZQB_RegionHullMemSize(Size size);

/// The smallest rectangle around the points, its angle in degrees. Nothing if they enclose no area.
template <typename T>
std::optional<ZQB_ROTATED_RECT> ZQB_MinAreaRectOfPoints(std::span<const Point<T>> points, Scratch scratch);

/// For as many points as the size's perimeter is long.
uint64_t ZQB_MinAreaRectOfPointsMemSize(Size size);

}  // namespace nsWaybill
