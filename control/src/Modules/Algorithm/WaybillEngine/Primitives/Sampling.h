#pragma once

#include "Modules/Algorithm/WaybillEngine/Primitives/Geometry.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Plane.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Scratch.h"

namespace nsWaybill {

enum class Interpolation : int32_t
{
    Nearest = 1,
    Bilinear = 2,
    Bicubic = 4,
};

enum class Border : int32_t
{
    Constant = 1,
    Replicate = 2,
};

/// The defaults are what the engine's stages use.
struct Sampling
{
    Interpolation interpolation = Interpolation::Bilinear;
    Border border = Border::Constant;
    uint32_t nBorderValue = 0;
};

struct CutOut
{
    Size size;      ///< The rectangle's sides, rounded. The output is packed and must hold that many pixels.
    bool bOutside;  ///< A corner lay outside the source, or too near its edge to be interpolated.
};

/// Cuts a rotated rectangle out of a plane as an upright image. The first sample lies exactly on corner P0.
uint32_t ZQB_RotateRect(ConstPlane8u src, uint8_t* pOut, const ZQB_ROTATED_RECT& rect, Sampling sampling, CutOut& cut);
CutOut ZQB_RotateRectRun(ConstPlane8u src, uint8_t* pOut, const ZQB_ROTATED_RECT& rect, Sampling sampling);

/**
 * The SSE4.2 forms. Bilinear samples are blended in fixed point, so they may differ from the plain ones by a grey
 * level, and exact quarter turns are copied, edge pixels included.
 *
 * A rectangle with more rows than the scratch was sized for is cut in bands.
 */
uint32_t ZQB_RotateRectAccel(ConstPlane8u src, uint8_t* pOut, const ZQB_ROTATED_RECT& rect, Sampling sampling,
                             Scratch scratch, CutOut& cut);
CutOut ZQB_RotateRectAccelRun(ConstPlane8u src, uint8_t* pOut, const ZQB_ROTATED_RECT& rect, Sampling sampling,
                              Scratch scratch);
uint32_t ZQB_RotateRectScratchSize(Size size, uint64_t& nBytes);

/// Cuts out the upright rectangle (topLeft, extent) after turning it about a pivot that lies in the source.
uint32_t ZQB_RotateAboutPoint(ConstPlane8u src, uint8_t* pOut, PointF topLeft, PointF extent, PointF pivot,
                              float fAngle, Sampling sampling, CutOut& cut);

/// Turns a whole plane by 90 degrees into a packed image as wide as the source is high.
void ZQB_TurnClockwise8u(ConstPlane8u src, uint8_t* pOut);

}  // namespace nsWaybill
