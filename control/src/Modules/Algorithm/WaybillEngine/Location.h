#pragma once

#include "Modules/Algorithm/WaybillEngine/Parameters.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Scratch.h"

#include <optional>

namespace nsWaybill {

/**
 * Finds the label around a code: the region of paper that is connected to the code, as a rectangle at the code's
 * angle (in radians) and within the parameters' ratios to the code's size.
 *
 * To find none is a success, and leaves `label` empty.
 */
uint32_t ZQB_LocateWaybill(ConstPlane8u grey, const QuadI& code, float fAngle, const Parameters& parameters,
                           Scratch scratch, std::optional<ZQB_ROTATED_RECT>& label);

uint32_t ZQB_LocateWaybillMemSize(Size size, uint64_t& nBytes);

/// The sum of the pixels under a unit grid laid over the rectangle.
uint64_t ZQB_CountInRotatedRect(ConstPlane8u plane, const ZQB_ROTATED_RECT& rect);

}  // namespace nsWaybill
