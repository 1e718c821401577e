#pragma once

#include "Modules/Algorithm/WaybillEngine/WaybillEngine.h"

namespace nsWaybill {

enum EnhanceMethod : int32_t
{
    kEnhanceNone = 1,
    kEnhanceClipStretch,
    kEnhanceMinMaxStretch,
    kEnhanceEqualize,
    kEnhanceGainOffset,
};

/// The settings of a handle, with their defaults.
struct Parameters
{
    // Location
    int32_t nBinaryAdaptive = 1;  ///< 1: the paper's grey range comes from the code; 0: it is nGrayMid..nGrayHigh.
    int32_t nGrayLow = 0;         ///< Only checked, as are nMorphTimes, nMaxWidth and nMaxHeight.
    int32_t nGrayMid = 70;
    int32_t nGrayHigh = 130;
    int32_t nMorphTimes = 0;
    int32_t nMinWidth = 100;  ///< Times nMinHeight: the least area of a label.
    int32_t nMinHeight = 100;
    int32_t nMaxWidth = 3072;
    int32_t nMaxHeight = 2048;
    int32_t nBoundaryRow = 10;
    int32_t nBoundaryCol = 11;
    int32_t nMaxHeightRatio = 20;  ///< The label's height over the code's shorter side.
    int32_t nMaxWidthRatio = 5;    ///< The label's width over the code's longer side.
    int32_t nMinHeightRatio = 5;
    int32_t nMinWidthRatio = 2;

    // Enhancement
    int32_t nEnhanceMethod = kEnhanceNone;
    int32_t nClipPercentLow = 1;
    int32_t nClipPercentHigh = 99;
    int32_t nContrastPercent = 100;
    int32_t nSharpenPercent = 0;
    int32_t nKernelSize = 3;
    int32_t nGainTenths = 0;
    int32_t nOffset = 0;

    // The cut-out of a code
    int32_t nCodeBoundaryRow = 0;
    int32_t nCodeBoundaryCol = 0;

    // The cut-out of the device's boxes
    int32_t nMaxBoxNum = 1;
    int32_t nBoxBoundaryRow = 0;
    int32_t nBoxBoundaryCol = 0;
};

/// Both handle every entry or, after a failure, none. A parameter needs the ability of its process type.
uint32_t WriteParameters(Parameters& parameters, uint32_t nAbility, std::span<const ZQAWAYBILL_PARAM_VALUE> entries);
uint32_t ReadParameters(const Parameters& parameters, uint32_t nAbility, std::span<ZQAWAYBILL_PARAM_VALUE> entries);

}  // namespace nsWaybill
