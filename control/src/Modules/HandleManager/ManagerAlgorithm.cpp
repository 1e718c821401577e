// The waybill algorithm of a handle.
#include "Modules/HandleManager/Manager.h"

#include "Modules/Algorithm/WaybillModule/CodeReaderWayBillModule.h"
#include "common/Log.h"

namespace {

constexpr ALGORITHM_INIT_PARAM kInitialFrameSize{5472, 3648};

bool NamesWaybill(uint32_t nAlgorithmMask)
{
    return (nAlgorithmMask & ALGORITHM_TYPE_WAYBILL) != 0;
}

int32_t ProcTypeOf(uint32_t nEventID)
{
    switch (nEventID)
    {
    case ZQ_LYNSOR_RESULT_CODES_WAYBILL:
    case ZQ_LYNSOR_RESULT_LONG_CODES_OCR:
        return kAlgorithmProcCutDeviceBoxes;
    case ZQ_LYNSOR_RESULT_CODES:
    case ZQ_LYNSOR_RESULT_CODES_QUALITY_WAYBILL:
    case ZQ_LYNSOR_RESULT_LONG_CODES:
    case ZQ_LYNSOR_RESULT_COUNT_ONLY:
    case ZQ_LYNSOR_RESULT_AGV:
        return kAlgorithmProcLocateFromCode;
    default:
        return kAlgorithmProcDecodeOnly;
    }
}

}  // namespace

/// Makes the module if there is none. A failure leaves none.
uint32_t Manager::InitWaybillModule(const char* pFunction)
{
    if (!m_pWaybill)
        m_pWaybill.reset(new (std::nothrow) CCodeReaderWayBillModule);
    if (!m_pWaybill)
    {
        ZQ_LOG_AS(kLogError, pFunction, m_strDevID, "Create CodeReaderWaybill Error");
        return ZQ_LYNSOR_E_RESOURCE;
    }

    const uint32_t nRet = m_pWaybill->Init(&kInitialFrameSize);
    if (nRet != ZQ_LYNSOR_OK)
    {
        ZQ_LOG_AS(kLogError, pFunction, m_strDevID, "CodeReaderWaybill Init Error");
        m_pWaybill = nullptr;
    }
    return nRet;
}

uint32_t Manager::RequireWaybillModule(const char* pFunction) const
{
    if (m_pWaybill)
        return ZQ_LYNSOR_OK;
    ZQ_LOG_AS(kLogError, pFunction, m_strDevID, "CodeReaderWaybill is NULL");
    return ZQ_LYNSOR_E_CALLORDER;
}

/// The images leave the module before the algorithm mutex is released, or the next frame would overwrite them.
uint32_t Manager::ProcessWaybill(const unsigned char* pImage, FrameInfo& frame, int32_t nProcType,
                                 WaybillOutImages& images)
{
    const ALGORITHM_IMAGE_PARAM image{pImage,       frame.nFrameLen, static_cast<uint32_t>(frame.enPixelType),
                                      frame.nWidth, frame.nHeight,   nProcType};
    const ALGORITHM_PROC_PARAM lists{frame.pstCodeList, frame.pstWaybillList};
    const uint32_t nRet = m_pWaybill->Process(&image, &lists);
    m_pWaybill->TakeOutputImages(images);
    return nRet;
}

uint32_t Manager::RunWaybillStep(const unsigned char* pImage, FrameInfo& frame, WaybillOutImages& images)
{
    if (!m_bDeviceWantsWaybills)
        return ZQ_LYNSOR_OK;

    const std::lock_guard lock(m_algorithmMutex);
    if (!m_bAlgorithmEnabled || !m_pWaybill)
        return ZQ_LYNSOR_OK;
    return ProcessWaybill(pImage, frame, ProcTypeOf(frame.nEventID), images);
}

uint32_t Manager::SetAlgorithmEnable(uint32_t nAlgorithmMask)
{
    const std::lock_guard lock(m_algorithmMutex);
    if (!NamesWaybill(nAlgorithmMask))
    {
        m_pWaybill = nullptr;
    }
    else if (!m_pWaybill)
    {
        if (const uint32_t nRet = InitWaybillModule(__func__))
            return nRet;
        m_pWaybill->SetRotateFlag(m_bRotateWaybill);
    }
    m_bAlgorithmEnabled = NamesWaybill(nAlgorithmMask);
    return ZQ_LYNSOR_OK;
}

uint32_t Manager::GetAlgorithmResult(unsigned char* pImage, FrameInfo* pstFrame, uint32_t nAlgorithmMask)
{
    if (ResultAreas::PointsToNone(*pstFrame))
    {
        ZQ_LOG_ERROR(m_strDevID, "Param Error: the record is that of a poll that brought no frame");
        return ZQ_LYNSOR_E_PARAMETER;
    }
    if (!NamesWaybill(nAlgorithmMask))
        return ZQ_LYNSOR_OK;

    const std::lock_guard lock(m_algorithmMutex);
    if (const uint32_t nRet = InitWaybillModule(__func__))
        return nRet;

    const bool bHasBoxes = pstFrame->nEventID == ZQ_LYNSOR_RESULT_CODES_WAYBILL;
    const int32_t nProcType = bHasBoxes ? kAlgorithmProcCutDeviceBoxes : kAlgorithmProcLocateFromCode;
    const uint32_t nRet = ProcessWaybill(pImage, *pstFrame, nProcType, m_requestedWaybillImages);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_strDevID, "CodeReaderWaybill Process Error, nRet[0x%x]", nRet);
    return nRet;
}

uint32_t Manager::Algorithm_SetIntValue(const char* pKey, int32_t nValue, uint32_t nAlgorithmMask)
{
    if (!NamesWaybill(nAlgorithmMask))
        return ZQ_LYNSOR_OK;

    const std::lock_guard lock(m_algorithmMutex);
    if (const uint32_t nRet = RequireWaybillModule(__func__))
        return nRet;
    return m_pWaybill->SetAlgorithmIntValue(pKey, nValue);
}

uint32_t Manager::Algorithm_GetIntValue(const char* pKey, int32_t* pnValue, uint32_t nAlgorithmMask)
{
    if (!pnValue)
    {
        ZQ_LOG_ERROR(m_strDevID, "Param Error");
        return ZQ_LYNSOR_E_PARAMETER;
    }
    if (!NamesWaybill(nAlgorithmMask))
        return ZQ_LYNSOR_OK;

    const std::lock_guard lock(m_algorithmMutex);
    if (const uint32_t nRet = RequireWaybillModule(__func__))
        return nRet;
    return m_pWaybill->GetAlgorithmIntValue(pKey, pnValue);
}
