#pragma once

#include "Modules/Algorithm/WaybillEngine/Primitives/Plane.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Scratch.h"

#include <iterator>

namespace nsWaybill {

/// Runs hold their coordinates in 16 bits.
constexpr int32_t kMaxLabelledSide = 65536;

enum class Connectivity : int32_t
{
    Four = 4,
    Eight = 8,
};

/// A maximal stretch of nonzero pixels in one row.
struct Run
{
    uint16_t nRow;
    uint16_t nFirst;
    uint16_t nLast;
    int32_t nLabel;  ///< The component's number.
    int32_t nNext;   ///< The component's next run, or kNoRun.

    int32_t Length() const { return nLast - nFirst + 1; }
};

constexpr int32_t kNoRun = -1;

/// The runs of one component in raster order, as a range.
class Component
{
public:
    Component(Run* pRuns, int32_t nHead) : m_pRuns(pRuns), m_nRun(nHead) {}

    Component begin() const { return *this; }
    std::default_sentinel_t end() const { return {}; }
    bool operator==(std::default_sentinel_t) const { return m_nRun == kNoRun; }
    Run& operator*() const { return m_pRuns[m_nRun]; }
    void operator++() { m_nRun = m_pRuns[m_nRun].nNext; }

private:
    Run* m_pRuns;
    int32_t m_nRun;
};

struct Labelling
{
    Size size;
    std::span<Run> runs;           ///< In raster order.
    std::span<int32_t> rowCounts;  ///< Runs in each row.
    std::span<int32_t> heads;      ///< The first run of each component.
};

/// The storage of the result, and the work area that is free again afterwards; both for the worst image of the size.
uint64_t ZQB_LabelRunsMemSize(Size size, Connectivity connectivity);
uint64_t ZQB_LabelRunsWorkSize(Size size, Connectivity connectivity);

/// Finds the connected components of the nonzero pixels. The result's storage is taken from the scratch.
Labelling ZQB_LabelRuns(ConstPlane8u binary, Connectivity connectivity, Scratch& scratch);

inline Component ZQB_LabelComponentHead(const Labelling& labelling, size_t nComponent)
{
    return {labelling.runs.data(), labelling.heads[nComponent]};
}

uint64_t ZQB_ComponentArea(Component component);
Box ZQB_ComponentBox(Component component);

/// Sets the component's pixels to 255 in an image whose pixel (0, 0) stands for (nOriginX, nOriginY).
void ZQB_PaintComponent(Component component, Plane8u image, int32_t nOriginX = 0, int32_t nOriginY = 0);

/// Gives every run of the component the label -1.
void ZQB_DiscardComponent(Component component);

/**
 * Sets to 1 every mask pixel that 8-connects to a set one through grey values within nLow..nHigh.
 *
 * The mask's sides are at most kMaxLabelledSide.
 */
void ZQB_GrowRegion(ConstPlane8u grey, Plane8u mask, int32_t nLow, int32_t nHigh, Scratch scratch);
uint32_t ZQB_GrowRegionChecked(ConstPlane8u grey, Plane8u mask, int32_t nLow, int32_t nHigh, int32_t nReference,
                               Scratch scratch);
uint64_t ZQB_GrowRegionMemSize(Size size);

/// Dilates with a 3 x 3 square, nTimes over. Unless nTimes is 0 the result holds only 0 and 1.
void ZQB_DilateBinary(ConstPlane8u src, Plane8u dst, int32_t nTimes);

}  // namespace nsWaybill
