/*
 * Finds connected components by runs of nonzero pixels rather than single pixels, and grows and
 * dilates binary masks. Labelling scans the image into runs, gives them provisional labels by
 * comparing each row with the one above, and then turns the merged classes into numbered
 * components, each a linked list of runs. The component helpers walk those lists and rely on their
 * raster order. Growing seeds its stack of stretches with the same run scan.
 */
#include "Modules/Algorithm/WaybillEngine/Primitives/Labelling.h"

#include "Modules/Algorithm/WaybillEngine/Primitives/Cpu.h"

#include <bit>
#include <nmmintrin.h>
#include <utility>

namespace nsWaybill {
namespace {

/// The first column from x on whose pixel is set (or is not), or nWidth.
int32_t FindPixel(const uint8_t* pRow, int32_t x, int32_t nWidth, bool bSet)
{
    while (x < nWidth && (pRow[x] != 0) != bSet)
        ++x;
    return x;
}

ZQB_SSE42 int32_t FindPixelAccel(const uint8_t* pRow, int32_t x, int32_t nWidth, bool bSet)
{
    // The comparison marks zero pixels, so the mask is flipped when a set pixel is wanted. The
    // lowest bit left is the nearest hit.
    const uint32_t nInvert = bSet ? 0xFFFF : 0;
    for (; x + 16 <= nWidth; x += 16)
    {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pRow + x));
        if (const uint32_t nHits = _mm_movemask_epi8(_mm_cmpeq_epi8(pixels, _mm_setzero_si128())) ^ nInvert)
            return x + std::countr_zero(nHits);
    }
    return FindPixel(pRow, x, nWidth, bSet);
}

using PixelFinder = decltype(&FindPixel);

PixelFinder FastestFinder()
{
    return HasSse42() ? FindPixelAccel : FindPixel;
}

/// Calls visit(row, first column, last column) for each run, in raster order.
template <typename Visit>
void ForEachRun(ConstPlane8u binary, Visit visit)
{
    const PixelFinder find = FastestFinder();
    for (int32_t y = 0; y < binary.nHeight; ++y)
    {
        const uint8_t* pRow = binary.Row(y);
        for (int32_t x = find(pRow, 0, binary.nWidth, true); x < binary.nWidth;)
        {
            const int32_t nEnd = find(pRow, x, binary.nWidth, false);
            visit(static_cast<uint16_t>(y), static_cast<uint16_t>(x), static_cast<uint16_t>(nEnd - 1));
            x = find(pRow, nEnd, binary.nWidth, true);
        }
    }
}

/// Every other pixel of every row.
uint64_t MaxRuns(Size size)
{
    return Size{(size.nWidth + 1) / 2, size.nHeight}.Area();
}

/// A chessboard for 4-connectivity; for 8, one pixel in each 2 x 2 block.
uint64_t MaxLabels(Size size, Connectivity connectivity)
{
    // The bound covers provisional labels too: a run gets a new one only if it touches nothing
    // above, so the first pixels of such runs are never neighbours. A 5 x 3 image has at most 8,
    // or 6 with 8-connectivity.
    if (connectivity == Connectivity::Four)
        return (size.Area() + 1) / 2;
    return Size{(size.nWidth + 1) / 2, (size.nHeight + 1) / 2}.Area();
}

/// Classes of provisional labels. The choice of a class's root decides the order of the components.
class LabelClasses
{
public:
    struct Entry
    {
        int32_t nParent;  ///< kNoClass until the label is first merged.
        int32_t nComponent;
    };

    explicit LabelClasses(std::span<Entry> table) : m_table(table) {}

    int32_t NewLabel()
    {
        m_table[m_nCount].nParent = kNoClass;
        return m_nCount++;
    }

    int32_t Root(int32_t nLabel)
    {
        if (!HasClass(nLabel))
            return nLabel;
        while (Parent(nLabel) != nLabel)
        {
            Parent(nLabel) = Parent(Parent(nLabel));
            nLabel = Parent(nLabel);
        }
        return nLabel;
    }

    /// The first label's root stays, unless only the other label has a class.
    void Merge(int32_t nFirst, int32_t nOther)
    {
        if (nFirst == nOther)
            return;
        const int32_t nFirstRoot = Root(nFirst), nOtherRoot = Root(nOther);
        // If label 1 already belongs to root 0 and label 2 has no class, Merge(2, 1) keeps root 0.
        // If both have classes, the root of nFirst wins, even when it is the larger label.
        const int32_t nRoot = HasClass(nOther) && !HasClass(nFirst) ? nOtherRoot : nFirstRoot;
        Parent(nFirstRoot) = Parent(nOtherRoot) = nRoot;
    }

    /// Numbers the classes in the order of their roots, and counts them.
    int32_t NumberComponents()
    {
        int32_t nComponents = 0;
        for (int32_t nLabel = 0; nLabel < m_nCount; ++nLabel)
        {
            if (Root(nLabel) == nLabel)
                m_table[nLabel].nComponent = nComponents++;
        }
        return nComponents;
    }

    int32_t ComponentOf(int32_t nLabel) { return m_table[Root(nLabel)].nComponent; }

private:
    static constexpr int32_t kNoClass = -1;

    int32_t& Parent(int32_t nLabel) { return m_table[nLabel].nParent; }
    bool HasClass(int32_t nLabel) { return Parent(nLabel) != kNoClass; }

    std::span<Entry> m_table;
    int32_t m_nCount = 0;
};

// Sweeps both rows from left to right, relying on runs sorted by column. With nSlack 1, a run
// above that ends at column 4 touches one that starts at 5; with 0 it does not.
void LabelRow(std::span<Run> row, std::span<const Run> rowAbove, int32_t nSlack, LabelClasses& classes)
{
    auto first = rowAbove.begin();
    for (Run& run : row)
    {
        while (first != rowAbove.end() && first->nLast + nSlack < run.nFirst)
            ++first;
        // The position in first is kept, since a wide run above may touch the next run of this row
        // as well.
        auto above = first;
        for (; above != rowAbove.end() && above->nFirst <= run.nLast + nSlack; ++above)
            classes.Merge(first->nLabel, above->nLabel);
        // The root is read after the merges, so it is that of the joined class.
        run.nLabel = above == first ? classes.NewLabel() : classes.Root(first->nLabel);
    }
}

/// Set pixels whose neighbours are still to be looked at.
struct Stretch
{
    uint16_t nRow;
    uint16_t nFirst;
    uint16_t nLast;
};

/// Grows by stretches of a row rather than by pixels. The region does not depend on the order.
class RegionGrower
{
public:
    RegionGrower(ConstPlane8u grey, Plane8u mask, int32_t nLow, int32_t nHigh, std::span<Stretch> stack)
        : m_grey(grey), m_mask(mask), m_nLow(nLow), m_nHigh(nHigh), m_stack(stack)
    {}

    void Grow()
    {
        ForEachRun(m_mask, [this](uint16_t y, uint16_t nFirst, uint16_t nLast) { Push(y, nFirst, nLast); });
        while (m_nPending > 0)
        {
            const Stretch stretch = m_stack[--m_nPending];
            const int32_t nLeft = std::max(stretch.nFirst - 1, 0);
            const int32_t nRight = std::min(stretch.nLast + 1, m_mask.nWidth - 1);
            // The pixels beside a stretch matter for the seeds; a stretch made by Absorb already
            // reaches as far as it can in its row.
            Absorb(stretch.nRow, nLeft, nLeft);
            Absorb(stretch.nRow, nRight, nRight);
            if (stretch.nRow > 0)
                Absorb(stretch.nRow - 1, nLeft, nRight);
            if (stretch.nRow + 1 < m_mask.nHeight)
                Absorb(stretch.nRow + 1, nLeft, nRight);
        }
    }

private:
    void Push(int32_t y, int32_t nFirst, int32_t nLast)
    {
        m_stack[m_nPending++] = {static_cast<uint16_t>(y), static_cast<uint16_t>(nFirst), static_cast<uint16_t>(nLast)};
    }

    /// Adds every stretch of joining pixels that reaches into the columns nFrom..nTo.
    void Absorb(int32_t y, int32_t nFrom, int32_t nTo)
    {
        const uint8_t* pGrey = m_grey.Row(y);
        uint8_t* pMask = m_mask.Row(y);
        const auto joins = [&](int32_t x) { return pMask[x] == 0 && pGrey[x] >= m_nLow && pGrey[x] <= m_nHigh; };
        for (int32_t x = nFrom; x <= nTo; ++x)
        {
            if (pMask[x] != 0)  // As is most of the row that a stretch was reached from.
                x = m_find(pMask, x, nTo + 1, false);
            // The search may stop at nTo + 1, which can lie outside the row, so the limit is
            // tested before the pixel is read.
            if (x > nTo || !joins(x))
                continue;
            // The stretch may leave the range on both sides: with columns 4..6 asked for and
            // joining pixels at 2..9, it becomes 2..9.
            int32_t nFirst = x;
            while (nFirst > 0 && joins(nFirst - 1))
                --nFirst;
            while (x + 1 < m_mask.nWidth && joins(x + 1))
                ++x;
            // Marking before the push keeps these pixels from joining again, which bounds the
            // stack by the number of pixels and lets the growth end.
            std::fill(pMask + nFirst, pMask + x + 1, 1);
            Push(y, nFirst, x);
        }
    }

    ConstPlane8u m_grey;
    Plane8u m_mask;
    int32_t m_nLow;
    int32_t m_nHigh;
    std::span<Stretch> m_stack;
    size_t m_nPending = 0;
    PixelFinder m_find = FastestFinder();
};

void DilateLine(uint8_t* pLine, int32_t nLength, ptrdiff_t nStride)
{
    bool bPrevious = false;
    for (int32_t i = 0; i < nLength; ++i)
    {
        const bool bCurrent = pLine[i * nStride] != 0;
        const bool bNext = i + 1 < nLength && pLine[(i + 1) * nStride] != 0;
        // The exchange stands first because || would skip it after a true operand, and bPrevious
        // must take the pixel's old value before that is overwritten.
        pLine[i * nStride] = std::exchange(bPrevious, bCurrent) || bCurrent || bNext;
    }
}

}  // namespace

uint64_t ZQB_LabelRunsMemSize(Size size, Connectivity connectivity)
{
    return ZQB_ArrayMemSize<Run>(MaxRuns(size)) + ZQB_ArrayMemSize<int32_t>(size.nHeight) +
           ZQB_ArrayMemSize<int32_t>(MaxLabels(size, connectivity));
}

uint64_t ZQB_LabelRunsWorkSize(Size size, Connectivity connectivity)
{
    return ZQB_ArrayMemSize<LabelClasses::Entry>(MaxLabels(size, connectivity));
}

Labelling ZQB_LabelRuns(ConstPlane8u binary, Connectivity connectivity, Scratch& scratch)
{
    const Size size = binary.GetSize();
    const auto runs = scratch.Take<Run>(MaxRuns(size));
    const auto rowCounts = scratch.Take<int32_t>(size.nHeight);
    const auto heads = scratch.Take<int32_t>(MaxLabels(size, connectivity));
    // Taken from a copy of the scratch, so the caller's does not advance and the table's space is
    // free again after the call.
    LabelClasses classes(Scratch(scratch).Take<LabelClasses::Entry>(heads.size()));

    int32_t nRuns = 0;
    std::ranges::fill(rowCounts, 0);
    ForEachRun(binary, [&](uint16_t y, uint16_t nFirst, uint16_t nLast) {
        runs[nRuns++] = {y, nFirst, nLast, 0, kNoRun};
        ++rowCounts[y];
    });

    std::span<Run> row = runs.first(0);
    for (const int32_t nCount : rowCounts)
    {
        // The new row starts where the last one ended, even if that was empty, and the old span
        // becomes the row above.
        const std::span<Run> rowAbove = std::exchange(row, std::span(row.data() + row.size(), nCount));
        LabelRow(row, rowAbove, connectivity == Connectivity::Eight ? 1 : 0, classes);
    }

    const Labelling labelling = {size, runs.first(nRuns), rowCounts, heads.first(classes.NumberComponents())};
    std::ranges::fill(labelling.heads, kNoRun);
    // Going backwards and putting each run before the current head gives raster order. For a
    // component with runs 2, 5 and 7 the head is 7, then 5, then 2, and run 7 ends the list.
    for (int32_t i = nRuns - 1; i >= 0; --i)
    {
        runs[i].nLabel = classes.ComponentOf(runs[i].nLabel);
        runs[i].nNext = std::exchange(heads[runs[i].nLabel], i);
    }
    return labelling;
}

uint64_t ZQB_ComponentArea(Component component)
{
    uint64_t nArea = 0;
    for (const Run& run : component)
        nArea += run.Length();
    return nArea;
}

// The component needs at least one run, since the head is read unconditionally. Raster order makes
// the head's row the top and the last run's row the bottom.
Box ZQB_ComponentBox(Component component)
{
    const Run& head = *component;
    uint16_t nLeft = head.nFirst, nRight = head.nLast, nBottom = head.nRow;
    for (const Run& run : component)
    {
        nLeft = std::min(nLeft, run.nFirst);
        nRight = std::max(nRight, run.nLast);
        nBottom = run.nRow;
    }
    return {nLeft, head.nRow, nRight - nLeft + 1, nBottom - head.nRow + 1};
}

// Nothing is clipped, so the shifted component must fit the image. With origin (28, 10), a run at
// row 12, columns 30 to 34, fills five pixels from column 2 of row 2.
void ZQB_PaintComponent(Component component, Plane8u image, int32_t nOriginX, int32_t nOriginY)
{
    for (const Run& run : component)
        std::fill_n(image.Row(run.nRow - nOriginY) + (run.nFirst - nOriginX), run.Length(), 255);
}

void ZQB_DiscardComponent(Component component)
{
    for (Run& run : component)
        run.nLabel = -1;
}

// The mask holds the seeds on entry and the region on return; seed pixels keep their values,
// whatever nonzero number they hold.
void ZQB_GrowRegion(ConstPlane8u grey, Plane8u mask, int32_t nLow, int32_t nHigh, Scratch scratch)
{
    RegionGrower(grey, mask, nLow, nHigh, scratch.Take<Stretch>(mask.GetSize().Area())).Grow();
}

uint32_t ZQB_GrowRegionChecked(ConstPlane8u grey, Plane8u mask, int32_t nLow, int32_t nHigh, int32_t nReference,
                               Scratch scratch)
{
    // The checks are all evaluated before the first failure is picked, so none may depend on
    // another; their order decides which status is returned. The mask is checked at the size of
    // the grey plane.
    if (const uint32_t nRet =
            FirstFailure({Require(!scratch.IsNull(), ZQB_E_NULL), CheckSourceAndDestination(grey, mask),
                          Require(std::max(grey.nWidth, grey.nHeight) <= kMaxLabelledSide),
                          Require(nLow >= 0 && nLow <= nReference && nReference <= nHigh && nHigh <= 255)}))
        return nRet;
    ZQB_GrowRegion(grey, mask.WithSize(grey.GetSize()), nLow, nHigh, scratch);
    return ZQB_OK;
}

uint64_t ZQB_GrowRegionMemSize(Size size)
{
    return ZQB_ArrayMemSize<Stretch>(size.Area());  // No pixel is in two stretches.
}

void ZQB_DilateBinary(ConstPlane8u src, Plane8u dst, int32_t nTimes)
{
    CopyPlane(src, dst);
    for (int32_t i = 0; i < nTimes; ++i)
    {
        // A row pass followed by a column pass equals a 3 x 3 square, so two rounds turn a single
        // pixel into 5 x 5.
        for (int32_t y = 0; y < src.nHeight; ++y)
            DilateLine(dst.Row(y), src.nWidth, 1);
        for (int32_t x = 0; x < src.nWidth; ++x)
            DilateLine(dst.pData + x, src.nHeight, dst.nStep);
    }
}

}  // namespace nsWaybill
