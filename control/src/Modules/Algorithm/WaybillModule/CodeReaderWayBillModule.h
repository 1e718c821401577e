#pragma once

#include "Modules/Algorithm/AlgorithmBase.h"
#include "Modules/Algorithm/WaybillEngine/WaybillEngine.h"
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
 * - A frame to be located that has no code, or whose first code is two-dimensional, is passed through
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
    /// A cut-out in one of the work buffers, its rows packed.
    using GrayImage = nsWaybill::ConstPlane8u;

    struct ModuleParam
    {
        int32_t nValue;
        int32_t nLeast;
        int32_t nGreatest;
    };

    using ArithParamMap = std::map<std::string_view, nsWaybill::ZQAWAYBILL_PARAM_VALUE>;

    // Set-up and keys
    uint32_t ReInit(nsWaybill::Size size);
    bool AllocateBuffers(nsWaybill::Size size);
    bool CreateEngine(nsWaybill::Size size);
    void InitModuleParamMap();
    void InitArithParamMap();
    void RestoreArithParams();
    int32_t& ModuleValue(std::string_view key) { return m_mapModuleParam.at(key).nValue; }

    // Frames
    uint32_t GrowFor(const ALGORITHM_IMAGE_PARAM& image);
    uint32_t PassThrough(const ALGORITHM_IMAGE_PARAM& image, const ALGORITHM_PROC_PARAM& results);
    uint32_t Jpg2Gary(const ALGORITHM_IMAGE_PARAM& image);
    uint32_t LocateFromCode(const nsWaybill::ZQB_IMAGE& frame, const ALGORITHM_PROC_PARAM& results);
    uint32_t CutDeviceBoxes(const nsWaybill::ZQB_IMAGE& frame, const ALGORITHM_PROC_PARAM& results);
    uint32_t WaybillProcess(const nsWaybill::ZQB_IMAGE& frame, const ALGORITHM_PROC_PARAM& results, GrayImage& label);
    uint32_t WaybillExtract(const nsWaybill::ZQB_IMAGE& frame, const ZQ_LYNSOR_CODEREADER_RESULT_BCR& codes,
                            ZQ_LYNSOR_WAYBILL_INFO& entry, GrayImage& label);
    bool Enhance(nsWaybill::ZQB_IMAGE& label);
    bool Rotate(GrayImage& label);

    // Output images
    uint32_t Deliver(GrayImage label, WaybillOutImage& slot, ZQ_LYNSOR_WAYBILL_INFO& entry);
    uint32_t Gray2Image(GrayImage label, WaybillOutImage& slot);
    uint32_t SaveJpg(GrayImage label, WaybillOutImage& slot);
    uint32_t SaveBmp(GrayImage label, WaybillOutImage& slot);
    static uint32_t Store(const char* pWriter, std::span<const uint8_t> bytes, WaybillOutImage& slot);

    void* m_hWaybill = nullptr;  ///< Lives in m_stMemTab.
    std::array<nsWaybill::ZQB_MEM_TAB, nsWaybill::ZQB_MEM_TAB_NUM> m_stMemTab{};
    nsWaybill::Size m_lastSize{};  ///< What the engine and the buffers are made for; 0 x 0 without them.

    // None of these is cleared: each is written before it is read, so pages that no frame needs are never touched.
    CAlignedBuffer m_grayBuffer;
    CAlignedBuffer m_waybillBuffer;
    CAlignedBuffer m_enhanceBuffer;
    CAlignedBuffer m_jpegBuffer;
    CAlignedBuffer m_pRotateImage;
    nsWaybill::Size m_lastRotateSize{};

    ArithParamMap m_mapArithParam;        ///< The engine's keys, with their values as last written or read.
    ArithParamMap m_mapArithParamBackup;  ///< Carries those values over to a new engine.
    std::map<std::string_view, ModuleParam> m_mapModuleParam;

    WaybillOutImages m_stOutImage;
    CMutex m_processMutex;
    bool m_bRotate = false;
};
