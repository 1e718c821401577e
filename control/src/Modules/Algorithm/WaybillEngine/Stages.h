// The process types, behind ZQAWAYBILL_Process.
#pragma once

#include "Modules/Algorithm/WaybillEngine/Parameters.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Scratch.h"

namespace nsWaybill {

// Holds for the size given at creation as well as for each source image, so a handle cannot be
// made for images that its stages would refuse.
constexpr int32_t kMinImageSide = 16;

/// What a stage has of its handle.
struct StageContext
{
    // The largest source a stage accepts, and the size for which the scratch memory was planned.
    Size maxSize;
    Parameters parameters;
    // The same memory serves each stage of the handle, so two calls on one handle must not run at
    // the same time.
    Scratch scratch;
};

/// The working memory of the cut-outs on this processor.
uint64_t CutOutMemSize(Size maxSize);

uint32_t ZQAWAYBILL_ProcExtractWaybill(const StageContext& context, const ZQAWAYBILL_EXTRACT_WAYBILL_INPUT& input,
                                       ZQAWAYBILL_EXTRACT_WAYBILL_OUTPUT& output);
uint32_t ZQAWAYBILL_ProcEnhance(const StageContext& context, const ZQAWAYBILL_IMAGE_RECORD& input,
                                ZQAWAYBILL_IMAGE_RECORD& output);
uint32_t ZQAWAYBILL_ProcQuadExtract(const StageContext& context, const ZQAWAYBILL_QUAD_EXTRACT_INPUT& input,
                                    ZQAWAYBILL_IMAGE_RECORD& output);
uint32_t ZQAWAYBILL_ProcRectExtract(const StageContext& context, const ZQAWAYBILL_RECT_INPUT& input,
                                    ZQAWAYBILL_IMAGE_RECORD& output);
uint32_t ZQAWAYBILL_ProcWaybillExtract(const StageContext& context, const ZQAWAYBILL_WAYBILL_EXTRACT_INPUT& input,
                                       ZQAWAYBILL_WAYBILL_EXTRACT_OUTPUT& output);
uint32_t ZQAWAYBILL_ProcClarity(const StageContext& context, const ZQAWAYBILL_RECT_INPUT& input, float& fScore);

}  // namespace nsWaybill
