/*
 * Carries out the process types on one mono image each: cutting out labels, codes and rectangles,
 * enhancing, and scoring clarity. A stage first checks its records, then works on the first plane
 * with the parameters and scratch memory of its context. The cut-out stages write into the buffer
 * the caller supplied and replace the image header to match the result. Rectangles are cut in
 * radians, while the records of the callers carry degrees, so angles are converted on the way in
 * and out.
 */
#include "Modules/Algorithm/WaybillEngine/Stages.h"

#include "Modules/Algorithm/WaybillEngine/BoxEstimation.h"
#include "Modules/Algorithm/WaybillEngine/Location.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Cpu.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Filters.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Sampling.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Tone.h"

#include <cmath>

namespace nsWaybill {
namespace {

// The other members of the image are read only after ZQB_CheckImage has passed it. The upper limit
// is the size given at creation, because the scratch memory was planned for that size.
uint32_t CheckSource(const StageContext& context, const ZQB_IMAGE* pImage)
{
    if (const int32_t nInternal = ZQB_CheckImage(pImage))
        return ZQB_MapErrorCode(nInternal);
    if (pImage->nFormat != ZQB_FORMAT_MONO8)
        return ZQB_E_IMAGE_FORMAT;
    return Require(std::min(pImage->nWidth, pImage->nHeight) >= kMinImageSide &&
                       pImage->nWidth <= context.maxSize.nWidth && pImage->nHeight <= context.maxSize.nHeight,
                   ZQB_E_IMAGE_SIZE);
}

uint32_t CopyWhole(ConstPlane8u src, ZQB_IMAGE& out)
{
    // The header is replaced before the copy, as FirstPlane must already describe the new size.
    // Only the buffer pointer is kept, and that buffer has to hold the whole source.
    out = PackedMono8(out.pPlane[0], src.GetSize());
    return ZQB_Copy8u(src, FirstPlane(out));
}

/// A rectangle that cannot be cut gives the whole image.
uint32_t CutOrCopy(ConstPlane8u src, const ZQB_ROTATED_RECT& rect, Scratch scratch, ZQB_IMAGE& out)
{
    CutOut cut{};
    const uint32_t nRet = HasSse42() ? ZQB_RotateRectAccel(src, out.pPlane[0], rect, {}, scratch, cut)
                                     : ZQB_RotateRect(src, out.pPlane[0], rect, {}, cut);
    // On a failure cut.size is not used; the header then comes from CopyWhole.
    if (nRet != ZQB_OK)
        return CopyWhole(src, out);
    out = PackedMono8(out.pPlane[0], cut.size);
    return ZQB_OK;
}

/// Cuts out a sane rectangle with a margin, but never more than the source's size.
void CutWithMargin(ConstPlane8u src, ZQB_ROTATED_RECT rect, Size margin, Scratch scratch, ZQB_IMAGE& out)
{
    // The margin is the total added to a side, and as the centre stays, half of it falls at each
    // end. The limit comes last, so rounding up cannot pass it: a side of 99.6 with a margin of 20
    // asks for 120, but gets 110 in a source 110 wide. A buffer of the source's size is therefore
    // enough.
    const auto side = [](float fSide, int32_t nMargin, int32_t nLimit) {
        return static_cast<float>(std::min(nLimit, RoundUpCutSide(RoundHalfUp(fSide) + nMargin)));
    };
    rect.fWidth = side(rect.fWidth, margin.nWidth, src.nWidth);
    rect.fHeight = side(rect.fHeight, margin.nHeight, src.nHeight);

    // These forms return no status, which is why the rectangle has to be checked by the caller.
    const CutOut cut = HasSse42() ? ZQB_RotateRectAccelRun(src, out.pPlane[0], rect, {}, scratch)
                                  : ZQB_RotateRectRun(src, out.pPlane[0], rect, {});
    out = PackedMono8(out.pPlane[0], cut.size);
}

float FromPercent(int32_t nPercent)
{
    // 100 gives exactly 1 in float, which ZQB_ClipStretch8u still accepts as its high ratio.
    return static_cast<float>(nPercent) * 0.01f;
}

// Works in place, which the tone operations allow. A method not listed leaves the image alone and
// counts as success.
uint32_t ApplyToneMethod(Plane8u image, const Parameters& parameters)
{
    switch (parameters.nEnhanceMethod)
    {
    case kEnhanceClipStretch:
        return ZQB_ClipStretch8u(image, image, FromPercent(parameters.nClipPercentLow),
                                 FromPercent(parameters.nClipPercentHigh));
    case kEnhanceMinMaxStretch:
        return ZQB_MinMaxStretch8u(image, image);
    case kEnhanceEqualize:
        return ZQB_Equalize8u(image, image);
    case kEnhanceGainOffset:
        return ZQB_BrightnessContrast8u(image, image, parameters.nOffset,
                                        static_cast<float>(parameters.nGainTenths) * 0.1f);
    default:
        return ZQB_OK;
    }
}

// Needs an image that CheckSource has passed, since its plane is read at once. Both arrays must be
// given even when their counts are 0.
uint32_t CheckBoxRecords(const StageContext& context, const ZQAWAYBILL_WAYBILL_EXTRACT_INPUT& input,
                         const ZQAWAYBILL_WAYBILL_EXTRACT_OUTPUT& output)
{
    const Size size = FirstPlane(*input.pImage).GetSize();
    if (!input.pCodes || !input.pHints)
        return ZQB_E_NULL;
    // The counts are tested before the ranges are built from them, so a negative count never forms
    // a range. MaxHints also sets the number of boxes for which scratch memory is planned.
    if (input.nHintNum < 0 || static_cast<uint64_t>(input.nHintNum) > MaxHints(size) || input.nCodeNum < 0 ||
        !std::all_of(input.pCodes, input.pCodes + input.nCodeNum, HasValidAngle) ||
        !std::ranges::all_of(std::span(input.pHints, input.nHintNum), IsSaneRect, &ZQAWAYBILL_BILL_INFO::rect))
        return ZQB_E_ARGUMENT;

    // Only the first nMaxBoxNum images are looked at, the same limit that the box estimation is
    // given. Each must be as large as the source, because CutWithMargin may fill that much.
    for (const ZQB_IMAGE& image : std::span(output.stImages, context.parameters.nMaxBoxNum))
    {
        if (!image.pPlane[0])
            return ZQB_E_NULL;
        if (image.nWidth < size.nWidth || image.nHeight < size.nHeight)
            return ZQB_E_IMAGE_SIZE;
    }
    return ZQB_OK;
}

// Appends to the output, so nBoxNum must be 0 on entry. The boxes are still being read while they
// are cut out, one after the other.
void ZQB_WaybillFromCodes(const StageContext& context, const ZQAWAYBILL_WAYBILL_EXTRACT_INPUT& input,
                          ZQAWAYBILL_WAYBILL_EXTRACT_OUTPUT& output)
{
    const Parameters& parameters = context.parameters;
    Scratch scratch = context.scratch;
    for (const WaybillBox& box :
         ZQB_EstimateWaybillBoxes(std::span(input.pHints, input.nHintNum), std::span(input.pCodes, input.nCodeNum),
                                  parameters.nMaxBoxNum, scratch))
    {
        const int32_t i = output.nBoxNum++;
        CutWithMargin(FirstPlane(*input.pImage), box.rect, {parameters.nBoxBoundaryCol, parameters.nBoxBoundaryRow},
                      scratch, output.stImages[i]);
        // The rectangle is reported without the margin. Its angle turns into degrees only in the
        // output, as the cut needs radians.
        output.stBoxes[i] = box.rect;
        output.stBoxes[i].fAngle *= kDegreesPerRadian;
        output.fConfidences[i] = box.fConfidence;
        output.nCodeIndices[i] = box.nCodeIndex;
    }
}

}  // namespace

uint64_t CutOutMemSize(Size maxSize)
{
    // The route without SSE4.2 takes no scratch memory, so this small amount is enough for it. The
    // result depends on the processor, so memory has to be planned on the machine that runs the
    // stages.
    uint64_t nBytes = kScratchAlignment;
    if (HasSse42())
        ZQB_RotateRectScratchSize(maxSize, nBytes);
    return nBytes;
}

uint32_t ZQAWAYBILL_ProcExtractWaybill(const StageContext& context, const ZQAWAYBILL_EXTRACT_WAYBILL_INPUT& input,
                                       ZQAWAYBILL_EXTRACT_WAYBILL_OUTPUT& output)
{
    if (const uint32_t nRet = FirstFailure({CheckSource(context, input.pImage), ZQB_CheckPointer(output.pImage),
                                            Require(input.fAngle >= 0 && input.fAngle <= 360)}))
        return nRet;

    const ConstPlane8u src = FirstPlane(*input.pImage);
    const float fDegrees = SignedDegrees(input.fAngle);
    std::optional<ZQB_ROTATED_RECT> label;
    if (const uint32_t nRet = ZQB_LocateWaybill(src, input.corners, fDegrees * kRadiansPerDegree, context.parameters,
                                                context.scratch, label))
        return nRet;
    if (!label)
    {
        // Without a label the whole image is the result, with its middle as centre and angle 0: a
        // width of 641 gives 321. The image pointer is carried over because the record is replaced
        // as a whole.
        output = {output.pImage, {(src.nWidth + 1) / 2, (src.nHeight + 1) / 2}, src.GetSize(), 0};
        return CopyWhole(src, *output.pImage);
    }

    const Size size = {RoundUpCutSide(RoundHalfUp(label->fWidth)), RoundUpCutSide(RoundHalfUp(label->fHeight))};
    // The label takes the rounded sides as well, so that the cut is asked for with the size that
    // is reported.
    label->fWidth = static_cast<float>(size.nWidth);
    label->fHeight = static_cast<float>(size.nHeight);
    // The angle reported is the caller's own in its signed form, not one read from the label.
    output = {output.pImage, {RoundHalfUp(label->centre.x), RoundHalfUp(label->centre.y)}, size, fDegrees};
    return CutOrCopy(src, *label, context.scratch, *output.pImage);
}

// Sharpens or copies into the output first, then applies tone and contrast in place there, so the
// source is read only once. The output's header stays as the caller set it.
uint32_t ZQAWAYBILL_ProcEnhance(const StageContext& context, const ZQAWAYBILL_IMAGE_RECORD& input,
                                ZQAWAYBILL_IMAGE_RECORD& output)
{
    if (const uint32_t nRet =
            FirstFailure({ZQB_MapErrorCode(ZQB_CheckImage(input.pImage)),
                          ZQB_MapErrorCode(ZQB_CheckImage(output.pImage)), CheckSource(context, input.pImage)}))
        return nRet;
    if (output.pImage->nHeight < input.pImage->nHeight)
        return ZQB_E_IMAGE_SIZE;

    const Parameters& parameters = context.parameters;
    const ConstPlane8u src = FirstPlane(*input.pImage);
    const Plane8u dst = FirstPlane(*output.pImage).WithSize(src.GetSize());
    uint32_t nRet =
        parameters.nSharpenPercent < 1
            ? ZQB_Copy8u(src, dst)
            : ZQB_Sharpen8u(src, dst, parameters.nKernelSize, FromPercent(parameters.nSharpenPercent), context.scratch);
    if (nRet == ZQB_OK)
        nRet = ApplyToneMethod(dst, parameters);
    // 100 percent is a factor of 1, which would leave the pixels unchanged.
    if (nRet == ZQB_OK && parameters.nContrastPercent != 100)
        nRet = ZQB_ContrastAboutMean8u(dst, dst, FromPercent(parameters.nContrastPercent));
    return nRet;
}

uint32_t ZQAWAYBILL_ProcQuadExtract(const StageContext& context, const ZQAWAYBILL_QUAD_EXTRACT_INPUT& input,
                                    ZQAWAYBILL_IMAGE_RECORD& output)
{
    const ZQAWAYBILL_CODE_INFO& code = input.code;
    if (const uint32_t nRet = FirstFailure({Require(code.kind == AngleKind::Tenths || code.kind == AngleKind::From270),
                                            CheckSource(context, input.pImage), Require(HasValidAngle(code)),
                                            Require(output.pImage && output.pImage->pPlane[0], ZQB_E_NULL)}))
        return nRet;

    const Quad corners = ToFloat(code.corners);
    auto [fWidth, fHeight] = MeanSides(corners);
    // The longer side becomes the width, and sides that differ by no more than 1 are swapped too:
    // 101 by 100 becomes 100 by 101, but 102 by 100 stays. The angle does not depend on the swap.
    if (fWidth <= fHeight + 1)
        std::swap(fWidth, fHeight);
    const ZQB_ROTATED_RECT rect = {(corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f, fWidth, fHeight,
                                   CodeRadians(code)};
    // CutWithMargin cannot report a bad rectangle, so it is refused here.
    if (!IsSaneRect(rect))
        return ZQB_E_ARGUMENT;

    CutWithMargin(FirstPlane(*input.pImage), rect,
                  {context.parameters.nCodeBoundaryCol, context.parameters.nCodeBoundaryRow}, context.scratch,
                  *output.pImage);
    return ZQB_OK;
}

// Cuts without a margin. A rectangle that passes the check on its sides but cannot be cut still
// succeeds, with the whole image as the result.
uint32_t ZQAWAYBILL_ProcRectExtract(const StageContext& context, const ZQAWAYBILL_RECT_INPUT& input,
                                    ZQAWAYBILL_IMAGE_RECORD& output)
{
    if (const uint32_t nRet = FirstFailure({CheckSource(context, input.pImage), ZQB_CheckPointer(output.pImage),
                                            Require(input.rect.fWidth >= 1 && input.rect.fHeight >= 1)}))
        return nRet;
    return CutOrCopy(FirstPlane(*input.pImage), InRadians(input.rect), context.scratch, *output.pImage);
}

uint32_t ZQAWAYBILL_ProcWaybillExtract(const StageContext& context, const ZQAWAYBILL_WAYBILL_EXTRACT_INPUT& input,
                                       ZQAWAYBILL_WAYBILL_EXTRACT_OUTPUT& output)
{
    // Cleared before the checks, so that a refused call reports no boxes.
    output.nBoxNum = 0;
    if (const uint32_t nRet = CheckSource(context, input.pImage))
        return nRet;
    if (const uint32_t nRet = CheckBoxRecords(context, input, output))
        return nRet;
    ZQB_WaybillFromCodes(context, input, output);
    return ZQB_OK;
}

uint32_t ZQAWAYBILL_ProcClarity(const StageContext& context, const ZQAWAYBILL_RECT_INPUT& input, float& fScore)
{
    fScore = 0;
    if (const uint32_t nRet = FirstFailure({CheckSource(context, input.pImage), Require(IsSaneRect(input.rect))}))
        return nRet;

    const ConstPlane8u src = FirstPlane(*input.pImage);
    const Bounds bounds = BoundsOf(ZQB_RectCorners(InRadians(input.rect)));
    // The energy is measured over the upright box around the turned rectangle, as far as it lies
    // in the image. A rectangle wholly outside leaves nothing to measure.
    const Box box = ClipToImage(bounds.least.As<int32_t>(), bounds.greatest.As<int32_t>(), src.GetSize());
    if (box.Empty())
        return ZQB_E_ARGUMENT;

    double fEnergy = 0;
    if (const uint32_t nRet = ZQB_GradientEnergy(src.Part(box), fEnergy, context.scratch))
        return nRet;
    // The share uses the rectangle's full area, including parts outside the image. A 200 by 100
    // rectangle in a 1000 by 400 image has a share of 0.05; with an energy of 80 the score is 10 *
    // sqrt(4) = 20.
    const double fShare = input.rect.fWidth * input.rect.fHeight / static_cast<double>(src.GetSize().Area());
    fScore = fShare * fEnergy > 0x1p-52 ? static_cast<float>(10 * std::sqrt(fShare * fEnergy)) : 0;
    return ZQB_OK;
}

}  // namespace nsWaybill
