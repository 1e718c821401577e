#pragma once

#include "Modules/Algorithm/WaybillEngine/Primitives/Plane.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Scratch.h"

#include <cmath>

namespace nsWaybill {

/// Any other value means Linear.
enum class ResizeMode : int32_t
{
    Box = 1,
    Linear = 2,
    Cubic = 4,
    Lanczos2 = 8,
    Lanczos3 = 16,
};

/// The taps of one axis. For each tap the entries of all outputs lie side by side, which suits vector loads.
struct ResizeTaps
{
    Plane<int32_t> indices;  ///< A row for each tap, a column for each output.
    Plane<float> weights;

    int32_t Count() const { return weights.nHeight; }
};

/// Takes the tables from the scratch. Taps that carry no weight in any output are dropped.
ResizeTaps ZQB_ResizeWeights(int32_t nSourceLength, int32_t nLength, ResizeMode mode, Scratch& scratch);

/// Enough for every mode, element type and shrinking factor.
uint64_t ZQB_ResizeMemSize(Size source, Size destination);

/// Bytes are rounded and saturated, other integers only rounded.
template <typename T, typename Sum>
T FromResizeSum(Sum value)
{
    if constexpr (std::is_floating_point_v<T>)
        return value;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return SaturateToByte(double{value} + 0.5);
    else
        return static_cast<T>(std::llround(value));
}

/// The vertical pass for destination row y, from source column nFrom on.
template <typename T, typename Sum>
void BlendRows(Plane<const T> src, const ResizeTaps& taps, int32_t y, int32_t nFrom, Sum* pBlend)
{
    std::fill(pBlend + nFrom, pBlend + src.nWidth, Sum{});
    for (int32_t k = 0; k < taps.Count(); ++k)
    {
        const T* pRow = src.Row(taps.indices.Row(k)[y]);
        const Sum weight = taps.weights.Row(k)[y];
        for (int32_t x = nFrom; x < src.nWidth; ++x)
            pBlend[x] = std::fma(weight, static_cast<Sum>(pRow[x]), pBlend[x]);
    }
}

/// The horizontal pass for one row, from destination column nFrom on.
template <typename T, typename Sum>
void BlendColumns(const Sum* pBlend, const ResizeTaps& taps, int32_t nFrom, T* pRow)
{
    for (int32_t x = nFrom; x < taps.weights.nWidth; ++x)
    {
        Sum sum = 0;
        for (int32_t k = 0; k < taps.Count(); ++k)
            sum = std::fma(Sum{taps.weights.Row(k)[x]}, pBlend[taps.indices.Row(k)[x]], sum);
        pRow[x] = FromResizeSum<T>(sum);
    }
}

/// Resamples the source to the destination's size. Beyond its edges the edge pixels repeat.
template <typename T>
void ZQB_Resize(Plane<const T> src, Plane<T> dst, ResizeMode mode, Scratch scratch)
{
    using Sum = std::conditional_t<std::is_same_v<T, double>, double, float>;
    if (dst.GetSize().Empty())
        return;

    const ResizeTaps rows = ZQB_ResizeWeights(src.nHeight, dst.nHeight, mode, scratch);
    const ResizeTaps columns = ZQB_ResizeWeights(src.nWidth, dst.nWidth, mode, scratch);
    Sum* pBlend = scratch.Take<Sum>(src.nWidth).data();
    for (int32_t y = 0; y < dst.nHeight; ++y)
    {
        BlendRows(src, rows, y, 0, pBlend);
        BlendColumns(pBlend, columns, 0, dst.Row(y));
    }
}

inline constexpr auto ZQB_Resize8u = ZQB_Resize<uint8_t>;

/// The SSE4.2 form. In all but the last four to seven columns it rounds a half to the even neighbour, not upwards.
void ZQB_ResizeAccel8u(ConstPlane8u src, Plane8u dst, ResizeMode mode, Scratch scratch);

}  // namespace nsWaybill
