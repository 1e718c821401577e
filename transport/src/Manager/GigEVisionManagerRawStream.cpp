// Raw streaming: its start and its settings.

#include "Manager/GigEVisionManager.h"

#include "Manager/RawStream.h"
#include "NetDriver/NetDriver.h"
#include "common/Log.h"

namespace {

constexpr uint32_t kMinGvspTimeoutMs = 10;
constexpr uint32_t kMaxResendTimeoutMs = 10000;
constexpr uint32_t kGrabStrategyLatestImages = 2;

}  // namespace

uint32_t CGigEVisionManager::StartRawStream()
{
    ConfigureReceiver();
    uint32_t nRet = m_pRawStream->Prepare(
        {m_nWidth, m_nHeight, m_nPixelFormat, m_nCompressMode, m_nChunkCount, m_nImageSize}, m_nImageNodeNum);
    if (nRet == 0)
        ZQ_LOG_INFO(m_deviceTag, "Set ImageNodeNum [%d]  GrabStrategy [%d] success!", m_nImageNodeNum, m_nGrabStrategy);
    if (nRet == 0 && m_bHostRecvStream)
        nRet = m_pRawStream->Start();

    // The channel opens last: then no packet comes before its receiver, and a failure leaves the device silent.
    if (nRet == 0 && m_nPrivilegeMode != ZQ_GIGE_ACCESS_MONITOR)
        nRet = SetStreamDestination(m_nStreamDestIp, m_nStreamDestPort);

    if (nRet != 0)
    {
        ZQ_LOG_ERROR(m_deviceTag, "Start raw stream failed! Ret[0x%x]", nRet);
        StopRawStream();
    }
    else if (m_bHostRecvStream)
    {
        ZQ_LOG_WARNING(m_deviceTag, "gvsp socket mode start.");
    }
    return nRet;
}

void CGigEVisionManager::StopRawStream()
{
    const CHandleGate::Awaiting awaiting(m_gate, kStreamCallback);
    m_pRawStream->Stop();
}

void CGigEVisionManager::ConfigureReceiver()
{
    // The quota gives a badly damaged frame up, instead of flooding the device with requests.
    const uint32_t nDatagramSize = m_nPacketSize - gvsp::kIpUdpHeaderSize;
    const uint64_t nQuota = uint64_t{m_nImageSize / nDatagramSize} * m_nMaxResendPercent / 100;
    m_pGvsp->SetResendParam(m_bResendEnable, static_cast<uint32_t>(std::clamp<uint64_t>(nQuota, 1, UINT32_MAX)),
                            m_nResendTimeout);
    m_pGvsp->SetLostPacketCallback(m_bResendEnable ? LostPacketCallback : nullptr, this);
    m_pGvsp->SetResendMaxRetryTimes(m_nResendMaxRetryTimes);
    m_pGvsp->SetResendTimeInterval(m_nResendTimeInterval);

    m_pGvsp->SetNetModule(m_pGvspNet.get());
    m_pGvsp->SetJpgMaxLen(m_nWidth * m_nHeight);
    m_pGvsp->SetGvspTimeout(m_nGvspTimeout);
    m_pGvsp->SetPacketSize(nDatagramSize);
    m_pGvsp->SetPayloadSize(m_nPayloadSize);
    m_pGvsp->SetCompressMode(m_nCompressMode);
}

/// Runs on the receiver's threads. What it reads does not change while they run.
void CGigEVisionManager::LostPacketCallback(const GVSP_RESEND_REQUEST* pRequest, void* pUser)
{
    const auto& manager = *static_cast<const CGigEVisionManager*>(pUser);
    if (!manager.m_pResendGvcp)
        return;

    const auto [nBlockId, nFirst, nLast, nChannel] = *pRequest;
    if (manager.m_bGvspExtendIdEnable)
        manager.m_pResendGvcp->GVCP_PacketResendEx(nChannel, nBlockId, nFirst, nLast);
    else
        manager.m_pResendGvcp->GVCP_PacketResend(nChannel, static_cast<uint16_t>(nBlockId), nFirst, nLast);
    ZQ_LOG_WARNING(manager.m_deviceTag,
                   "[Callback]Packet Resend, CompressMode[%d], BlockID[%dld], StartPacketID[%d], EndPacketID[%d]",
                   manager.m_nCompressMode, static_cast<int>(nBlockId), nFirst, nLast);
}

uint32_t CGigEVisionManager::SetResendEnable(uint32_t bEnable, uint32_t nMaxResendPercent, uint32_t nTimeoutMs)
{
    if (m_bStartAcquisition)
        return ZQ_LYNSOR_E_CALLORDER;
    if ((m_nGvcpCapability & kCapabilityPacketResend) == 0)
        return ZQ_LYNSOR_E_SUPPORT;
    if (nTimeoutMs > kMaxResendTimeoutMs)
        return ZQ_LYNSOR_E_PARAMETER;
    m_bResendEnable = bEnable != 0;
    m_nMaxResendPercent = nMaxResendPercent;
    m_nResendTimeout = nTimeoutMs;
    return 0;
}

uint32_t CGigEVisionManager::SetResendMaxRetryTimes(uint32_t nRetries)
{
    if (!m_bResendEnable)
        return ZQ_LYNSOR_E_CALLORDER;
    m_nResendMaxRetryTimes = nRetries;
    return 0;
}

uint32_t CGigEVisionManager::GetResendMaxRetryTimes(uint32_t* pnRetries) const
{
    return m_bResendEnable ? Tell(m_nResendMaxRetryTimes, pnRetries) : ZQ_LYNSOR_E_CALLORDER;
}

uint32_t CGigEVisionManager::SetResendTimeInterval(uint32_t nIntervalMs)
{
    if (!m_bResendEnable)
        return ZQ_LYNSOR_E_CALLORDER;
    m_nResendTimeInterval = nIntervalMs;
    return 0;
}

uint32_t CGigEVisionManager::GetResendTimeInterval(uint32_t* pnIntervalMs) const
{
    return m_bResendEnable ? Tell(m_nResendTimeInterval, pnIntervalMs) : ZQ_LYNSOR_E_CALLORDER;
}

uint32_t CGigEVisionManager::SetGvspTimeout(uint32_t nTimeoutMs)
{
    if (nTimeoutMs < kMinGvspTimeoutMs)
        return ZQ_LYNSOR_E_PARAMETER;
    m_nGvspTimeout = nTimeoutMs;
    return 0;
}

uint32_t CGigEVisionManager::GetValidImageNum(uint32_t* pnCount) const
{
    return Tell(std::min(m_pGvsp->GetValidImageNum(), m_pGvsp->GetFreeLockNodeNum()), pnCount);
}

uint32_t CGigEVisionManager::SetThrowAbnormalImage(uint32_t bThrow)
{
    if (bThrow > 1)
        return ZQ_LYNSOR_E_PARAMETER;
    m_pRawStream->SetThrowAbnormalImage(bThrow == 1);
    return 0;
}

/// The receiver has one queue, of m_nImageNodeNum frames, whatever the strategy.
uint32_t CGigEVisionManager::SetOutputQueueSize(uint32_t nSize) const
{
    if (m_nGrabStrategy != kGrabStrategyLatestImages)
        return ZQ_LYNSOR_E_CALLORDER;
    if (nSize == 0 || nSize > m_nImageNodeNum)
        return ZQ_LYNSOR_E_PARAMETER;
    ZQ_LOG_INFO(m_deviceTag, "Set The Size of Output Queue Failed, Ret[%x]", ZQ_LYNSOR_E_SUPPORT);
    return ZQ_LYNSOR_E_SUPPORT;
}

/// The stream comes through sockets even when the driver is there and is asked for.
uint32_t CGigEVisionManager::GiGEVision_SetNetTransMode(uint32_t nMode) const
{
    if (!m_bConnected || m_bStartAcquisition)
        return ZQ_LYNSOR_E_CALLORDER;
    if (nMode == ZQ_GIGE_TRANS_MODE_DRIVER && NetDrv_IsDriverInstalled() != 0)
        return ZQ_LYNSOR_E_PARAMETER;
    ZQ_LOG_INFO(m_deviceTag, "GiGEVision Set NetTransMode, bUseNetDriver[%d]!", 0);
    return 0;
}

uint32_t CGigEVisionManager::GetNetTransMode(uint32_t* pnMode) const
{
    return pnMode && !m_bConnected ? ZQ_LYNSOR_E_CALLORDER : Tell(ZQ_GIGE_TRANS_MODE_SOCKET, pnMode);
}

uint32_t CGigEVisionManager::RegisterInterEventCallBack(const ZQ_GIGE_INTER_EVENT_REGISTRATION* pRecords,
                                                        uint32_t nCount)
{
    if (!pRecords)
        return ZQ_LYNSOR_E_PARAMETER;
    if (m_bStartAcquisition)
        return ZQ_LYNSOR_E_CALLORDER;
    for (const ZQ_GIGE_INTER_EVENT_REGISTRATION& record : std::span(pRecords, nCount))
    {
        if (record.nType == GVSP_INTER_EVENT::kBufferTooSmall)
            m_pRawStream->SetBufferTooSmallCallBack(record.pfnCallBack, record.pUser);
    }
    return 0;
}
