#include "Modules/Algorithm/WaybillEngine/Primitives/Sampling.h"

#include "Modules/Algorithm/WaybillEngine/Primitives/Cpu.h"

#include <cmath>
#include <cstring>
#include <nmmintrin.h>
#include <optional>

namespace nsWaybill {
namespace {

/// The samples of one output row that need no border.
struct RowSpan
{
    int32_t nFirst;
    int32_t nLast;
    PointF first;  ///< The source position of column nFirst.
};

/**
 * Walks the rows of a cut-out from the top, writes their border samples and says what is left to interpolate.
 *
 * Positions advance by single-precision additions, whose drift is part of the result. It can carry a position past
 * the edge that its row's ends were tested against, so every kernel clamps its position.
 */
class RowWalker
{
public:
    RowWalker(ConstPlane8u src, const ZQB_ROTATED_RECT& rect, Sampling sampling)
        : m_src(src), m_sampling(sampling), m_corners(ZQB_RectCorners(rect)), m_along(Direction(rect.fAngle)),
          m_left(m_corners[0])
    {
        const int32_t nMargin = sampling.interpolation == Interpolation::Bicubic ? 1 : 0;
        m_least = PointI{nMargin, nMargin}.As<float>();
        m_greatest = PointI{src.nWidth - 1 - nMargin, src.nHeight - 1 - nMargin}.As<float>();
        m_cut = {{RoundHalfUp(rect.fWidth), RoundHalfUp(rect.fHeight)},
                 !std::ranges::all_of(m_corners, [this](PointF corner) { return PassesCornerTest(corner); })};

        const auto fLastColumn = static_cast<float>(m_cut.size.nWidth - 1);
        m_right = {std::fma(fLastColumn, m_along.x, m_left.x), std::fma(fLastColumn, m_along.y, m_left.y)};
    }

    const CutOut& Cut() const { return m_cut; }
    const Quad& Corners() const { return m_corners; }
    PointF Along() const { return m_along; }

    /// The source position of the latest row's column nLast, reached from the right. Only with bOutside.
    PointF Last() const { return m_last; }

    RowSpan NextRow(uint8_t* pRow)
    {
        RowSpan span = {0, m_cut.size.nWidth - 1, m_left};
        m_last = m_right;
        m_left = m_left + Perpendicular(m_along);
        m_right = m_right + Perpendicular(m_along);
        if (!m_cut.bOutside)
            return span;

        for (; span.nFirst <= span.nLast && !IsInside(span.first); span.first = span.first + m_along)
            pRow[span.nFirst++] = BorderSample(span.first);
        for (; span.nLast > span.nFirst && !IsInside(m_last); m_last = m_last - m_along)
            pRow[span.nLast--] = BorderSample(m_last);
        return span;
    }

private:
    bool PassesCornerTest(PointF p) const
    {
        return p.x >= m_least.x + kEpsilon && p.x <= m_greatest.x - 0.1f && p.y >= m_least.y + kEpsilon &&
               p.y <= m_greatest.y - 0.1f;
    }

    bool IsInside(PointF p) const
    {
        if (m_sampling.border != Border::Replicate)
            return PassesCornerTest(p);
        return p.x >= m_least.x && p.x <= m_greatest.x - 1 && p.y >= m_least.y && p.y <= m_greatest.y - 1;
    }

    uint8_t BorderSample(PointF p) const
    {
        if (m_sampling.border != Border::Replicate)
            return static_cast<uint8_t>(m_sampling.nBorderValue);

        const auto nearest = [](float fValue, float fLeast, float fGreatest, int32_t nLength) {
            const float fValid = fValue < fLeast ? fLeast : (fValue > fGreatest - 1 ? fGreatest : fValue);
            return std::clamp(RoundHalfUp(fValid), 0, nLength - 1);
        };
        return m_src.Row(
            nearest(p.y, m_least.y, m_greatest.y, m_src.nHeight))[nearest(p.x, m_least.x, m_greatest.x, m_src.nWidth)];
    }

    ConstPlane8u m_src;
    Sampling m_sampling;
    Quad m_corners;
    PointF m_along;
    PointF m_left;
    PointF m_right;
    PointF m_last{};
    PointF m_least;  ///< With m_greatest, the positions that have all the neighbours that the kernel reads.
    PointF m_greatest;
    CutOut m_cut;
};

/// A coordinate, and the pixel at or before it, clamped so that the kernel's neighbours exist.
struct Cell
{
    Cell(float fValue, int32_t nLength, int32_t nMargin)
        : fPosition(std::min(std::max(static_cast<float>(nMargin), fValue), static_cast<float>(nLength - 1 - nMargin))),
          nIndex(std::min(static_cast<int32_t>(fPosition), nLength - 2 - nMargin))
    {}

    float Fraction() const { return fPosition - static_cast<float>(nIndex); }

    float fPosition;
    int32_t nIndex;
};

uint8_t SampleNearest(ConstPlane8u src, PointF p)
{
    return src.Row(RoundHalfUp(Cell(p.y, src.nHeight, 0).fPosition))[RoundHalfUp(Cell(p.x, src.nWidth, 0).fPosition)];
}

uint8_t SampleBilinear(ConstPlane8u src, PointF p)
{
    const Cell x(p.x, src.nWidth, 0), y(p.y, src.nHeight, 0);
    const float fLeft = static_cast<float>(x.nIndex + 1) - x.fPosition;
    const auto blendRow = [&](int32_t nRow) {
        const uint8_t* pPair = src.Row(nRow) + x.nIndex;
        return std::fma(static_cast<float>(pPair[0]), fLeft, pPair[1] * (1 - fLeft));
    };
    const float fValue = std::fma(blendRow(y.nIndex), 1 - y.Fraction(), blendRow(y.nIndex + 1) * y.Fraction());
    return static_cast<uint8_t>(RoundHalfUp(fValue));
}

float CatmullRom(float p0, float p1, float p2, float p3, float t)
{
    return p1 + t / 2 * ((p2 - p0) + t * ((2 * p0 - 5 * p1 + 4 * p2 - p3) + t * (3 * (p1 - p2) + p3 - p0)));
}

uint8_t SampleBicubic(ConstPlane8u src, PointF p)
{
    const Cell x(p.x, src.nWidth, 1), y(p.y, src.nHeight, 1);
    const auto blendRow = [&](int32_t nOffset) {
        const uint8_t* pPixel = src.Row(y.nIndex + nOffset) + x.nIndex;
        return CatmullRom(pPixel[-1], pPixel[0], pPixel[1], pPixel[2], x.Fraction());
    };
    return SaturateToByte(CatmullRom(blendRow(-1), blendRow(0), blendRow(1), blendRow(2), y.Fraction()) + 0.5f);
}

template <uint8_t (*Sample)(ConstPlane8u, PointF)>
void InterpolateRows(ConstPlane8u src, Plane8u out, RowWalker& walker)
{
    for (int32_t y = 0; y < out.nHeight; ++y)
    {
        uint8_t* pRow = out.Row(y);
        const RowSpan span = walker.NextRow(pRow);
        if (span.nFirst > span.nLast)
            continue;

        // A clipped row is filled from both of its tested ends, which halves the drift.
        const int32_t nMiddle = walker.Cut().bOutside ? (span.nFirst + span.nLast) / 2 : span.nLast;
        PointF position = span.first;
        for (int32_t x = span.nFirst; x <= nMiddle; ++x, position = position + walker.Along())
            pRow[x] = Sample(src, position);
        position = walker.Last();
        for (int32_t x = span.nLast; x > nMiddle; --x, position = position - walker.Along())
            pRow[x] = Sample(src, position);
    }
}

constexpr int32_t kFractionBits = 11;
constexpr int32_t kOne = 1 << kFractionBits;

constexpr int32_t kStripWidth = 32;
constexpr int32_t kTileHeight = 4;  ///< One row for each lane of a vector.

/// A source position for each row of a tile.
struct Positions
{
    __m128 x;
    __m128 y;
};

/// Four coordinates in fixed point, clamped so that each has a pixel after it.
struct FixedCells
{
    ZQB_SSE42 FixedCells(__m128 values, int32_t nLength)
    {
        const __m128i unclamped = _mm_cvttps_epi32(_mm_mul_ps(values, _mm_set1_ps(kOne)));
        const __m128i fixed =
            _mm_min_epi32(_mm_max_epi32(unclamped, _mm_setzero_si128()), _mm_set1_epi32((nLength - 1) * kOne - 1));
        indices = _mm_srli_epi32(fixed, kFractionBits);
        fractions = _mm_and_si128(fixed, _mm_set1_epi32(kOne - 1));
    }

    __m128i indices;
    __m128i fractions;
};

/// The bilinear samples of one column of a tile, on their way from positions to grey values.
struct SampleGroup
{
    alignas(16) uint32_t offsets[4];  ///< Of each sample's top left pixel.
    alignas(16) uint16_t pairs[8];    ///< The four top pairs of pixels, then the four bottom ones.
    __m128i xFractions;
    __m128i yFractions;
};

ZQB_SSE42 inline void Locate(ConstPlane8u src, Positions positions, SampleGroup& group)
{
    const FixedCells x(positions.x, src.nWidth), y(positions.y, src.nHeight);
    const __m128i offsets = _mm_add_epi32(_mm_mullo_epi32(y.indices, _mm_set1_epi32(src.nStep)), x.indices);
    _mm_store_si128(reinterpret_cast<__m128i*>(group.offsets), offsets);
    group.xFractions = x.fractions;
    group.yFractions = y.fractions;
}

void Fetch(ConstPlane8u src, SampleGroup& group)
{
    for (size_t i = 0; i < 4; ++i)
    {
        std::memcpy(&group.pairs[i], src.Row(0) + group.offsets[i], sizeof(uint16_t));
        std::memcpy(&group.pairs[i + 4], src.Row(1) + group.offsets[i], sizeof(uint16_t));
    }
}

/// A grey value in each 32-bit lane.
ZQB_SSE42 inline __m128i Blend(const SampleGroup& group)
{
    const __m128i pairs = _mm_load_si128(reinterpret_cast<const __m128i*>(group.pairs));
    const __m128i weights =
        _mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(kOne), group.xFractions), _mm_slli_epi32(group.xFractions, 16));
    const __m128i top = _mm_madd_epi16(_mm_unpacklo_epi8(pairs, _mm_setzero_si128()), weights);
    const __m128i bottom = _mm_madd_epi16(_mm_unpackhi_epi8(pairs, _mm_setzero_si128()), weights);
    const __m128i blend = _mm_add_epi32(_mm_slli_epi32(top, kFractionBits),
                                        _mm_mullo_epi32(_mm_sub_epi32(bottom, top), group.yFractions));
    return _mm_srli_epi32(_mm_add_epi32(blend, _mm_set1_epi32(kOne * kOne / 2)), 2 * kFractionBits);
}

using Tile = uint8_t[kTileHeight][kStripWidth];

/// Fills each row of the tile from its position on, and gives the positions that follow.
ZQB_SSE42 Positions SampleTile(ConstPlane8u src, Positions positions, PointF along, Tile& tile)
{
    // One sample is a long chain of dependent instructions. A short loop for each step lets the processor overlap many.
    SampleGroup groups[kStripWidth];
    for (SampleGroup& group : groups)
    {
        Locate(src, positions, group);
        positions = {positions.x + along.x, positions.y + along.y};
    }
    for (SampleGroup& group : groups)
        Fetch(src, group);
    for (int32_t x = 0; x < kStripWidth; x += 4)
    {
        // Each lane collects four neighbouring pixels of its row.
        const __m128i bytes = Blend(groups[x]) | _mm_slli_epi32(Blend(groups[x + 1]), 8) |
                              _mm_slli_epi32(Blend(groups[x + 2]), 16) | _mm_slli_epi32(Blend(groups[x + 3]), 24);
        uint32_t quads[kTileHeight];
        std::memcpy(quads, &bytes, sizeof(quads));
        for (int32_t y = 0; y < kTileHeight; ++y)
            std::memcpy(&tile[y][x], &quads[y], sizeof(uint32_t));
    }
    return positions;
}

/// Interpolates the next strip of a few rows, and moves the starts of their spans past it.
void InterpolateTile(ConstPlane8u src, Plane8u out, PointF along, std::span<RowSpan> spans)
{
    Positions starts{};
    for (int32_t y = 0; y < out.nHeight; ++y)
    {
        starts.x[y] = spans[y].first.x;
        starts.y[y] = spans[y].first.y;
    }
    Tile tile;
    const Positions next = SampleTile(src, starts, along, tile);

    for (int32_t y = 0; y < out.nHeight; ++y)
    {
        RowSpan& span = spans[y];
        const int32_t nCount = std::min(kStripWidth, span.nLast + 1 - span.nFirst);
        std::copy_n(tile[y], nCount, out.Row(y) + span.nFirst);
        span = {span.nFirst + nCount, span.nLast, {next.x[y], next.y[y]}};
    }
}

/// Goes down strips of columns, so that consecutive rows read source bytes that are still in the cache.
void InterpolateInStrips(ConstPlane8u src, Plane8u out, RowWalker& walker, std::span<RowSpan> spans)
{
    for (int32_t y = 0; y < out.nHeight; ++y)
        spans[y] = walker.NextRow(out.Row(y));
    for (int32_t x = 0; x < out.nWidth; x += kStripWidth)
    {
        for (int32_t y = 0; y < out.nHeight; y += kTileHeight)
        {
            const Plane8u rows = out.Part({0, y, out.nWidth, std::min(kTileHeight, out.nHeight - y)});
            InterpolateTile(src, rows, walker.Along(), spans.subspan(y));
        }
    }
}

/// A cut-out whose samples are whole source pixels.
struct QuarterTurn
{
    PointI origin;  ///< The source pixel of output pixel (0, 0).
    PointI along;

    PointI Source(int32_t x, int32_t y) const { return origin + along * x + PointI{-along.y, along.x} * y; }
};

bool IsIntegral(float fValue)
{
    return std::abs(fValue - std::round(fValue)) <= 0.001f;
}

std::optional<QuarterTurn> AsQuarterTurn(float fAngle, const Quad& corners, Size size)
{
    if (!IsIntegral(corners[0].x) || !IsIntegral(corners[0].y))
        return std::nullopt;

    float fDegrees = std::fmod(fAngle / kRadiansPerDegree, 360.0f);
    if (fDegrees < 0)
        fDegrees += 360;

    const PointI window = RoundHalfAway(BoundsOf(corners).least);
    const int32_t nLastColumn = size.nWidth - 1, nLastRow = size.nHeight - 1;
    if (fDegrees < kEpsilon)
        return QuarterTurn{window, {1, 0}};
    if (fDegrees == 90)
        return QuarterTurn{window + PointI{nLastRow, 0}, {0, 1}};
    if (fDegrees == 180)
        return QuarterTurn{window + PointI{nLastColumn, nLastRow}, {-1, 0}};
    if (fDegrees == 270)
        return QuarterTurn{window + PointI{0, nLastColumn}, {0, -1}};
    return std::nullopt;
}

/// Copies nCount pixels of an output row, of which the first comes from `from`.
void CopyAlongAxis(ConstPlane8u src, PointI from, PointI along, int32_t nCount, Sampling sampling, uint8_t* pOut)
{
    const PointI to = from + along * (nCount - 1);
    if (src.Contains(from.x, from.y) && src.Contains(to.x, to.y))
    {
        const uint8_t* pFrom = src.Row(from.y) + from.x;
        const ptrdiff_t nStride = ptrdiff_t{along.y} * src.nStep + along.x;
        for (int32_t i = 0; i < nCount; ++i)
            pOut[i] = pFrom[i * nStride];
        return;
    }
    for (int32_t i = 0; i < nCount; ++i, from = from + along)
    {
        pOut[i] = src.Contains(from.x, from.y) || sampling.border == Border::Replicate
                      ? src.Row(std::clamp(from.y, 0, src.nHeight - 1))[std::clamp(from.x, 0, src.nWidth - 1)]
                      : static_cast<uint8_t>(sampling.nBorderValue);
    }
}

void CopyQuarterTurn(ConstPlane8u src, Plane8u out, const QuarterTurn& turn, Sampling sampling)
{
    // An output row that runs down a source column touches a cache line for each pixel; few enough stay cached.
    const int32_t nStripWidth = turn.along.y == 0 ? out.nWidth : 16;
    for (int32_t x = 0; x < out.nWidth; x += nStripWidth)
    {
        for (int32_t y = 0; y < out.nHeight; ++y)
        {
            CopyAlongAxis(src, turn.Source(x, y), turn.along, std::min(nStripWidth, out.nWidth - x), sampling,
                          out.Row(y) + x);
        }
    }
}

bool IsWithin(ConstPlane8u src, PointF p)
{
    return p.x >= 0 && p.x <= static_cast<float>(src.nWidth - 1) && p.y >= 0 &&
           p.y <= static_cast<float>(src.nHeight - 1);
}

/// The fixed-point kernel always reads 2 x 2 pixels, and holds positions and byte offsets in 32 bits.
bool FitsFixedPoint(ConstPlane8u src)
{
    return std::min(src.nWidth, src.nHeight) >= 2 && std::max(src.nWidth, src.nHeight) < INT32_MAX / kOne &&
           int64_t{src.nStep} * src.nHeight <= INT32_MAX;
}

uint32_t CheckCutOut(ConstPlane8u src, const uint8_t* pOut, const ZQB_ROTATED_RECT& rect, Sampling sampling)
{
    using enum Interpolation;
    const Interpolation kind = sampling.interpolation;
    return FirstFailure({ZQB_CheckImage8u(src), ZQB_CheckPointer(pOut),
                         Require(IsSaneRect(rect) && rect.fWidth >= 1 && rect.fHeight >= 1),
                         Require(kind == Nearest || kind == Bilinear || kind == Bicubic),
                         Require(sampling.border == Border::Constant || sampling.border == Border::Replicate),
                         Require(sampling.nBorderValue <= 255)});
}

}  // namespace

uint32_t ZQB_RotateRect(ConstPlane8u src, uint8_t* pOut, const ZQB_ROTATED_RECT& rect, Sampling sampling, CutOut& cut)
{
    if (const uint32_t nRet = CheckCutOut(src, pOut, rect, sampling))
        return nRet;
    cut = ZQB_RotateRectRun(src, pOut, rect, sampling);
    return ZQB_OK;
}

CutOut ZQB_RotateRectRun(ConstPlane8u src, uint8_t* pOut, const ZQB_ROTATED_RECT& rect, Sampling sampling)
{
    RowWalker walker(src, rect, sampling);
    const Plane8u out = Packed(pOut, walker.Cut().size);
    if (sampling.interpolation == Interpolation::Nearest)
        InterpolateRows<SampleNearest>(src, out, walker);
    else if (sampling.interpolation == Interpolation::Bicubic)
        InterpolateRows<SampleBicubic>(src, out, walker);
    else
        InterpolateRows<SampleBilinear>(src, out, walker);
    return walker.Cut();
}

uint32_t ZQB_RotateRectAccel(ConstPlane8u src, uint8_t* pOut, const ZQB_ROTATED_RECT& rect, Sampling sampling,
                             Scratch scratch, CutOut& cut)
{
    if (const uint32_t nRet = CheckCutOut(src, pOut, rect, sampling))
        return nRet;
    cut = ZQB_RotateRectAccelRun(src, pOut, rect, sampling, scratch);
    return ZQB_OK;
}

CutOut ZQB_RotateRectAccelRun(ConstPlane8u src, uint8_t* pOut, const ZQB_ROTATED_RECT& rect, Sampling sampling,
                              Scratch scratch)
{
    if (!IsWithin(src, rect.centre) || !FitsFixedPoint(src) || scratch.Capacity<RowSpan>() == 0 ||
        sampling.interpolation == Interpolation::Nearest || sampling.interpolation == Interpolation::Bicubic)
        return ZQB_RotateRectRun(src, pOut, rect, sampling);

    RowWalker walker(src, rect, sampling);
    const Plane8u out = Packed(pOut, walker.Cut().size);
    if (const auto turn = AsQuarterTurn(rect.fAngle, walker.Corners(), out.GetSize()))
    {
        CopyQuarterTurn(src, out, *turn, sampling);
        return walker.Cut();
    }

    const auto nBandRows = static_cast<int32_t>(std::min<uint64_t>(out.nHeight, scratch.Capacity<RowSpan>()));
    const std::span<RowSpan> spans = scratch.Take<RowSpan>(nBandRows);
    for (int32_t y = 0; y < out.nHeight; y += nBandRows)
        InterpolateInStrips(src, out.Part({0, y, out.nWidth, std::min(nBandRows, out.nHeight - y)}), walker, spans);
    return walker.Cut();
}

uint32_t ZQB_RotateRectScratchSize(Size size, uint64_t& nBytes)
{
    if (size.Empty())
        return ZQB_E_ARGUMENT;
    nBytes = ZQB_ArrayMemSize<RowSpan>(uint64_t{2} * std::max(size.nWidth, size.nHeight) + 1);
    return ZQB_OK;
}

uint32_t ZQB_RotateAboutPoint(ConstPlane8u src, uint8_t* pOut, PointF topLeft, PointF extent, PointF pivot,
                              float fAngle, Sampling sampling, CutOut& cut)
{
    if (const uint32_t nRet =
            FirstFailure({ZQB_CheckImage8u(src), ZQB_CheckPointer(pOut), Require(IsWithin(src, pivot))}))
        return nRet;
    sampling.nBorderValue %= 256;
    const PointF centre = ZQB_RotatePoint(topLeft + extent * 0.5f, fAngle, pivot);
    return ZQB_RotateRect(src, pOut, {centre, extent.x, extent.y, fAngle}, sampling, cut);
}

void ZQB_TurnClockwise8u(ConstPlane8u src, uint8_t* pOut)
{
    CopyQuarterTurn(src, Packed(pOut, {src.nHeight, src.nWidth}), {{0, src.nHeight - 1}, {0, -1}}, {});
}

}  // namespace nsWaybill
