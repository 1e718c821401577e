/*
 * Resizes 8-bit images with a separable filter on processors that have SSE4.2, which the caller
 * must ensure. For each axis it builds a table of taps, the source indices and weights of each
 * output position. An output row is then made by blending source rows into one float row and
 * blending that row's columns into bytes; blocks do the left part and plain loops finish it.
 * Narrow images go to the plain form, and exact halving with the box filter goes to integer code.
 */
#include "Modules/Algorithm/WaybillEngine/Primitives/Resize.h"

#include "Modules/Algorithm/WaybillEngine/Primitives/Cpu.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Geometry.h"

#include <cstring>
#include <nmmintrin.h>
#include <numeric>

namespace nsWaybill {
namespace {

/// A kernel is at most 6 pixels of the longer axis wide, and each output has at most 3 taps more than that.
constexpr uint64_t kTapsPerPosition = 9;

// Expects x of zero or more. Adding kEpsilon above and below the fraction turns the 0 / 0 at x = 0
// into 1.
float Lanczos(float x, float fLobes)
{
    if (x >= fLobes)
        return 0;
    const float fPhase = kPi * x;
    return std::fma(std::sin(fPhase), std::sin(fPhase / fLobes), kEpsilon) /
           std::fma(fPhase, fPhase / fLobes, kEpsilon);
}

// Expects x of zero or more. The two pieces meet at 0 for x = 1. Halfway between pixels the four
// weights are -0.0625, 0.5625, 0.5625 and -0.0625, which sum to 1.
float Cubic(float x)
{
    if (x < 1)
        return std::fma(std::fma(1.5f, x, -2.5f), x * x, 1.0f);
    return x < 2 ? std::fma(std::fma(std::fma(-0.5f, x, 2.5f), x, -4.0f), x, 2.0f) : 0;
}

struct Kernel
{
    // The full width of the kernel in pixels, not its radius.
    float fSupport;
    float (*weight)(float x);
};

Kernel KernelOf(ResizeMode mode)
{
    switch (mode)
    {
    case ResizeMode::Box:
        // Half open, so a pixel exactly on the border between two outputs counts for one of them.
        return {1, [](float x) { return x >= -0.5f && x < 0.5f ? 1.0f : 0.0f; }};
    case ResizeMode::Cubic:
        return {4, [](float x) { return Cubic(std::abs(x)); }};
    case ResizeMode::Lanczos2:
        return {4, [](float x) { return Lanczos(std::abs(x), 2); }};
    case ResizeMode::Lanczos3:
        return {6, [](float x) { return Lanczos(std::abs(x), 3); }};
    default:
        return {2, [](float x) { return std::max(0.0f, 1 - std::abs(x)); }};
    }
}

// Closes the gaps by moving kept rows up. nKept never exceeds k, so a move cannot destroy a row
// that is still to be read.
void DropWeightlessTaps(ResizeTaps& taps)
{
    const int32_t nLength = taps.weights.nWidth;
    int32_t nKept = 0;
    for (int32_t k = 0; k < taps.Count(); ++k)
    {
        const float* pWeights = taps.weights.Row(k);
        if (std::abs(std::accumulate(pWeights, pWeights + nLength, 0.0f)) <= kEpsilon)
            continue;
        std::memmove(taps.weights.Row(nKept), pWeights, nLength * sizeof(float));
        std::memmove(taps.indices.Row(nKept), taps.indices.Row(k), nLength * sizeof(int32_t));
        ++nKept;
    }
    taps.indices.nHeight = taps.weights.nHeight = nKept;
}

/// The columns that the SSE4.2 form rounds to even.
int32_t BlockColumns(int32_t nWidth)
{
    // Leaves 4 to 7 columns for the plain loop: a width of 23 gives 16, and 17 gives 12.
    return 4 * (nWidth / 4 - 1);
}

ZQB_SSE42 __m128i Load16(const uint8_t* pBytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pBytes));
}

/// A box filter to exactly half size is the mean of 2 x 2 blocks, which integers give exactly and much faster.
ZQB_SSE42 void Halve(ConstPlane8u src, Plane8u dst)
{
    const int32_t nBlockColumns = BlockColumns(dst.nWidth);
    const __m128i byteOnes = _mm_set1_epi8(1), ones = _mm_set1_epi16(1);
    for (int32_t y = 0; y < dst.nHeight; ++y)
    {
        const uint8_t* pTop = src.Row(2 * y);
        const uint8_t* pBottom = src.Row(2 * y + 1);
        const uint8_t* pNextTop = src.Row(2 * std::min(y + 1, dst.nHeight - 1));
        uint8_t* pOut = dst.Row(y);
        int32_t x = 0;
        for (; x + 8 <= nBlockColumns; x += 8)
        {
            // A frame is larger than the near caches, and the processor's own prefetching stops at every page.
            __builtin_prefetch(pNextTop + 2 * x);
            __builtin_prefetch(pNextTop + src.nStep + 2 * x);
            const __m128i sums = _mm_add_epi16(_mm_maddubs_epi16(Load16(pTop + 2 * x), byteOnes),
                                               _mm_maddubs_epi16(Load16(pBottom + 2 * x), byteOnes));
            const __m128i bias = _mm_add_epi16(ones, _mm_and_si128(_mm_srli_epi16(sums, 2), ones));
            const __m128i means = _mm_srli_epi16(_mm_add_epi16(sums, bias), 2);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(pOut + x), _mm_packus_epi16(means, means));
        }
        for (; x < dst.nWidth; ++x)
        {
            const int32_t nSum = pTop[2 * x] + pTop[2 * x + 1] + pBottom[2 * x] + pBottom[2 * x + 1];
            // Block columns that the loop above did not reach must still round halves to even: a
            // sum of 10, mean 2.5, gives (10 + 1) >> 2 = 2, and 6, mean 1.5, gives (6 + 2) >> 2 =
            // 2. Later columns round halves up, so 10 gives 3.
            const int32_t nBias = x < nBlockColumns ? 1 + (nSum >> 2 & 1) : 2;
            pOut[x] = static_cast<uint8_t>((nSum + nBias) >> 2);
        }
    }
}

/// BlendRows for the first nColumns, a multiple of 16.
ZQB_SSE42 void BlendRowsInBlocks(ConstPlane8u src, ResizeTaps taps, int32_t y, int32_t nColumns, float* pBlend)
{
    for (int32_t x = 0; x < nColumns; x += 16)
    {
        __m128 sums[4] = {};
        for (int32_t k = 0; k < taps.Count(); ++k)
        {
            const __m128 weight = _mm_set1_ps(taps.weights.Row(k)[y]);
            __m128i pixels = Load16(src.Row(taps.indices.Row(k)[y]) + x);
            for (__m128& sum : sums)
            {
                sum = _mm_add_ps(sum, _mm_mul_ps(weight, _mm_cvtepi32_ps(_mm_cvtepu8_epi32(pixels))));
                pixels = _mm_srli_si128(pixels, 4);
            }
        }
        std::memcpy(pBlend + x, sums, sizeof(sums));
    }
}

/// BlendColumns for the first nColumns, a multiple of 4.
ZQB_SSE42 void BlendColumnsInBlocks(const float* pBlend, ResizeTaps taps, int32_t nColumns, uint8_t* pRow)
{
    for (int32_t x = 0; x < nColumns; x += 4)
    {
        __m128 sum = _mm_setzero_ps();
        for (int32_t k = 0; k < taps.Count(); ++k)
        {
            const int32_t* pIndex = taps.indices.Row(k) + x;
            const __m128 values =
                _mm_setr_ps(pBlend[pIndex[0]], pBlend[pIndex[1]], pBlend[pIndex[2]], pBlend[pIndex[3]]);
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(taps.weights.Row(k) + x), values));
        }
        // The packing steps clamp to 0..255, which kernels with negative weights need: -3 becomes
        // 0 and 260 becomes 255.
        const __m128i words = _mm_packs_epi32(_mm_cvtps_epi32(sum), _mm_setzero_si128());
        const int32_t nBytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(pRow + x, &nBytes, sizeof(nBytes));
    }
}

}  // namespace

ResizeTaps ZQB_ResizeWeights(int32_t nSourceLength, int32_t nLength, ResizeMode mode, Scratch& scratch)
{
    const Kernel kernel = KernelOf(mode);
    const float fScale = static_cast<float>(nLength) / static_cast<float>(nSourceLength);
    const bool bShrinks = nLength < nSourceLength;
    // When shrinking, the kernel widens to cover the source pixels that fall into one output. From
    // 100 to 50 the triangle kernel grows from 2 to 4 pixels and gets 6 taps.
    const float fSupport = bShrinks ? kernel.fSupport / fScale : kernel.fSupport;
    const float fStretch = bShrinks ? 1 / fScale : 1;

    const Size size = {nLength, static_cast<int32_t>(std::ceil(fSupport)) + 2};
    ResizeTaps taps = {Packed(scratch.Take<int32_t>(size.Area()).data(), size),
                       Packed(scratch.Take<float>(size.Area()).data(), size)};
    for (int32_t i = 0; i < nLength; ++i)
    {
        // Aligns pixel centres: at scale 0.5, output 0 lies at 0.5 / 0.5 - 0.5 = 0.5, midway
        // between source pixels 0 and 1.
        const float fCentre = (static_cast<float>(i) + 0.5f) / fScale - 0.5f;
        const auto nFirst = static_cast<int32_t>(std::floor(fCentre - fSupport / 2));
        float fSum = 0;
        for (int32_t k = 0; k < taps.Count(); ++k)
        {
            // Positions outside the source repeat its edge pixel, while the weight uses the
            // unclamped position.
            taps.indices.Row(k)[i] = std::clamp(nFirst + k, 0, nSourceLength - 1);
            taps.weights.Row(k)[i] = kernel.weight((fCentre - static_cast<float>(nFirst + k)) / fStretch);
            fSum += taps.weights.Row(k)[i];
        }
        // Makes the weights sum to 1, so flat areas keep their brightness; a zero sum is not
        // divided by.
        for (int32_t k = 0; k < taps.Count(); ++k)
            taps.weights.Row(k)[i] *= fSum == 0 ? 0 : 1 / fSum;
    }
    // For the triangle kernel from 100 to 50, the first and last taps weigh 0 at each position, so
    // 4 of the 6 remain.
    DropWeightlessTaps(taps);
    return taps;
}

uint64_t ZQB_ResizeMemSize(Size source, Size destination)
{
    const uint64_t nLongest = std::max({source.nWidth, source.nHeight, destination.nWidth, destination.nHeight});
    return 4 * ZQB_ArrayMemSize<float>(kTapsPerPosition * nLongest) + ZQB_ArrayMemSize<double>(source.nWidth);
}

void ZQB_ResizeAccel8u(ConstPlane8u src, Plane8u dst, ResizeMode mode, Scratch scratch)
{
    if (src.nWidth <= 16 || dst.nWidth <= 16 || dst.nHeight <= 0)
        return ZQB_Resize8u(src, dst, mode, scratch);
    if (mode == ResizeMode::Box && src.GetSize() == Size{2 * dst.nWidth, 2 * dst.nHeight})
        return Halve(src, dst);

    const ResizeTaps rows = ZQB_ResizeWeights(src.nHeight, dst.nHeight, mode, scratch);
    const ResizeTaps columns = ZQB_ResizeWeights(src.nWidth, dst.nWidth, mode, scratch);
    float* pBlend = scratch.Take<float>(src.nWidth).data();
    for (int32_t y = 0; y < dst.nHeight; ++y)
    {
        // The last output row leaves at least 12 source columns to the plain loop: a width of 100
        // gives 80 block columns there and 96 in the other rows.
        const int32_t nSourceBlocks = (y == dst.nHeight - 1 ? src.nWidth - 12 : src.nWidth) / 16 * 16;
        BlendRowsInBlocks(src, rows, y, nSourceBlocks, pBlend);
        BlendRows(src, rows, y, nSourceBlocks, pBlend);
        // The indices may point anywhere in the source row, so the whole of pBlend must be filled
        // first.
        BlendColumnsInBlocks(pBlend, columns, BlockColumns(dst.nWidth), dst.Row(y));
        BlendColumns(pBlend, columns, BlockColumns(dst.nWidth), dst.Row(y));
    }
}

}  // namespace nsWaybill
