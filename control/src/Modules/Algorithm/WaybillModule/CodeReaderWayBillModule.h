#pragma once

#include "Modules/Algorithm/AlgorithmBase.h"
#include "Modules/Algorithm/WaybillEngine/MemTab.h"
#include "common/AlignedBuffer.h"
#include "common/Mutex.h"

#include <array>
#include <map>
#include <span>
#include <string_view>

/**
 * Finds the waybill labels in a JPEG frame and delivers each one upright, as raw grey, JPEG or BMP.
 *
 * - A label that is not found is a success: the entry is then the whole frame.
 * - A frame to be located that has no code, or whose first code has type 1, 2 or 131, is passed through
 *   as the JPEG it came as.
 * - An entry's width and height are those of the cut-out before the rotate flag turned it.
 * - An entry that failed has no image: its pointer is null and its length 0.
 */
class CCodeReaderWayBillModule final : public CAlgorithmBase
{
public:
    CCodeReaderWayBillModule();
    ~CCodeReaderWayBillModule() override;

    /// Cheap when the engine exists: it stays as it is, with its keys, until a frame is too large for it.
    uint32_t Init(const ALGORITHM_INIT_PARAM* pInitParam) override;
    uint32_t DeInit() override;
    uint32_t SetAlgorithmIntValue(const char* strKey, int32_t nValue) override;
    uint32_t GetAlgorithmIntValue(const char* strKey, int32_t* pnValue) override;
    uint32_t Reserved1() override { return ZQ_LYNSOR_E_SUPPORT; }
    uint32_t Reserved2() override { return ZQ_LYNSOR_E_SUPPORT; }
    uint32_t Reserved3() override { return ZQ_LYNSOR_E_SUPPORT; }
    uint32_t Reserved4() override { return ZQ_LYNSOR_E_SUPPORT; }
    uint32_t Process(const ALGORITHM_IMAGE_PARAM* pImageParam, const ALGORITHM_PROC_PARAM* pProcParam) override;
    void SetRotateFlag(bool bRotate) override { m_bRotate = bRotate; }
    void TakeOutputImages(WaybillOutImages& images) override { images.swap(m_stOutImage); }

private:
    WaybillOutImages m_stOutImage;
    bool m_bRotate = false;
};
