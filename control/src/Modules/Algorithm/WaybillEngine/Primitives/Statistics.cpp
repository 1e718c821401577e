/*
 * Counts grey levels of 8-bit planes and derives shares, thresholds, extremes and means from them.
 * Every per-pixel pass goes through ForEachPixel, and the masked variants share one filter in
 * front of it. Normalised histograms are scaled from the integer counts, while both threshold
 * functions run the same search over whatever histogram the caller passes. Nothing is kept between
 * calls.
 */
#include "Modules/Algorithm/WaybillEngine/Primitives/Statistics.h"

#include "Modules/Algorithm/WaybillEngine/Primitives/Geometry.h"

namespace nsWaybill {
namespace {

template <typename Share>
std::array<Share, 256> Normalise(ConstPlane8u plane)
{
    // An empty plane gets scale 0, so its shares are all 0 instead of the result of a division by
    // zero. The reciprocal is a float even for double shares, which therefore need not sum to
    // exactly 1.
    const float fScale = plane.GetSize().Empty() ? 0 : 1 / static_cast<float>(plane.GetSize().Area());
    std::array<Share, 256> shares;
    std::ranges::transform(ZQB_Histogram8u(plane), shares.begin(),
                           [fScale](int32_t nCount) { return static_cast<Share>(nCount) * fScale; });
    return shares;
}

/// Sums counts, which doubles hold exactly, and not shares: their rounding errors would split even a single level.
template <typename Count>
int32_t OtsuLevel(std::span<const Count> histogram)
{
    double fTotal = 0, fTotalMoment = 0;
    for (size_t k = 0; k < histogram.size(); ++k)
    {
        fTotal += histogram[k];
        fTotalMoment += static_cast<double>(k) * histogram[k];
    }
    if (fTotal <= 0)
        return 0;

    int32_t nBest = 0;
    double fBestVariance = 0, fCount = 0, fMoment = 0;
    for (size_t k = 0; k < histogram.size(); ++k)
    {
        fCount += histogram[k];
        fMoment += static_cast<double>(k) * histogram[k];
        const double fShare = fCount / fTotal;
        const double fSpread = fTotalMoment * fShare - fMoment;
        // Between-class variance if levels up to k form the lower class. The epsilon keeps the
        // divisor above zero while one class is empty.
        const double fVariance = fSpread * fSpread / ((1 - fShare) * fShare + kEpsilon);
        // Ties keep the lowest level: counts {2, 0, 0, 2} give a spread of 3 at levels 0, 1 and 2,
        // so the result is 0, the last level of the lower class.
        if (fVariance > fBestVariance)
        {
            fBestVariance = fVariance;
            nBest = static_cast<int32_t>(k);
        }
    }
    return nBest;
}

template <typename Visit>
void ForEachMasked(ConstPlane8u plane, ConstPlane8u mask, Visit visit)
{
    ForEachPixel(
        [&](uint8_t nValue, uint8_t nMask) {
            if (nMask != 0)
                visit(nValue);
        },
        plane, mask);
}

}  // namespace

Histogram ZQB_Histogram8u(ConstPlane8u plane)
{
    // Neighbours tend to be equal, and increments of one counter would wait for each other.
    std::array<Histogram, 4> tables{};
    size_t nPixel = 0;
    ForEachPixel([&](uint8_t nValue) { ++tables[nPixel++ % tables.size()][nValue]; }, plane);

    Histogram histogram;
    for (size_t k = 0; k < histogram.size(); ++k)
        histogram[k] = tables[0][k] + tables[1][k] + tables[2][k] + tables[3][k];
    return histogram;
}

Histogram ZQB_HistogramMasked8u(ConstPlane8u plane, ConstPlane8u mask)
{
    Histogram histogram{};
    ForEachMasked(plane, mask, [&](uint8_t nValue) { ++histogram[nValue]; });
    return histogram;
}

std::array<float, 256> ZQB_NormHistogram8u(ConstPlane8u plane)
{
    return Normalise<float>(plane);
}

std::array<double, 256> ZQB_NormHistogram8uF64(ConstPlane8u plane)
{
    return Normalise<double>(plane);
}

int32_t ZQB_OtsuThreshold(std::span<const int32_t> histogram)
{
    return OtsuLevel(histogram);
}

float ZQB_OtsuFraction(std::span<const float> histogram)
{
    // Dividing by the bin count keeps the result below 1: level 128 of 256 gives 0.5.
    return histogram.empty() ? 0 : static_cast<float>(OtsuLevel(histogram)) / static_cast<float>(histogram.size());
}

Extremes<uint8_t> ZQB_MinMaxMasked8u(ConstPlane8u plane, ConstPlane8u mask)
{
    Extremes<uint8_t> extremes;
    ForEachMasked(plane, mask, [&](uint8_t nValue) { extremes.Add(nValue); });
    return extremes;
}

float ZQB_MeanMasked8u(ConstPlane8u plane, ConstPlane8u mask)
{
    // A 32-bit sum could overflow after about 16.8 million white pixels.
    uint64_t nSum = 0, nCount = 0;
    ForEachMasked(plane, mask, [&](uint8_t nValue) {
        nSum += nValue;
        ++nCount;
    });
    // A mask that selects nothing gives 0, just as black pixels do.
    return nCount == 0 ? 0 : static_cast<float>(nSum) / static_cast<float>(nCount);
}

}  // namespace nsWaybill
