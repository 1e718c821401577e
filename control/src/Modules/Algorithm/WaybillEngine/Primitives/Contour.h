// Boundaries of regions as Freeman chains, and the scan-line fill that goes with them.
#pragma once

#include "Modules/Algorithm/WaybillEngine/Primitives/Geometry.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Labelling.h"

#include <optional>

namespace nsWaybill {

/// The step of each chain code.
constexpr PointI FREEMAN_DIRECTIONS[8] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};

/// An isolated pixel has no codes.
struct Chain
{
    PointI start;
    std::span<const uint8_t> codes;
};

/// Pairs of points: the first and the last pixel of a stretch of one row.
using RowSegments = std::span<const PointI>;

/// In place of a hole's value: the pixels of value 1 that have no mark yet.
constexpr int32_t kUnvisited = -1;

/// The first nonzero pixel at or after `from`, in raster order.
std::optional<PointI> ZQB_NextStartPixel(ConstPlane8u image, PointI from);
std::optional<PointI> ZQB_NextUnvisitedPixel(ConstPlane8u image, ConstPlane8u marks, int32_t nFromRow);

/// The first pixel strictly inside a segment whose value is nValue and whose mark is nValue + 1.
std::optional<PointI> ZQB_FindHoleStart(ConstPlane8u image, ConstPlane8u marks, RowSegments segments, int32_t nValue);

/// One of the two searches above, by whether nValue is kUnvisited.
std::optional<PointI> ZQB_FindContourStart(ConstPlane8u image, ConstPlane8u marks, int32_t nFromRow,
                                           RowSegments segments, int32_t nValue);

/**
 * Traces the boundary of the pixels that equal the start pixel, into `room`.
 *
 * Nothing if the chain does not close within the room. From a start that is not on the boundary it may never do.
 */
std::optional<Chain> ZQB_TraceContour(ConstPlane8u image, PointI start, std::span<uint8_t> room);

/// The same over the pixels that ZQB_FindContourStart looks for.
std::optional<Chain> ZQB_TraceContourMarked(ConstPlane8u image, ConstPlane8u marks, PointI start, int32_t nValue,
                                            std::span<uint8_t> room);

/// The outer boundary of a component. The scratch holds a byte for each pixel of its bounding box.
std::optional<Chain> ZQB_ComponentContour(Component component, std::span<uint8_t> room, Scratch scratch);

/// Marks each pixel of the chain with the number of row segments that end there. Gives the chain's bounding box.
Box ZQB_MarkBoundary(const Chain& chain, Plane8u marks);

enum class AfterCollecting
{
    ClearMarks,
    KeepMarks,
};

/// Gives each pixel of the box as often as its mark says, as far as there is room.
RowSegments ZQB_CollectMarked(Plane8u marks, const Box& box, AfterCollecting after, std::span<PointI> room);
RowSegments ZQB_MarkAndCollect(const Chain& chain, Plane8u marks, std::span<PointI> room);

/// By convention 1 or 2 fills a region, 0 clears it and 255 paints it.
void ZQB_FillSegments(Plane8u image, RowSegments segments, uint8_t nValue);

struct ContourNode
{
    ContourNode* pNext;
    int32_t nLevel;
};

/// Puts node i one level below nParentLevel: behind the node before it if that is its parent, else behind its sibling.
void ZQB_LinkContour(std::span<ContourNode> nodes, size_t i, int32_t nParentLevel);

/// ZQB_TraceContourMarked, and then ZQB_LinkContour if the chain closed.
std::optional<Chain> ZQB_TraceAndLink(ConstPlane8u image, ConstPlane8u marks, PointI start, int32_t nValue,
                                      std::span<uint8_t> room, std::span<ContourNode> nodes, size_t i,
                                      int32_t nParentLevel);

/// The pixels of the chain that no earlier walk has marked as visited. The room holds one more than there are codes.
std::span<PointI> ZQB_ChainToPoints(const Chain& chain, Plane8u marks, std::span<PointI> room);

/// The same for each chain; their points follow one another in the room.
void ZQB_ChainsToPoints(std::span<const Chain> chains, Plane8u marks, std::span<PointI> room,
                        std::span<std::span<PointI>> contours);

}  // namespace nsWaybill
