// Neighbourhood filters. Source and destination must not overlap.
#pragma once

#include "Modules/Algorithm/WaybillEngine/Primitives/Plane.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Scratch.h"

namespace nsWaybill {

/// Wide enough that no kernel overflows it.
template <typename T>
using BoxSum = std::conditional_t<std::is_integral_v<T>, int64_t, T>;

/// Beyond an edge the image is mirrored, the edge pixel included.
inline int32_t Mirror(int32_t nIndex, int32_t nLength)
{
    return nIndex < 0 ? -1 - nIndex : (nIndex >= nLength ? 2 * nLength - 1 - nIndex : nIndex);
}

/// One row of means, from the sums of each column over the kernel's height.
template <typename T>
void BoxMeanRow(std::span<const BoxSum<T>> columns, Size kernel, T* pOut)
{
    const auto nWidth = static_cast<int32_t>(columns.size());
    const auto area = static_cast<BoxSum<T>>(kernel.Area());
    const int32_t nBefore = kernel.nWidth / 2, nAfter = kernel.nWidth - 1 - nBefore;

    BoxSum<T> sum = 0;
    for (int32_t x = -nBefore; x <= nAfter; ++x)
        sum += columns[Mirror(x, nWidth)];
    for (int32_t x = 0; x < nWidth; ++x)
    {
        if (x > 0)
            sum += columns[Mirror(x + nAfter, nWidth)] - columns[Mirror(x - nBefore - 1, nWidth)];
        if constexpr (std::is_integral_v<T>)  // Truncates as a 64-bit division does, which is slow on many processors.
            pOut[x] = static_cast<T>(static_cast<double>(sum) / static_cast<double>(area));
        else
            pOut[x] = sum * (1 / area);
    }
}

/// The mean over a kernel no larger than the image, truncated for integers. The cost does not grow with the kernel.
template <typename T>
void ZQB_BoxMean(Plane<const T> src, Plane<T> dst, Size kernel, Scratch scratch)
{
    const std::span<BoxSum<T>> columns = scratch.Take<BoxSum<T>>(src.nWidth);
    const auto addRow = [&](int32_t y, BoxSum<T> sign) {
        const T* pRow = src.Row(Mirror(y, src.nHeight));
        for (size_t x = 0; x < columns.size(); ++x)
            columns[x] += sign * pRow[x];
    };
    const int32_t nBefore = kernel.nHeight / 2, nAfter = kernel.nHeight - 1 - nBefore;

    std::ranges::fill(columns, 0);
    for (int32_t y = -nBefore; y < nAfter; ++y)
        addRow(y, 1);
    for (int32_t y = 0; y < src.nHeight; ++y)
    {
        addRow(y + nAfter, 1);
        BoxMeanRow<T>(columns, kernel, dst.Row(y));
        addRow(y - nBefore, -1);
    }
}

inline constexpr auto ZQB_BoxMean8u = ZQB_BoxMean<uint8_t>;

/// Enough for the box mean and the sharpening of every element type.
uint32_t ZQB_SharpenMemSize8u(Size size, uint64_t& nBytes);

/// Unsharp masking: adds fAmount times each pixel's difference from the mean of the square around it.
uint32_t ZQB_Sharpen8u(ConstPlane8u src, Plane8u dst, int32_t nKernelSize, float fAmount, Scratch scratch);
uint32_t ZQB_Sharpen32f(Plane<const float> src, Plane<float> dst, int32_t nKernelSize, float fAmount, Scratch scratch);

/// How sharp the middle of a plane of at least 8 x 8 is, from 0 to 100: its Sobel energy relative to its brightness.
uint32_t ZQB_GradientEnergy(ConstPlane8u plane, double& fEnergy, Scratch scratch);
uint64_t ZQB_GradientEnergyMemSize(Size size);

}  // namespace nsWaybill
