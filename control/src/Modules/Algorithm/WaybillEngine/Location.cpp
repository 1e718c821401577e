#include "Modules/Algorithm/WaybillEngine/Location.h"

#include "Modules/Algorithm/WaybillEngine/Primitives/Cpu.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Hull.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Resize.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Statistics.h"

namespace nsWaybill {
namespace {

constexpr int32_t kGreyLevels = 256;
/// What surrounds a label on a box covers at least a quarter as much as the label's paper does,
constexpr int64_t kLabelToSurroundings = 4;
/// and the two lie further apart than this many times their joint spread. One sheet lit unevenly, split in two at its
/// middle grey, is apart by less than twice that spread; a box of 200 under a label of 228 by more than four times.
constexpr double kLeastSeparation = 3;

Size HalfOf(Size size)
{
    return {size.nWidth / 2, size.nHeight / 2};
}

/// Calls visit with the pixel nearest to each point of a unit grid over the rectangle, where the plane has one.
template <typename T, typename Visit>
void ForEachGridPixel(Plane<T> plane, const ZQB_ROTATED_RECT& rect, Visit visit)
{
    const int32_t nColumns = RoundHalfUp(rect.fWidth), nRows = RoundHalfUp(rect.fHeight);
    const PointF along = Direction(rect.fAngle), across = Perpendicular(along);
    PointF rowStart =
        rect.centre - along * (static_cast<float>(nColumns) / 2) - across * (static_cast<float>(nRows) / 2);
    for (int32_t i = 0; i < nRows; ++i, rowStart = rowStart + across)
    {
        PointF position = rowStart;
        for (int32_t j = 0; j < nColumns; ++j, position = position + along)
        {
            const int32_t x = RoundHalfUp(position.x), y = RoundHalfUp(position.y);
            if (plane.Contains(x, y))
                visit(plane.Row(y)[x]);
        }
    }
}

struct GreyRange
{
    int32_t nLow;
    int32_t nHigh;
};

/// The paper is as bright as the spaces of the code: from the level that parts them from the bars to the brightest.
std::optional<GreyRange> PaperRangeOfCode(ConstPlane8u grey, ConstPlane8u codeMask)
{
    const Extremes<uint8_t> levels = ZQB_MinMaxMasked8u(grey, codeMask);
    if (levels.minimum > levels.maximum)
        return std::nullopt;
    return GreyRange{ZQB_OtsuThreshold(ZQB_HistogramMasked8u(grey, codeMask)),
                     levels.minimum < levels.maximum ? levels.maximum : 255};
}

/// Clears the mask but for the code.
void MaskCode(Plane8u mask, const ZQB_ROTATED_RECT& code)
{
    ZQB_Fill(mask, 0);
    ForEachGridPixel(mask, code, [](uint8_t& nPixel) { nPixel = 1; });
}

/// The grey levels of the label's paper, learnt from the masked code. None if the code is not in the image.
std::optional<GreyRange> PaperRange(ConstPlane8u grey, const ZQB_ROTATED_RECT& code, const Parameters& parameters,
                                    ConstPlane8u codeMask)
{
    const Bounds bounds = BoundsOf(ZQB_RectCorners(code));
    const Box box = ClipToImage(RoundHalfAway(bounds.least), RoundHalfAway(bounds.greatest), codeMask.GetSize());
    if (box.Empty())
        return std::nullopt;
    return parameters.nBinaryAdaptive ? PaperRangeOfCode(grey.Part(box), codeMask.Part(box))
                                      : GreyRange{parameters.nGrayMid, parameters.nGrayHigh};
}

/// The pixels of a histogram from one level up to, not including, another.
struct GreyClass
{
    int64_t nCount = 0;
    double fMean = 0;
    double fVariance = 0;
};

GreyClass ClassOf(const Histogram& histogram, int32_t nFrom, int32_t nTo)
{
    GreyClass levels;
    double fSum = 0, fSquares = 0;
    for (int32_t nGrey = nFrom; nGrey < nTo; ++nGrey)
    {
        const auto fCount = static_cast<double>(histogram[nGrey]);
        levels.nCount += histogram[nGrey];
        fSum += fCount * nGrey;
        fSquares += fCount * nGrey * nGrey;
    }
    if (levels.nCount == 0)
        return levels;
    const auto fCount = static_cast<double>(levels.nCount);
    levels.fMean = fSum / fCount;
    levels.fVariance = std::max(0.0, fSquares / fCount - levels.fMean * levels.fMean);
    return levels;
}

/// Two surfaces, rather than one spread by noise or by light that falls off across it.
bool AreApart(const GreyClass& darker, const GreyClass& lighter)
{
    const double fDistance = lighter.fMean - darker.fMean;
    return fDistance * fDistance >= kLeastSeparation * kLeastSeparation * (darker.fVariance + lighter.fVariance);
}

/**
 * The level from which a grey is the label's own, if the region grew past the label onto what the label is stuck on.
 *
 * Every surface brighter than the level between the code's bars and spaces joins the region, so on a box the region is
 * the box. The label's paper is as bright as the code's spaces and the box darker: the region's levels then part into
 * two classes of which the darker one, what surrounds the label, is both large and clearly apart. On a label alone the
 * darker class is either small (the pixels that blend paper with print or with the border) or just the darker half of
 * the paper's own spread.
 */
std::optional<int32_t> LevelOfLabelWithin(ConstPlane8u grey, ConstPlane8u region, GreyRange paper)
{
    Histogram histogram = ZQB_HistogramMasked8u(grey, region);
    std::fill_n(histogram.begin(), paper.nLow, 0);  // The code's bars, which seeded the region.
    const int32_t nLevel = ZQB_OtsuThreshold(histogram);
    const GreyClass around = ClassOf(histogram, 0, nLevel + 1);
    const GreyClass label = ClassOf(histogram, nLevel + 1, kGreyLevels);
    if (around.nCount * kLabelToSurroundings < label.nCount || !AreApart(around, label))
        return std::nullopt;
    return nLevel + 1;
}

struct Region
{
    ZQB_ROTATED_RECT rect;
    Box extent;  ///< Upright, around the region's pixels.
};

/// The rectangle around the mask's region, at the given angle and lying whichever way covers more of the region.
std::optional<Region> FitRegion(ConstPlane8u mask, float fAngle, uint64_t nLeastArea, Scratch scratch)
{
    const Labelling labelling = ZQB_LabelRuns(mask, Connectivity::Eight, scratch);
    if (labelling.heads.empty())
        return std::nullopt;
    const Component region = ZQB_LabelComponentHead(labelling, 0);
    if (ZQB_ComponentArea(region) < nLeastArea)
        return std::nullopt;

    const ZQB_ROTATED_RECT fit = ZQB_RegionMinAreaRect(region, scratch);
    const ZQB_ROTATED_RECT wide = {fit.centre, fit.fWidth, fit.fHeight, fAngle};
    const ZQB_ROTATED_RECT tall = {fit.centre, fit.fHeight, fit.fWidth, fAngle};
    return Region{ZQB_CountInRotatedRect(mask, wide) > ZQB_CountInRotatedRect(mask, tall) ? wide : tall,
                  ZQB_ComponentBox(region)};
}

/// The rectangle of the paper connected to the code, grown anew from the code if it first grew past the label.
std::optional<ZQB_ROTATED_RECT> GrowLabel(ConstPlane8u grey, const ZQB_ROTATED_RECT& code, float fAngle,
                                          const Parameters& parameters, Plane8u mask, Scratch scratch)
{
    MaskCode(mask, code);
    const std::optional<GreyRange> paper = PaperRange(grey, code, parameters, mask);
    if (!paper)
        return std::nullopt;
    ZQB_GrowRegion(grey, mask, paper->nLow, paper->nHigh, scratch);
    const uint64_t nLeastArea = Size{parameters.nMinWidth, parameters.nMinHeight}.Area() / 4;
    const std::optional<Region> region = FitRegion(mask, fAngle, nLeastArea, scratch);
    if (!region)
        return std::nullopt;

    // A fixed range is the caller's own choice of what paper is.
    const Box extent = region->extent;
    const auto nLabelLevel =
        parameters.nBinaryAdaptive ? LevelOfLabelWithin(grey.Part(extent), mask.Part(extent), *paper) : std::nullopt;
    if (!nLabelLevel)
        return region->rect;
    MaskCode(mask, code);
    ZQB_GrowRegion(grey, mask, *nLabelLevel, paper->nHigh, scratch);
    const std::optional<Region> label = FitRegion(mask, fAngle, nLeastArea, scratch);
    return label ? label->rect : region->rect;
}

ZQB_ROTATED_RECT ToFullScale(const ZQB_ROTATED_RECT& half)
{
    const Sides sides = MeanSides(ZQB_RectCorners(half));
    const auto [fShorter, fLonger] = std::minmax({2 * sides.fFirst, 2 * sides.fSecond});
    const bool bTall = half.fHeight > half.fWidth;
    return {half.centre * 2, bTall ? fShorter : fLonger, bTall ? fLonger : fShorter, half.fAngle};
}

/// A region out of proportion to its code has leaked or stopped short, so its centre is doubted as well.
ZQB_ROTATED_RECT KeepInProportion(ZQB_ROTATED_RECT label, const ZQB_ROTATED_RECT& code, PointF largest,
                                  const Parameters& parameters)
{
    const auto [fShorter, fLonger] = std::minmax(code.fWidth, code.fHeight);
    const auto resize = [&](float fWidth, float fHeight) {
        if (fWidth != label.fWidth || fHeight != label.fHeight)
            label = {(code.centre * 2 + label.centre) * 0.333f, fWidth, fHeight, label.fAngle};
    };
    resize(std::min({label.fWidth, largest.x, static_cast<float>(parameters.nMaxWidthRatio) * fLonger}),
           std::min({label.fHeight, largest.y, static_cast<float>(parameters.nMaxHeightRatio) * fShorter}));
    resize(std::max(label.fWidth, static_cast<float>(parameters.nMinWidthRatio) * fLonger),
           std::max(label.fHeight, static_cast<float>(parameters.nMinHeightRatio) * fShorter));
    return label;
}

std::optional<ZQB_ROTATED_RECT> ZQB_LocateWaybillCore(ConstPlane8u grey, const QuadI& corners, float fAngle,
                                                      const Parameters& parameters, Scratch scratch)
{
    const std::optional<ZQB_ROTATED_RECT> code = ZQB_MinAreaRectOfPoints<int32_t>(corners, scratch);
    if (!code || code->fWidth < 1 || code->fHeight < 1)
        return std::nullopt;

    // All region work is done at half size.
    const Size halfSize = HalfOf(grey.GetSize());
    const Plane8u half = Packed(scratch.Take<uint8_t>(halfSize.Area()).data(), halfSize);
    const Plane8u mask = Packed(scratch.Take<uint8_t>(halfSize.Area()).data(), halfSize);
    (HasSse42() ? ZQB_ResizeAccel8u : ZQB_Resize8u)(grey, half, ResizeMode::Box, scratch);

    const ZQB_ROTATED_RECT halfCode =
        InRadians({code->centre * 0.5f, code->fWidth / 2, code->fHeight / 2, code->fAngle});
    const auto region = GrowLabel(half, halfCode, fAngle, parameters, mask, scratch);
    if (!region)
        return std::nullopt;

    const PointF largest = PointI{grey.nWidth - 1, grey.nHeight - 1}.As<float>();
    ZQB_ROTATED_RECT label = KeepInProportion(ToFullScale(*region), *code, largest, parameters);
    label.fWidth = std::min(largest.x, label.fWidth + static_cast<float>(parameters.nBoundaryCol));
    label.fHeight = std::min(largest.y, label.fHeight + static_cast<float>(parameters.nBoundaryRow));
    return label;
}

/// Each value was checked against its own range when it was written; here they are checked against each other.
bool AreConsistent(const Parameters& parameters)
{
    return parameters.nGrayLow <= parameters.nGrayMid && parameters.nGrayMid <= parameters.nGrayHigh &&
           parameters.nMinWidth <= parameters.nMaxWidth && parameters.nMinHeight <= parameters.nMaxHeight;
}

}  // namespace

uint32_t ZQB_LocateWaybill(ConstPlane8u grey, const QuadI& code, float fAngle, const Parameters& parameters,
                           Scratch scratch, std::optional<ZQB_ROTATED_RECT>& label)
{
    const auto isInImage = [&](PointI p) { return p.x >= 0 && p.x <= grey.nWidth && p.y >= 0 && p.y <= grey.nHeight; };
    if (const uint32_t nRet = FirstFailure(
            {Require(!scratch.IsNull(), ZQB_E_NULL), ZQB_CheckImage8u(grey), Require(std::abs(fAngle) <= kPi),
             Require(std::ranges::all_of(code, isInImage)), Require(AreConsistent(parameters))}))
        return nRet;
    label = ZQB_LocateWaybillCore(grey, code, fAngle, parameters, scratch);
    return ZQB_OK;
}

uint32_t ZQB_LocateWaybillMemSize(Size size, uint64_t& nBytes)
{
    const Size half = HalfOf(size);
    if (size.Empty())
        return ZQB_E_ARGUMENT;
    if (std::max(half.nWidth, half.nHeight) > kMaxLabelledSide)
        return ZQB_E_OVERFLOW;

    const uint64_t nFitting = ZQB_LabelRunsMemSize(half, Connectivity::Eight) +
                              std::max(ZQB_LabelRunsWorkSize(half, Connectivity::Eight), ZQB_RegionHullMemSize(half));
    nBytes = 2 * ZQB_ArrayMemSize<uint8_t>(half.Area()) +
             std::max({ZQB_MinAreaRectOfPointsMemSize(half), ZQB_ResizeMemSize(size, half), ZQB_GrowRegionMemSize(half),
                       nFitting});
    return ZQB_OK;
}

uint64_t ZQB_CountInRotatedRect(ConstPlane8u plane, const ZQB_ROTATED_RECT& rect)
{
    uint64_t nSum = 0;
    ForEachGridPixel(plane, rect, [&](uint8_t nPixel) { nSum += nPixel; });
    return nSum;
}

}  // namespace nsWaybill
