#pragma once

#include "Modules/Algorithm/WaybillEngine/Primitives/Plane.h"

#include <limits>

// Every operation here may be given the same plane as source and destination.

namespace nsWaybill {

/**
 * Maps the image's own range onto lo..255, where lo is the level that the darkest fLowRatio of the pixels reach.
 *
 * fHighRatio is only checked: 0 <= fLowRatio <= fHighRatio <= 1. A flat image stays as it is.
 */
uint32_t ZQB_ClipStretch8u(ConstPlane8u src, Plane8u dst, float fLowRatio, float fHighRatio);

/// Maps the image's own range onto 0..255. A flat image stays as it is.
uint32_t ZQB_MinMaxStretch8u(ConstPlane8u src, Plane8u dst);

/// Maps low..high, which hold every pixel, onto the whole range of the type.
template <typename T>
void ZQB_StretchRange(T low, T high, Plane<const T> src, Plane<T> dst)
{
    const float fFactor = high == low ? 0 : std::numeric_limits<T>::max() / static_cast<float>(high - low);
    ForEachPixel([=](T in, T& out) { out = static_cast<T>(static_cast<float>(in - low) * fFactor); }, src, dst);
}

inline constexpr auto ZQB_StretchRange8u = ZQB_StretchRange<uint8_t>;

uint32_t ZQB_Equalize8u(ConstPlane8u src, Plane8u dst);

/// Equalises only the pixels within fRatio of the brightest one.
uint32_t ZQB_EqualizeAbove8u(ConstPlane8u src, Plane8u dst, float fRatio);

uint32_t ZQB_ContrastAboutMean8u(ConstPlane8u src, Plane8u dst, float fFactor);
uint32_t ZQB_ContrastAboutMean32f(Plane<const float> src, Plane<float> dst, float fFactor);

/// Each pixel becomes v * (1 + fGain) + nOffset.
void ZQB_GainOffset8u(ConstPlane8u src, Plane8u dst, int32_t nOffset, float fGain);
uint32_t ZQB_BrightnessContrast8u(ConstPlane8u src, Plane8u dst, int32_t nOffset, float fGain);

}  // namespace nsWaybill
