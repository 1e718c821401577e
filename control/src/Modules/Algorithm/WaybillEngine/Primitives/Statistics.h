#pragma once

#include "Modules/Algorithm/WaybillEngine/Primitives/Plane.h"

#include <limits>
#include <span>

// In the masked forms a pixel takes part when its mask byte is not 0. The mean of nothing is 0.

namespace nsWaybill {

using Histogram = std::array<int32_t, 256>;

Histogram ZQB_Histogram8u(ConstPlane8u plane);
Histogram ZQB_HistogramMasked8u(ConstPlane8u plane, ConstPlane8u mask);

/// Each level's share of the pixels.
std::array<float, 256> ZQB_NormHistogram8u(ConstPlane8u plane);
std::array<double, 256> ZQB_NormHistogram8uF64(ConstPlane8u plane);

/// The first level that splits the histogram best, the level itself going with the lower class; 0 if none splits it.
int32_t ZQB_OtsuThreshold(std::span<const int32_t> histogram);

/// That level as a fraction of the number of bins.
float ZQB_OtsuFraction(std::span<const float> histogram);

/// Without a pixel, the minimum is the type's greatest value and the maximum its least.
template <typename T>
struct Extremes
{
    T minimum = std::numeric_limits<T>::max();
    T maximum = std::numeric_limits<T>::lowest();

    void Add(T value)
    {
        minimum = std::min(minimum, value);
        maximum = std::max(maximum, value);
    }
};

template <typename T>
Extremes<T> ZQB_MinMax(Plane<const T> plane)
{
    Extremes<T> extremes;
    ForEachPixel([&](T value) { extremes.Add(value); }, plane);
    return extremes;
}

inline constexpr auto ZQB_MinMax8u = ZQB_MinMax<uint8_t>;
Extremes<uint8_t> ZQB_MinMaxMasked8u(ConstPlane8u plane, ConstPlane8u mask);

template <typename Sum = double, typename T>
Sum ZQB_Mean(Plane<T> plane)
{
    Sum sum = 0;
    ForEachPixel([&](T value) { sum += static_cast<Sum>(value); }, plane);
    return plane.GetSize().Empty() ? 0 : sum / static_cast<Sum>(plane.GetSize().Area());
}

/// Summed in single precision, so not exact for a large image.
template <typename T>
float ZQB_MeanF(Plane<T> plane)
{
    return ZQB_Mean<float>(plane);
}

float ZQB_MeanMasked8u(ConstPlane8u plane, ConstPlane8u mask);

}  // namespace nsWaybill
