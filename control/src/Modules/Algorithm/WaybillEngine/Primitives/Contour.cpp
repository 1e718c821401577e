/*
 * Follows the boundaries of regions and turns them into chain codes, row segments or points. A
 * search finds a start pixel, the trace walks from it around the region, and ZQB_MarkBoundary
 * writes into a plane of marks how many segments end at each boundary pixel. Collecting these
 * marks in raster order gives pairs of end points, which ZQB_FillSegments paints and
 * ZQB_FindHoleStart searches. Image and marks share coordinates, and the results lie in room that
 * the caller provides, so they last only as long as it does.
 */
#include "Modules/Algorithm/WaybillEngine/Primitives/Contour.h"

#include <utility>

namespace nsWaybill {
namespace {

constexpr uint8_t kSetToTwo = 0;
constexpr uint8_t kAddOne = 1;

/// What becomes of a pixel's mark, by the code that enters it (row) and the one that leaves it. 2 and 3 leave it.
constexpr uint8_t CHAIN_MARK_TABLE[8][8] = {
    {2, 1, 1, 1, 1, 3, 3, 2},  //
    {2, 1, 1, 1, 1, 0, 3, 2},  //
    {3, 1, 1, 1, 1, 0, 0, 3},  //
    {3, 1, 1, 1, 1, 0, 0, 0},  //
    {1, 3, 3, 2, 2, 1, 1, 1},  //
    {1, 0, 3, 2, 2, 1, 1, 1},  //
    {1, 0, 0, 3, 3, 1, 1, 1},  //
    {1, 0, 0, 0, 3, 1, 1, 1},
};

constexpr uint8_t kVisitedMark = 3;

template <typename T>
T& At(Plane<T> plane, PointI p)
{
    return plane.Row(p.y)[p.x];
}

auto MarkedAs(ConstPlane8u image, ConstPlane8u marks, int32_t nValue)
{
    // kUnvisited is -1, so nValue + 1 is then 0, the mark of an untouched pixel. For a hole of
    // value 0 the test wants value 0 and mark 1.
    return [=](PointI p) { return At(image, p) == (nValue == kUnvisited ? 1 : nValue) && At(marks, p) == nValue + 1; };
}

template <typename Matches>
std::optional<PointI> Search(Size size, PointI from, Matches matches)
{
    for (PointI p = from; p.y < size.nHeight; p = {0, p.y + 1})
    {
        for (; p.x < size.nWidth; ++p.x)
        {
            if (matches(p))
                return p;
        }
    }
    return std::nullopt;
}

template <typename Matches>
std::optional<Chain> Trace(ConstPlane8u image, PointI start, std::span<uint8_t> room, Matches matches)
{
    size_t nCodes = 0;
    PointI current = start;
    uint8_t nCode = 2;
    // Eight misses in a row mean that no neighbour matches, which leaves the chain of an isolated
    // pixel empty.
    for (int32_t nMisses = 0; nMisses < 8;)
    {
        const PointI next = current + FREEMAN_DIRECTIONS[nCode];
        // Contains comes first, because the predicates read the pixel without a range check.
        if (!image.Contains(next.x, next.y) || !matches(next))
        {
            nCode = (nCode + 1) % 8;
            ++nMisses;
            continue;
        }
        // Coming back to the start is not enough, since a thin region can pass through it more
        // than once; the walk ends when it would leave by its first code again. Two pixels side by
        // side give the codes 0, 4.
        if (nCodes > 0 && current == start && nCode == room[0])
            break;
        // This follows the closing test, so a chain that fills the room exactly still succeeds.
        if (nCodes == room.size())
            return std::nullopt;

        room[nCodes++] = nCode;
        current = next;
        // Six steps on is two back: the search resumes a quarter turn before the direction just
        // taken, which keeps the walk along the edge.
        nCode = (nCode + 6) % 8;
        nMisses = 0;
    }
    return Chain{start, room.first(nCodes)};
}

}  // namespace

std::optional<PointI> ZQB_NextStartPixel(ConstPlane8u image, PointI from)
{
    return Search(image.GetSize(), from, [&](PointI p) { return At(image, p) != 0; });
}

std::optional<PointI> ZQB_NextUnvisitedPixel(ConstPlane8u image, ConstPlane8u marks, int32_t nFromRow)
{
    return Search(image.GetSize(), {0, nFromRow}, MarkedAs(image, marks, kUnvisited));
}

std::optional<PointI> ZQB_FindHoleStart(ConstPlane8u image, ConstPlane8u marks, RowSegments segments, int32_t nValue)
{
    const auto isHole = MarkedAs(image, marks, nValue);
    for (size_t i = 0; i + 1 < segments.size(); i += 2)
    {
        for (PointI p = segments[i] + PointI{1, 0}; p.x < segments[i + 1].x; ++p.x)
        {
            if (isHole(p))
                return p;
        }
    }
    return std::nullopt;
}

std::optional<PointI> ZQB_FindContourStart(ConstPlane8u image, ConstPlane8u marks, int32_t nFromRow,
                                           RowSegments segments, int32_t nValue)
{
    return nValue == kUnvisited ? ZQB_NextUnvisitedPixel(image, marks, nFromRow)
                                : ZQB_FindHoleStart(image, marks, segments, nValue);
}

std::optional<Chain> ZQB_TraceContour(ConstPlane8u image, PointI start, std::span<uint8_t> room)
{
    return Trace(image, start, room, [&](PointI p) { return At(image, p) == At(image, start); });
}

std::optional<Chain> ZQB_TraceContourMarked(ConstPlane8u image, ConstPlane8u marks, PointI start, int32_t nValue,
                                            std::span<uint8_t> room)
{
    return Trace(image, start, room, MarkedAs(image, marks, nValue));
}

std::optional<Chain> ZQB_ComponentContour(Component component, std::span<uint8_t> room, Scratch scratch)
{
    const Box box = ZQB_ComponentBox(component);
    const Size size = {box.nWidth, box.nHeight};
    // The mask holds this component alone, so the trace cannot step into another that reaches into
    // the box.
    const Plane8u mask = Packed(scratch.Take<uint8_t>(size.Area()).data(), size);
    ZQB_Fill(mask, 0);
    ZQB_PaintComponent(component, mask, box.nX, box.nY);

    // The component's first run must lie in the top row of the box, hence y = 0. The codes are
    // relative, so only the start is moved back afterwards.
    std::optional<Chain> chain = ZQB_TraceContour(mask, {(*component).nFirst - box.nX, 0}, room);
    if (chain)
        chain->start = chain->start + PointI{box.nX, box.nY};
    return chain;
}

Box ZQB_MarkBoundary(const Chain& chain, Plane8u marks)
{
    PointI point = chain.start, least = point, greatest = point;
    if (chain.codes.empty())
        At(marks, point) = 2;

    for (size_t i = 0; i < chain.codes.size(); ++i)
    {
        // The chain is closed, so its last code enters the start. For codes 0, 4 the table gives
        // kAddOne at both pixels, one segment end each; for a vertical pair, 6, 2, it gives
        // kSetToTwo at both.
        const uint8_t nEntering = i == 0 ? chain.codes.back() : chain.codes[i - 1];
        const uint8_t nAction = CHAIN_MARK_TABLE[nEntering][chain.codes[i]];
        if (nAction == kSetToTwo)
            At(marks, point) = 2;
        else if (nAction == kAddOne)
            ++At(marks, point);

        point = point + FREEMAN_DIRECTIONS[chain.codes[i]];
        least = {std::min(least.x, point.x), std::min(least.y, point.y)};
        greatest = {std::max(greatest.x, point.x), std::max(greatest.y, point.y)};
    }
    return ClipToImage(least, greatest, marks.GetSize());
}

RowSegments ZQB_CollectMarked(Plane8u marks, const Box& box, AfterCollecting after, std::span<PointI> room)
{
    size_t nCount = 0;
    for (int32_t y = box.nY; y < box.nY + box.nHeight; ++y)
    {
        for (int32_t x = box.nX; x < box.nX + box.nWidth; ++x)
        {
            // A mark of 2 gives the pixel twice, as first and last of a one-pixel segment, so that
            // the points still pair up.
            for (int32_t i = 0; i < marks.Row(y)[x] && nCount < room.size(); ++i)
                room[nCount++] = {x, y};
        }
    }
    if (after == AfterCollecting::ClearMarks)
        ZQB_Fill(marks.Part(box), 0);
    return room.first(nCount);
}

RowSegments ZQB_MarkAndCollect(const Chain& chain, Plane8u marks, std::span<PointI> room)
{
    return ZQB_CollectMarked(marks, ZQB_MarkBoundary(chain, marks), AfterCollecting::ClearMarks, room);
}

void ZQB_FillSegments(Plane8u image, RowSegments segments, uint8_t nValue)
{
    // Both ends are included: from x = 3 to x = 7 is 5 pixels. An unpaired last point is ignored.
    for (size_t i = 0; i + 1 < segments.size(); i += 2)
        std::fill_n(&At(image, segments[i]), segments[i + 1].x - segments[i].x + 1, nValue);
}

void ZQB_LinkContour(std::span<ContourNode> nodes, size_t i, int32_t nParentLevel)
{
    nodes[i].nLevel = nParentLevel + 1;
    // Runs backwards from i - 1, so the nearest earlier node of the same level is taken as the
    // sibling; for i = 0 it does not run. The node's own pNext is not set here.
    for (size_t nEarlier = i; nEarlier-- > 0;)
    {
        ContourNode& earlier = nodes[nEarlier];
        if (earlier.nLevel == nodes[i].nLevel || (nEarlier + 1 == i && earlier.nLevel == nParentLevel))
        {
            earlier.pNext = &nodes[i];
            return;
        }
    }
}

std::optional<Chain> ZQB_TraceAndLink(ConstPlane8u image, ConstPlane8u marks, PointI start, int32_t nValue,
                                      std::span<uint8_t> room, std::span<ContourNode> nodes, size_t i,
                                      int32_t nParentLevel)
{
    const std::optional<Chain> chain = ZQB_TraceContourMarked(image, marks, start, nValue, room);
    if (chain)
        ZQB_LinkContour(nodes, i, nParentLevel);
    return chain;
}

std::span<PointI> ZQB_ChainToPoints(const Chain& chain, Plane8u marks, std::span<PointI> room)
{
    size_t nCount = 0;
    PointI point = chain.start;
    if (chain.codes.empty())
        room[nCount++] = point;
    for (const uint8_t nCode : chain.codes)
    {
        // The exchange tests and marks at once, so a pixel that the chain passes twice is given
        // once: codes 0, 0, 4, 4 over three pixels give three points.
        if (std::exchange(At(marks, point), kVisitedMark) != kVisitedMark)
            room[nCount++] = point;
        point = point + FREEMAN_DIRECTIONS[nCode];
    }
    return room.first(nCount);
}

void ZQB_ChainsToPoints(std::span<const Chain> chains, Plane8u marks, std::span<PointI> room,
                        std::span<std::span<PointI>> contours)
{
    for (size_t i = 0; i < chains.size(); ++i)
    {
        contours[i] = ZQB_ChainToPoints(chains[i], marks, room);
        // Cutting off the used part keeps the next contour from overwriting this one.
        room = room.subspan(contours[i].size());
    }
}

}  // namespace nsWaybill
