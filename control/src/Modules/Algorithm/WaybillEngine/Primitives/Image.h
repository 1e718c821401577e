#pragma once

#include "Modules/Algorithm/WaybillEngine/Primitives/Plane.h"

namespace nsWaybill {

/// The only format that the engine works on.
constexpr uint32_t ZQB_FORMAT_MONO8 = 1;

struct ZQB_IMAGE
{
    uint32_t nFormat;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nStep[4];  ///< Bytes per row of each plane.
    uint8_t* pPlane[4];
};

/// Checks the size, steps and planes that the format calls for. Gives an internal code, for ZQB_MapErrorCode.
int32_t ZQB_CheckImage(const ZQB_IMAGE* pImage);

inline ZQB_IMAGE PackedMono8(uint8_t* pPixels, Size size)
{
    return {ZQB_FORMAT_MONO8, size.nWidth, size.nHeight, {size.nWidth}, {pPixels}};
}

inline Plane8u FirstPlane(const ZQB_IMAGE& image)
{
    return {image.pPlane[0], image.nStep[0], image.nWidth, image.nHeight};
}

}  // namespace nsWaybill
