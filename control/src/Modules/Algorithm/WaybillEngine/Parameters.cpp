/*
 * Reads and writes the settings of a handle by number. One table ties each index to a member of
 * Parameters, its inclusive range and the process type it belongs to, and both functions look
 * their entries up there. Each of them finishes checking the whole request before the caller can
 * see a change.
 */
#include "Modules/Algorithm/WaybillEngine/Parameters.h"

namespace nsWaybill {
namespace {

struct Definition
{
    uint32_t nIndex;
    // A pointer to member, so that the same row serves for reading from and writing to any
    // Parameters object.
    int32_t Parameters::*pValue;
    int32_t nLeast;
    int32_t nGreatest;
    uint32_t nProcessType;
};

// Indices must be unique, since the search stops at the first match. They run in groups that start
// at 1, 257, 513 and 769, one group for each process type.
constexpr Definition kDefinitions[] = {
    {1, &Parameters::nMinWidth, 15, 2592, ZQAWAYBILL_PRC_EXTRACT_WAYBILL},
    {2, &Parameters::nMinHeight, 10, 2048, ZQAWAYBILL_PRC_EXTRACT_WAYBILL},
    {3, &Parameters::nMaxWidth, 15, INT32_MAX, ZQAWAYBILL_PRC_EXTRACT_WAYBILL},
    {4, &Parameters::nMaxHeight, 10, INT32_MAX, ZQAWAYBILL_PRC_EXTRACT_WAYBILL},
    {5, &Parameters::nMorphTimes, 0, 10, ZQAWAYBILL_PRC_EXTRACT_WAYBILL},
    {6, &Parameters::nGrayLow, 0, 255, ZQAWAYBILL_PRC_EXTRACT_WAYBILL},
    {7, &Parameters::nGrayMid, 0, 255, ZQAWAYBILL_PRC_EXTRACT_WAYBILL},
    {8, &Parameters::nGrayHigh, 0, 255, ZQAWAYBILL_PRC_EXTRACT_WAYBILL},
    {9, &Parameters::nBinaryAdaptive, 0, 1, ZQAWAYBILL_PRC_EXTRACT_WAYBILL},
    {10, &Parameters::nBoundaryRow, 0, 2000, ZQAWAYBILL_PRC_EXTRACT_WAYBILL},
    {11, &Parameters::nBoundaryCol, 0, 2000, ZQAWAYBILL_PRC_EXTRACT_WAYBILL},
    {12, &Parameters::nMaxHeightRatio, 1, 100, ZQAWAYBILL_PRC_EXTRACT_WAYBILL},
    {13, &Parameters::nMaxWidthRatio, 1, 100, ZQAWAYBILL_PRC_EXTRACT_WAYBILL},
    {14, &Parameters::nMinHeightRatio, 1, 100, ZQAWAYBILL_PRC_EXTRACT_WAYBILL},
    {15, &Parameters::nMinWidthRatio, 1, 100, ZQAWAYBILL_PRC_EXTRACT_WAYBILL},
    {257, &Parameters::nEnhanceMethod, kEnhanceNone, kEnhanceGainOffset, ZQAWAYBILL_PRC_IMAGE_ENHANCE},
    {258, &Parameters::nClipPercentLow, 0, 100, ZQAWAYBILL_PRC_IMAGE_ENHANCE},
    {259, &Parameters::nClipPercentHigh, 0, 100, ZQAWAYBILL_PRC_IMAGE_ENHANCE},
    {260, &Parameters::nContrastPercent, 1, 10000, ZQAWAYBILL_PRC_IMAGE_ENHANCE},
    {261, &Parameters::nSharpenPercent, 0, 10000, ZQAWAYBILL_PRC_IMAGE_ENHANCE},
    {262, &Parameters::nKernelSize, 3, 15, ZQAWAYBILL_PRC_IMAGE_ENHANCE},
    {263, &Parameters::nGainTenths, 0, 100, ZQAWAYBILL_PRC_IMAGE_ENHANCE},
    {264, &Parameters::nOffset, -255, 255, ZQAWAYBILL_PRC_IMAGE_ENHANCE},
    {513, &Parameters::nCodeBoundaryRow, 0, 2000, ZQAWAYBILL_PRC_QUAD_EXTRACT},
    {514, &Parameters::nCodeBoundaryCol, 0, 2000, ZQAWAYBILL_PRC_QUAD_EXTRACT},
    {769, &Parameters::nMaxBoxNum, 1, kMaxBoxes, ZQAWAYBILL_PRC_WAYBILL_EXTRACT},
    {770, &Parameters::nBoxBoundaryRow, 0, 2000, ZQAWAYBILL_PRC_WAYBILL_EXTRACT},
    {771, &Parameters::nBoxBoundaryCol, 0, 2000, ZQAWAYBILL_PRC_WAYBILL_EXTRACT},
};

// An unknown index and one whose ability bit is missing both give null, so callers report them
// alike as ZQB_E_PARAM_INDEX.
const Definition* FindEnabled(uint32_t nIndex, uint32_t nAbility)
{
    const Definition* pFound = std::ranges::find(kDefinitions, nIndex, &Definition::nIndex);
    return pFound != std::end(kDefinitions) && (nAbility & AbilityOf(pFound->nProcessType)) ? pFound : nullptr;
}

}  // namespace

uint32_t WriteParameters(Parameters& parameters, uint32_t nAbility, std::span<const ZQAWAYBILL_PARAM_VALUE> entries)
{
    // Entries go into a copy, so that a bad one leaves the settings as they were: {1, 200}
    // followed by {5, 11} changes nothing, as index 5 allows at most 10.
    Parameters changed = parameters;
    for (const ZQAWAYBILL_PARAM_VALUE& entry : entries)
    {
        const Definition* pDefinition = FindEnabled(entry.nIndex, nAbility);
        if (!pDefinition)
            return ZQB_E_PARAM_INDEX;
        if (entry.nValue < pDefinition->nLeast || entry.nValue > pDefinition->nGreatest)
            return ZQB_E_PARAM_VALUE;
        // If an index comes twice, the later value wins.
        changed.*pDefinition->pValue = entry.nValue;
    }
    parameters = changed;
    return ZQB_OK;
}

uint32_t ReadParameters(const Parameters& parameters, uint32_t nAbility, std::span<ZQAWAYBILL_PARAM_VALUE> entries)
{
    for (const ZQAWAYBILL_PARAM_VALUE& entry : entries)
    {
        if (!FindEnabled(entry.nIndex, nAbility))
            return ZQB_E_PARAM_INDEX;
    }
    // The pass above has found each index, so the result needs no null test here. Merging the
    // loops would leave some entries filled after a failure.
    for (ZQAWAYBILL_PARAM_VALUE& entry : entries)
        entry.nValue = parameters.*FindEnabled(entry.nIndex, nAbility)->pValue;
    return ZQB_OK;
}

}  // namespace nsWaybill
