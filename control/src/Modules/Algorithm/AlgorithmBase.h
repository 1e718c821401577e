#pragma once

#include "Modules/Algorithm/WaybillOutImage.h"
#include "ZqLynsor.h"

#include <cstdint>

/// The largest frame to prepare for. A larger one is still processed: the module grows for it.
struct ALGORITHM_INIT_PARAM
{
    int32_t nMaxWidth;
    int32_t nMaxHeight;
};

/// Values of ALGORITHM_IMAGE_PARAM::nProcType. Any other value only decodes the frame.
constexpr int32_t kAlgorithmProcDecodeOnly = 0;
constexpr int32_t kAlgorithmProcLocateFromCode = 1;  ///< Find the label around the first code.
constexpr int32_t kAlgorithmProcCutDeviceBoxes = 5;  ///< Cut out each box that the device reported.

struct ALGORITHM_IMAGE_PARAM
{
    const uint8_t* pData;
    uint32_t nDataLen;
    uint32_t enPixelType;  ///< Only JPEG is accepted.
    uint16_t nWidth;
    uint16_t nHeight;
    int32_t nProcType;
};

struct ALGORITHM_PROC_PARAM
{
    const ZQ_LYNSOR_CODEREADER_RESULT_BCR* pstCodeList;
    ZQ_LYNSOR_CODEREADER_WAYBILL_LIST* pstWayBillList;
};

/**
 * An algorithm that runs on the host over each frame of a code reader. Statuses are ZQ_LYNSOR_E_* values.
 *
 * The owner makes one call at a time.
 */
class CAlgorithmBase
{
public:
    virtual ~CAlgorithmBase() = default;

    virtual uint32_t Init(const ALGORITHM_INIT_PARAM* pInitParam) = 0;
    virtual uint32_t DeInit() = 0;
    virtual uint32_t SetAlgorithmIntValue(const char* strKey, int32_t nValue) = 0;
    virtual uint32_t GetAlgorithmIntValue(const char* strKey, int32_t* pnValue) = 0;
    virtual uint32_t Reserved1() = 0;
    virtual uint32_t Reserved2() = 0;
    virtual uint32_t Reserved3() = 0;
    virtual uint32_t Reserved4() = 0;

    /// Points the list's entries at images that the module owns until TakeOutputImages or the next Process.
    virtual uint32_t Process(const ALGORITHM_IMAGE_PARAM* pImageParam, const ALGORITHM_PROC_PARAM* pProcParam) = 0;

    virtual void SetRotateFlag(bool bRotate) = 0;

    /**
     * Hands the images of the last Process to the caller, whatever its status was.
     *
     * Nothing is copied, so the list's pointers stay as they are, and stay valid for as long as `images` is left
     * alone, even after the module is gone. What `images` held before becomes the module's to overwrite.
     */
    virtual void TakeOutputImages(WaybillOutImages& images) = 0;
};
