/*
 * Turns rough label hints into the boxes to work on. Each hint is matched to the code that
 * overlaps it most, turned to that code's direction, enlarged and put in the caller's scratch
 * memory, which the returned span points into. Codes of kind None give no direction and are passed
 * over, and a hint without a match keeps its own angle. Sorting comes before the cut to nMaxBoxes,
 * so the smallest hints are the ones dropped.
 */
#include "Modules/Algorithm/WaybillEngine/BoxEstimation.h"

#include <functional>

namespace nsWaybill {
namespace {

constexpr int32_t kNoCode = -1;
constexpr float kEnlargement = 1.1f;

/// The code that sets the angle of a hint. A frame's only code does so wherever it lies.
int32_t MatchCode(const ZQB_ROTATED_RECT& hint, std::span<const ZQAWAYBILL_CODE_INFO> codes)
{
    const Quad corners = ZQB_RectCorners(hint);
    int32_t nBest = kNoCode;
    float fBestOverlap = 0;
    for (size_t i = 0; i < codes.size(); ++i)
    {
        if (codes[i].kind == AngleKind::None)
            continue;
        const float fOverlap = codes.size() == 1 ? 1 : ZQB_PolygonOverlap(corners, ToFloat(codes[i].corners));
        // Starting from 0 with a strict comparison, a code that does not touch the hint never
        // matches, and of equal overlaps the earlier code wins.
        if (fOverlap > fBestOverlap)
        {
            fBestOverlap = fOverlap;
            nBest = static_cast<int32_t>(i);
        }
    }
    return nBest;
}

}  // namespace

bool HasValidAngle(const ZQAWAYBILL_CODE_INFO& code)
{
    switch (code.kind)
    {
    case AngleKind::None:
        return true;
    case AngleKind::Tenths:
        return code.fAngle >= 0 && code.fAngle <= 3600;
    case AngleKind::From270:
        return code.fAngle >= 0 && code.fAngle <= 360;
    }
    // Reached by a kind outside the enumeration.
    return false;
}

float CodeRadians(const ZQAWAYBILL_CODE_INFO& code)
{
    // For From270, 90 gives 180 degrees and 360 gives -90. Kind None would take this branch too,
    // so callers must rule it out first, as MatchCode does.
    return (code.kind == AngleKind::Tenths ? SignedDegrees(code.fAngle * 0.1f) : 270 - code.fAngle) * kRadiansPerDegree;
}

std::span<const WaybillBox> ZQB_EstimateWaybillBoxes(std::span<const ZQAWAYBILL_BILL_INFO> hints,
                                                     std::span<const ZQAWAYBILL_CODE_INFO> codes, size_t nMaxBoxes,
                                                     Scratch& scratch)
{
    // One code that turns several hints cannot be said to lie on any of them.
    const bool bReportMatch = codes.size() > 1 || hints.size() == 1;

    const std::span<WaybillBox> boxes = scratch.Take<WaybillBox>(hints.size());
    for (size_t i = 0; i < hints.size(); ++i)
    {
        ZQB_ROTATED_RECT rect = InRadians(hints[i].rect);
        // Taken before turning and enlarging: a 100 by 50 hint ranks by 5000, though unturned it
        // grows to 110 by 55.
        const float fHintArea = rect.fWidth * rect.fHeight;
        const int32_t nCode = MatchCode(rect, codes);
        if (nCode != kNoCode)
            rect = ZQB_AlignRectToAngle(rect, CodeRadians(codes[nCode]));
        rect.fWidth *= kEnlargement;
        rect.fHeight *= kEnlargement;
        boxes[i] = {rect, fHintArea, hints[i].fConfidence, bReportMatch ? nCode : kNoCode};
    }
    std::ranges::sort(boxes, std::greater(), &WaybillBox::fHintArea);
    return boxes.first(std::min(nMaxBoxes, boxes.size()));
}

}  // namespace nsWaybill
