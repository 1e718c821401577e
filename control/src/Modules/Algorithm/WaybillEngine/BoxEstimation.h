#pragma once

#include "Modules/Algorithm/WaybillEngine/Primitives/Scratch.h"
#include "Modules/Algorithm/WaybillEngine/WaybillEngine.h"

namespace nsWaybill {

/// The kind is known and the angle within its range.
bool HasValidAngle(const ZQAWAYBILL_CODE_INFO& code);

/// The direction of the code in the image.
float CodeRadians(const ZQAWAYBILL_CODE_INFO& code);

struct WaybillBox
{
    ZQB_ROTATED_RECT rect;
    float fHintArea;
    float fConfidence;
    int32_t nCodeIndex;  ///< -1 for none.
};

/// Turns each hint to the angle of the code on it and enlarges it by a tenth. Gives the largest, largest first.
std::span<const WaybillBox> ZQB_EstimateWaybillBoxes(std::span<const ZQAWAYBILL_BILL_INFO> hints,
                                                     std::span<const ZQAWAYBILL_CODE_INFO> codes, size_t nMaxBoxes,
                                                     Scratch& scratch);

/// As many hints as an image of the size has working memory for.
inline uint64_t MaxHints(Size size)
{
    return static_cast<uint64_t>(size.nWidth) + static_cast<uint64_t>(size.nHeight);
}

}  // namespace nsWaybill
