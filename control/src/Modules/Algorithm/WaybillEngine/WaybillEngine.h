// The waybill engine: six operations on grey images, in memory that the caller provides.
//
// ZQAWAYBILL_GetMemSize, ZQB_AllocMemTabV3 and ZQAWAYBILL_Create make a handle; ZQB_FreeMemTabV3 ends it. A handle
// serves one call at a time and never allocates. Every record is passed with its size. Angles are in degrees.
#pragma once

#include "Modules/Algorithm/WaybillEngine/MemTab.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Geometry.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Image.h"

namespace nsWaybill {

constexpr uint32_t ZQAWAYBILL_VERSION = 0x04E228EA;

/// Process types, with their input and output records.
enum : uint32_t
{
    ZQAWAYBILL_PRC_EXTRACT_WAYBILL = 1,  ///< ZQAWAYBILL_EXTRACT_WAYBILL_INPUT, ZQAWAYBILL_EXTRACT_WAYBILL_OUTPUT
    ZQAWAYBILL_PRC_IMAGE_ENHANCE = 2,    ///< ZQAWAYBILL_IMAGE_RECORD for both
    ZQAWAYBILL_PRC_QUAD_EXTRACT = 3,     ///< ZQAWAYBILL_QUAD_EXTRACT_INPUT, ZQAWAYBILL_IMAGE_RECORD
    ZQAWAYBILL_PRC_RECT_EXTRACT = 4,     ///< ZQAWAYBILL_RECT_INPUT, ZQAWAYBILL_IMAGE_RECORD
    ZQAWAYBILL_PRC_WAYBILL_EXTRACT = 5,  ///< ZQAWAYBILL_WAYBILL_EXTRACT_INPUT, ZQAWAYBILL_WAYBILL_EXTRACT_OUTPUT
    ZQAWAYBILL_PRC_CLARITY = 6,          ///< ZQAWAYBILL_RECT_INPUT, a float from 0 to 100
};

/// The bit that enables a process type and its parameters.
constexpr uint32_t AbilityOf(uint32_t nProcessType)
{
    return 1u << (nProcessType - 1);
}

constexpr uint32_t kAllAbilities = 0x3F;

/// Configuration types.
enum : uint32_t
{
    ZQAWAYBILL_CFG_PARAM = 1,       ///< ZQAWAYBILL_PARAM_VALUE
    ZQAWAYBILL_CFG_PARAM_LIST = 2,  ///< ZQAWAYBILL_PARAM_LIST; all of it or nothing
    ZQAWAYBILL_SET_DEFAULTS = 3,    ///< No record
    ZQAWAYBILL_GET_VERSION = 3,     ///< ZQAWAYBILL_VERSION_INFO; needs no handle
    ZQAWAYBILL_GET_ABILITY = 4,     ///< ZQAWAYBILL_ABILITY_INFO
};

struct ZQAWAYBILL_CREATE_PARAM
{
    int32_t nMaxWidth;  ///< At least 16, as is the height.
    int32_t nMaxHeight;
    uint32_t nAbility;
    int32_t nReserved;
};

using ZQAWAYBILL_ABILITY_INFO = ZQAWAYBILL_CREATE_PARAM;

struct ZQAWAYBILL_VERSION_INFO
{
    uint32_t nVersion;
    uint32_t nReserved;
};

/// The indices are listed in Parameters.cpp.
struct ZQAWAYBILL_PARAM_VALUE
{
    uint32_t nIndex;
    int32_t nValue;
};

struct ZQAWAYBILL_PARAM_LIST
{
    uint32_t nCount;
    ZQAWAYBILL_PARAM_VALUE stParams[256];
};

/// For a cut-out the caller sets only the image's first plane; the engine fills in the rest.
struct ZQAWAYBILL_IMAGE_RECORD
{
    ZQB_IMAGE* pImage;
};

struct ZQAWAYBILL_EXTRACT_WAYBILL_INPUT
{
    const ZQB_IMAGE* pImage;
    QuadI corners;  ///< Of a code on the label; inside the image.
    float fAngle;   ///< Of the code, 0 to 360.
};

/// When no label is found this is the whole image, at angle 0.
struct ZQAWAYBILL_EXTRACT_WAYBILL_OUTPUT
{
    ZQB_IMAGE* pImage;  ///< Its plane must hold the input's sides, each passed through RoundUpCutSide.
    PointI centre;
    Size size;
    float fAngle;
};

/// The sides of a cut-out are multiples of 4.
constexpr int32_t RoundUpCutSide(int32_t nSide)
{
    return (nSide + 3) & ~3;
}

enum class AngleKind : int32_t
{
    None = 0,
    Tenths = 1,   ///< Tenths of a degree, 0 to 3600.
    From270 = 2,  ///< Degrees, 0 to 360; the angle in the image is 270 less this.
};

struct ZQAWAYBILL_CODE_INFO
{
    QuadI corners;
    float fAngle;
    AngleKind kind;
};

struct ZQAWAYBILL_QUAD_EXTRACT_INPUT
{
    const ZQB_IMAGE* pImage;
    ZQAWAYBILL_CODE_INFO code;
};

struct ZQAWAYBILL_RECT_INPUT
{
    const ZQB_IMAGE* pImage;
    ZQB_ROTATED_RECT rect;
};

/// A box in which the device saw a label.
struct ZQAWAYBILL_BILL_INFO
{
    int32_t nReserved;
    float fConfidence;
    ZQB_ROTATED_RECT rect;
};

struct ZQAWAYBILL_WAYBILL_EXTRACT_INPUT
{
    const ZQAWAYBILL_CODE_INFO* pCodes;
    int32_t nCodeNum;
    const ZQAWAYBILL_BILL_INFO* pHints;
    int32_t nHintNum;  ///< At most the image's width plus its height.
    const ZQB_IMAGE* pImage;
};

constexpr int32_t kMaxBoxes = 10;

struct ZQAWAYBILL_WAYBILL_EXTRACT_OUTPUT
{
    ZQB_IMAGE stImages[kMaxBoxes];  ///< In: as large as the input, one for each box that the parameters allow.
    ZQB_ROTATED_RECT stBoxes[kMaxBoxes];
    float fConfidences[kMaxBoxes];
    int32_t nCodeIndices[kMaxBoxes];  ///< The code that was matched to the box, or -1.
    int32_t nBoxNum;
};

/// Describes the memory that a handle needs, in an array of ZQB_MEM_TAB_NUM tabs.
uint32_t ZQAWAYBILL_GetMemSize(const ZQAWAYBILL_CREATE_PARAM* pParam, ZQB_MEM_TAB* pTabs);

/// When *phHandle is a handle that lives in these same tabs, the new one keeps its parameters.
uint32_t ZQAWAYBILL_Create(const ZQAWAYBILL_CREATE_PARAM* pParam, ZQB_MEM_TAB* pTabs, void** phHandle);

uint32_t ZQAWAYBILL_SetConfig(void* hHandle, uint32_t nType, const void* pRecord, size_t nSize);
uint32_t ZQAWAYBILL_GetConfig(void* hHandle, uint32_t nType, void* pRecord, size_t nSize);
uint32_t ZQAWAYBILL_Process(void* hHandle, uint32_t nType, const void* pInput, size_t nInputSize, void* pOutput,
                            size_t nOutputSize);

}  // namespace nsWaybill
