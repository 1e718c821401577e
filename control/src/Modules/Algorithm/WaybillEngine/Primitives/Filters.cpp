/*
 * Sharpens planes by unsharp masking and rates how sharp the middle of an image is. Both
 * sharpening functions share one template, which lets the box mean fill the destination and then
 * replaces each mean by a value combined from it and the source pixel. The rating copies every
 * second pixel of a centred window into scratch memory, sums the squared Sobel gradients there and
 * relates them to the squared mean brightness. The caller provides the scratch memory, sized
 * beforehand by the size functions.
 */
#include "Modules/Algorithm/WaybillEngine/Primitives/Filters.h"

#include "Modules/Algorithm/WaybillEngine/Primitives/Geometry.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Statistics.h"

namespace nsWaybill {
namespace {

template <typename T, typename Combine>
uint32_t Sharpen(Plane<const T> src, Plane<T> dst, int32_t nKernelSize, float fAmount, Scratch scratch, Combine combine)
{
    // The kernel may not exceed the shorter side because Mirror folds an index back just once. A
    // NaN amount fails the comparison with 0 as well.
    if (const uint32_t nRet = FirstFailure(
            {CheckSourceAndDestination(src, dst), Require(!scratch.IsNull(), ZQB_E_NULL),
             Require(nKernelSize > 0 && nKernelSize <= std::min(src.nWidth, src.nHeight) && fAmount >= 0)}))
        return nRet;
    ZQB_BoxMean(src, dst, {nKernelSize, nKernelSize}, scratch);
    ForEachPixel([combine](T pixel, T& mean) { mean = combine(pixel, mean); }, src, dst);
    return ZQB_OK;
}

/// The centred window that is measured in a half-sampled image.
Box EnergyWindow(Size half)
{
    constexpr int32_t kLargest = 512;
    // The shorter side alone decides. A half image of 960 x 540 gives 512 x 512 at (224, 14), but
    // 2000 x 300 gives 1998 x 298 at (1, 1), wider than kLargest.
    const bool bSmall = std::min(half.nWidth, half.nHeight) <= kLargest + 2;
    const Size window = bSmall ? Size{half.nWidth - 2, half.nHeight - 2} : Size{kLargest, kLargest};
    return {(half.nWidth - window.nWidth) / 2, (half.nHeight - window.nHeight) / 2, window.nWidth, window.nHeight};
}

uint64_t SobelEnergy(ConstPlane8u plane)
{
    uint64_t nEnergy = 0;
    for (int32_t y = 1; y + 1 < plane.nHeight; ++y)
    {
        for (int32_t x = 1; x + 1 < plane.nWidth; ++x)
        {
            const auto at = [&](int32_t dx, int32_t dy) { return plane.Row(y + dy)[x + dx]; };
            const int32_t gx = (at(1, -1) + 2 * at(1, 0) + at(1, 1)) - (at(-1, -1) + 2 * at(-1, 0) + at(-1, 1));
            const int32_t gy = (at(-1, 1) + 2 * at(0, 1) + at(1, 1)) - (at(-1, -1) + 2 * at(0, -1) + at(1, -1));
            // Each gradient is at most 4 * 255 = 1020 in size, so one term stays below 2.1 million
            // and fits 32 bits; the sum needs 64.
            nEnergy += gx * gx + gy * gy;
        }
    }
    return nEnergy;
}

}  // namespace

uint32_t ZQB_SharpenMemSize8u(Size size, uint64_t& nBytes)
{
    if (size.Empty())
        return ZQB_E_ARGUMENT;
    // One running sum per column is all the box mean keeps, so the height does not matter.
    nBytes = ZQB_ArrayMemSize<BoxSum<uint8_t>>(size.nWidth);
    return ZQB_OK;
}

uint32_t ZQB_Sharpen8u(ConstPlane8u src, Plane8u dst, int32_t nKernelSize, float fAmount, Scratch scratch)
{
    // Doubles hold this product and sum exactly, so the one rounding equals a fused multiply-add, without its call.
    return Sharpen(src, dst, nKernelSize, fAmount, scratch, [fAmount](uint8_t nPixel, uint8_t nMean) {
        return SaturateToByte(static_cast<float>((nPixel - nMean) * double{fAmount} + nPixel));
    });
}

uint32_t ZQB_Sharpen32f(Plane<const float> src, Plane<float> dst, int32_t nKernelSize, float fAmount, Scratch scratch)
{
    return Sharpen(src, dst, nKernelSize, fAmount, scratch,
                   [fAmount](float fPixel, float fMean) { return fPixel + fAmount * (fPixel - fMean); });
}

uint32_t ZQB_GradientEnergy(ConstPlane8u plane, double& fEnergy, Scratch scratch)
{
    if (const uint32_t nRet = FirstFailure({ZQB_CheckImage8u(plane), Require(plane.nWidth >= 8 && plane.nHeight >= 8),
                                            Require(!scratch.IsNull(), ZQB_E_NULL)}))
        return nRet;

    const Box box = EnergyWindow({plane.nWidth / 2, plane.nHeight / 2});
    const Size size = {box.nWidth, box.nHeight};
    const Plane8u window = Packed(scratch.Take<uint8_t>(size.Area()).data(), size);
    for (int32_t y = 0; y < size.nHeight; ++y)
    {
        for (int32_t x = 0; x < size.nWidth; ++x)
            window.Row(y)[x] = plane.Row(2 * (box.nY + y))[2 * (box.nX + x)];
    }

    const double fMean = ZQB_Mean(window);
    const Size interior = {size.nWidth - 2, size.nHeight - 2};
    fEnergy = 0;
    // A black window would divide by zero, and a plane 8 pixels wide leaves a window of 2 with no
    // interior. Both rate 0.
    if (fMean * fMean >= kEpsilon && !interior.Empty())
    {
        const double fRelative = static_cast<double>(SobelEnergy(window)) / (fMean * fMean);
        // With a mean of 100, 100 interior pixels and an energy of 250000, fRelative is 25 and the
        // result 25; strong edges on a dark ground stop at 100.
        fEnergy = 100 * std::min(1.0, fRelative / static_cast<double>(interior.Area()));
    }
    return ZQB_OK;
}

uint64_t ZQB_GradientEnergyMemSize(Size size)
{
    // The window is never larger than the half image, so that area is enough.
    return ZQB_ArrayMemSize<uint8_t>(Size{size.nWidth / 2, size.nHeight / 2}.Area());
}

}  // namespace nsWaybill
