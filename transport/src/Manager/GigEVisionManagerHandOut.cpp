#include "Manager/GigEVisionManager.h"

#include "GvmpModule/GigEVisionGVMP.h"
#include "Manager/RawStream.h"
#include "common/Log.h"

namespace {

constexpr uint32_t kMaxGrabStrategy = 3;

}  // namespace

uint32_t CGigEVisionManager::GetImageBuffer(uint8_t** ppBuffer, ZQ_GIGE_FRAME_OUT_INFO* pstInfo, uint32_t nChannel,
                                            uint32_t nTimeoutMs)
{
    if (!ppBuffer || !pstInfo)
        return ZQ_LYNSOR_E_PARAMETER;
    if (m_bRawRunMode)
        return m_pRawStream->GetImageBuffer(*ppBuffer, *pstInfo, nTimeoutMs);

    CGigEVisionGVMP* pChannel = nullptr;
    const uint32_t nRet = FindResultChannel(nChannel, pChannel);
    return nRet != 0 ? nRet : pChannel->GetImageBuffer(ppBuffer, pstInfo, nTimeoutMs);
}

uint32_t CGigEVisionManager::FreeImageBuffer(uint8_t* pBuffer, uint32_t nChannel)
{
    if (!pBuffer)
        return ZQ_LYNSOR_E_PARAMETER;
    if (m_bRawRunMode)
        return m_pRawStream->FreeImageBuffer(pBuffer);

    CGigEVisionGVMP* pChannel = nullptr;
    const uint32_t nRet = FindResultChannel(nChannel, pChannel);
    return nRet != 0 ? nRet : pChannel->FreeImageBuffer(pBuffer);
}

uint32_t CGigEVisionManager::GetOneFrameTimeout(uint8_t* pBuffer, uint32_t nBufferSize, ZQ_GIGE_FRAME_OUT_INFO* pstInfo,
                                                uint32_t nChannel, uint32_t nTimeoutMs)
{
    if (!pBuffer || !pstInfo)
        return ZQ_LYNSOR_E_PARAMETER;
    if (m_bRawRunMode)
        return m_pRawStream->GetOneFrameTimeout({pBuffer, nBufferSize}, *pstInfo, nTimeoutMs);

    if (nChannel < m_nAllChannelCount && !ResultChannel(nChannel))
    {
        ZQ_LOG_ERROR(m_deviceTag, "user has registered image out put MSC callback");
        return ZQ_LYNSOR_E_CALLORDER;
    }
    CGigEVisionGVMP* pChannel = nullptr;
    const uint32_t nRet = FindResultChannel(nChannel, pChannel);
    return nRet != 0 ? nRet : pChannel->GetOneFrameTimeout(pBuffer, nBufferSize, pstInfo);
}

uint32_t CGigEVisionManager::ClearImageBuffer()
{
    if (!m_bStartAcquisition)
        return ZQ_LYNSOR_E_CALLORDER;
    if (m_bRawRunMode)
        m_pRawStream->ClearImageBuffer();
    else
        ForEachResultChannel(&CGigEVisionGVMP::ClearImageBuffer);
    return 0;
}

uint32_t CGigEVisionManager::SetImageNodeNum(uint32_t nCount)
{
    if (m_bStartAcquisition)
    {
        ZQ_LOG_ERROR(m_deviceTag, "GiGEVision Set ImageNodeNum failed [%#x]!", ZQ_LYNSOR_E_CALLORDER);
        return ZQ_LYNSOR_E_CALLORDER;
    }
    if (nCount == 0)
        return ZQ_LYNSOR_E_PARAMETER;
    if (std::exchange(m_nImageNodeNum, nCount) != nCount)
        ZQ_LOG_INFO(m_deviceTag, "GiGEVision Set ImageNodeNum [%d] success!", nCount);
    return 0;
}

uint32_t CGigEVisionManager::SetGrabStrategy(uint32_t nStrategy)
{
    if (m_bStartAcquisition)
        return ZQ_LYNSOR_E_CALLORDER;
    if (nStrategy > kMaxGrabStrategy)
        return ZQ_LYNSOR_E_PARAMETER;
    m_nGrabStrategy = nStrategy;
    ZQ_LOG_INFO(m_deviceTag, "Set Grab Strategy, Value[%d]", nStrategy);
    return 0;
}

uint32_t CGigEVisionManager::GetGrabStrategy(uint32_t* pnStrategy) const
{
    if (pnStrategy)
        ZQ_LOG_INFO(m_deviceTag, "Get Grab Strategy, Value[%d]", m_nGrabStrategy);
    return Tell(m_nGrabStrategy, pnStrategy);
}
