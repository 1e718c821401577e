/*
 * Validates an image description against a table of formats: the format code picks a layout, and
 * the layout decides which sizes, row steps and plane pointers are accepted.
 */
#include "Modules/Algorithm/WaybillEngine/Primitives/Image.h"

namespace nsWaybill {
namespace {

struct FormatLayout
{
    uint32_t nFirstCode;
    uint32_t nLastCode;
    int32_t nPlanes;
    int32_t nBytesPerPixel = 1;
    bool bEvenWidth = false;
    bool bEvenHeight = false;
    bool bHalfWidthChroma = false;
};

constexpr FormatLayout kLayouts[] = {
    // Mono
    {1, 3, 1},
    {300, 307, 1},
    // YUV
    {100, 101, 3, 1, true, true, true},
    {102, 102, 2, 1, true, true},
    {103, 103, 3, 1, true, false, true},
    {104, 104, 1, 2},
    {105, 105, 3},
    // Colour
    {200, 200, 3},
    {201, 201, 1, 3},
    {202, 202, 4},
    {203, 203, 1, 4},
    {204, 204, 4},
    {205, 205, 1, 4},
};

int32_t CheckLayout(const ZQB_IMAGE& image, const FormatLayout& layout)
{
    if (image.nWidth <= 0 || image.nHeight <= 0 || (layout.bEvenWidth && image.nWidth % 2 != 0) ||
        (layout.bEvenHeight && image.nHeight % 2 != 0))
        return kInternalSize;

    // Widened to 64 bits, since a width near the 32-bit limit times up to four bytes would
    // overflow.
    const int64_t nRowBytes = int64_t{image.nWidth} * layout.nBytesPerPixel;
    for (int32_t i = 0; i < layout.nPlanes; ++i)
    {
        // With half-width chroma the later planes need half the bytes: at width 640, format 100
        // needs steps of at least 640, 320 and 320.
        if (image.nStep[i] < (i > 0 && layout.bHalfWidthChroma ? nRowBytes / 2 : nRowBytes))
            return kInternalStep;
    }
    // Pointers beyond the layout's plane count are not looked at, so a one-plane image may leave
    // them null.
    return std::count(image.pPlane, image.pPlane + layout.nPlanes, nullptr) == 0 ? 0 : kInternalPlane;
}

}  // namespace

int32_t ZQB_CheckImage(const ZQB_IMAGE* pImage)
{
    if (!pImage)
        return kInternalNull;
    for (const FormatLayout& layout : kLayouts)
    {
        if (pImage->nFormat >= layout.nFirstCode && pImage->nFormat <= layout.nLastCode)
            return CheckLayout(*pImage, layout);
    }
    return kInternalFormat;
}

}  // namespace nsWaybill
