/*
 * Changes the brightness and contrast of a plane, for 8 bit images usually through a table of 256
 * results. The functions that return a status check their arguments first and give up on a
 * failure. They then measure what they need from the source, such as its range, mean or histogram,
 * and only after that write pixels, which lets source and destination be the same plane.
 */
#include "Modules/Algorithm/WaybillEngine/Primitives/Tone.h"

#include "Modules/Algorithm/WaybillEngine/Primitives/Statistics.h"

#include <cmath>
#include <numeric>

namespace nsWaybill {
namespace {

/// Replaces each pixel by map(pixel), saturated; map is asked once for each level.
template <typename Map>
void MapLevels(ConstPlane8u src, Plane8u dst, Map map)
{
    std::array<uint8_t, 256> table;
    for (int32_t nLevel = 0; nLevel < 256; ++nLevel)
        table[nLevel] = SaturateToByte(map(nLevel));
    ForEachPixel([&](uint8_t nIn, uint8_t& nOut) { nOut = table[nIn]; }, src, dst);
}

Histogram CumulativeHistogram(ConstPlane8u plane)
{
    Histogram counts = ZQB_Histogram8u(plane);
    // Entry n becomes the number of pixels at level n or darker, so the last entry is the pixel
    // count.
    std::partial_sum(counts.begin(), counts.end(), counts.begin());
    return counts;
}

/// In integers: shares summed in single precision need not reach 1, which would leave the top level short of white.
void EqualizeAbove(ConstPlane8u src, Plane8u dst, int32_t nThreshold)
{
    const Histogram counts = CumulativeHistogram(src);
    MapLevels(src, dst, [&](int32_t nLevel) {
        // The product is 64 bit because 255 times a count leaves the int32_t range above about 8.4
        // million pixels. With 50 of 200 pixels at or below a level, it becomes 255 * 50 / 200 =
        // 63.
        return nLevel > nThreshold ? int64_t{255} * counts[nLevel] / counts.back() : nLevel;
    });
}

void ClipStretch(ConstPlane8u src, Plane8u dst, float fLowRatio)
{
    const Extremes<uint8_t> range = ZQB_MinMax8u(src);
    // A flat image would divide by zero in fScale.
    if (range.minimum == range.maximum)
        return CopyPlane(src, dst);

    const Histogram counts = CumulativeHistogram(src);
    const auto nLowCount = static_cast<int64_t>(static_cast<float>(counts.back()) * fLowRatio + 0.5f);
    const auto nReached = static_cast<int32_t>(std::ranges::lower_bound(counts, nLowCount) - counts.begin());
    // If the count is reached only at 255, or through rounding not at all, the stretch starts from
    // 0.
    const int32_t nLow = nReached < 255 ? nReached : 0;
    // With pixels in 10..210 and nLow = 30 the scale is 225 / 200 = 1.125, so 10 becomes 30, 110
    // becomes 143 and 210 becomes 255.
    const float fScale = static_cast<float>(255 - nLow) / static_cast<float>(range.maximum - range.minimum);
    MapLevels(src, dst, [&](int32_t nLevel) {
        return nLow + static_cast<int32_t>(static_cast<float>(nLevel - range.minimum) * fScale + 0.5f);
    });
}

}  // namespace

uint32_t ZQB_ClipStretch8u(ConstPlane8u src, Plane8u dst, float fLowRatio, float fHighRatio)
{
    if (const uint32_t nRet = FirstFailure({ZQB_CheckPointer(dst.pData), CheckSourceAndDestination(src, dst),
                                            Require(fLowRatio >= 0 && fLowRatio <= fHighRatio && fHighRatio <= 1)}))
        return nRet;
    ClipStretch(src, dst, fLowRatio);
    return ZQB_OK;
}

uint32_t ZQB_MinMaxStretch8u(ConstPlane8u src, Plane8u dst)
{
    if (const uint32_t nRet = CheckSourceAndDestination(src, dst))
        return nRet;
    const Extremes<uint8_t> range = ZQB_MinMax8u(src);
    // ZQB_StretchRange8u would turn a flat image black, since its factor is then 0.
    if (range.minimum == range.maximum)
        CopyPlane(src, dst);
    else
        ZQB_StretchRange8u(range.minimum, range.maximum, src, dst);
    return ZQB_OK;
}

uint32_t ZQB_Equalize8u(ConstPlane8u src, Plane8u dst)
{
    if (const uint32_t nRet = CheckSourceAndDestination(src, dst))
        return nRet;
    // -1 lies below each level, so none keeps its value.
    EqualizeAbove(src, dst, -1);
    return ZQB_OK;
}

uint32_t ZQB_EqualizeAbove8u(ConstPlane8u src, Plane8u dst, float fRatio)
{
    if (const uint32_t nRet = CheckSourceAndDestination(src, dst))
        return nRet;
    const float fBrightest = ZQB_MinMax8u(src).maximum;
    // The threshold is brightest * (1 - fRatio): 200 and 0.25 give 150, so levels up to 150 stay
    // as they are.
    EqualizeAbove(src, dst, SaturateToByte(std::fma(-fBrightest, fRatio, fBrightest)));
    return ZQB_OK;
}

uint32_t ZQB_ContrastAboutMean8u(ConstPlane8u src, Plane8u dst, float fFactor)
{
    if (const uint32_t nRet = CheckSourceAndDestination(src, dst))
        return nRet;
    const float fMean = ZQB_MeanF(src);
    // With a mean of 100 and a factor of 1.5, level 120 goes to 130, while level 20 would go to
    // -20 and is saturated to 0.
    MapLevels(src, dst,
              [=](int32_t nLevel) { return std::fma(static_cast<float>(nLevel) - fMean, fFactor, fMean) + 0.5; });
    return ZQB_OK;
}

uint32_t ZQB_ContrastAboutMean32f(Plane<const float> src, Plane<float> dst, float fFactor)
{
    if (const uint32_t nRet = CheckSourceAndDestination(src, dst))
        return nRet;
    const float fMean = ZQB_MeanF(src);
    ForEachPixel([=](float fIn, float& fOut) { fOut = (fIn - fMean) * fFactor + fMean; }, src, dst);
    return ZQB_OK;
}

void ZQB_GainOffset8u(ConstPlane8u src, Plane8u dst, int32_t nOffset, float fGain)
{
    // A gain of 0 keeps the slope at 1. Nothing is checked here; ZQB_BrightnessContrast8u is the
    // form that limits its arguments.
    MapLevels(src, dst, [=](int32_t nLevel) {
        return std::fma(static_cast<float>(nLevel), fGain + 1, static_cast<float>(nOffset)) + 0.5f;
    });
}

uint32_t ZQB_BrightnessContrast8u(ConstPlane8u src, Plane8u dst, int32_t nOffset, float fGain)
{
    if (const uint32_t nRet = FirstFailure(
            {CheckSourceAndDestination(src, dst), Require(fGain >= 0 && nOffset >= -255 && nOffset <= 255)}))
        return nRet;
    ZQB_GainOffset8u(src, dst, nOffset, fGain);
    return ZQB_OK;
}

}  // namespace nsWaybill
