// Asking for lost packets: at once when a gap shows, and again from the resend thread.

#include "GvspModule/GigEVisionGVSP.h"

#include "common/Clock.h"
#include "common/Log.h"

namespace {

constexpr int kResendPeriodMs = 10;

/// A request made later than this before a frame is given up would not be answered in time.
constexpr double kAnswerTimeMs = 10;

}  // namespace

void CGigEVisionGVSP::AddToLostPacketList(GVSP_BUFFER_NODE& node, uint32_t nStartId, uint32_t nRequestEndId,
                                          uint32_t nEndId)
{
    // Beyond its quota a block gives a gap up, and takes none of its packets. Without resend nothing is asked for, so
    // there is no quota, and a packet that was merely overtaken still finds its place.
    const bool bQuotaLeft = !m_bResendEnable || node.block.nRequestedInBlock < m_nMaxResendPacketNum;
    const uint32_t nRetryTimes = bQuotaLeft ? 0 : GVSP_LOST_RANGE::kNeverAsk;
    const GVSP_LOST_RANGE range{nStartId, nRequestEndId, nEndId, nRetryTimes, static_cast<uint64_t>(m_fNow)};
    if (!node.lostList.Add(range))
    {
        ZQ_LOG_ERROR(m_chDevID, "[GetNodeFromFreeList]: GetNodeFromFreeList failed");
        node.block.bAbnormal = true;  // With a gap unrecorded, the frame would pass for whole.
        return;
    }
    node.block.nRequestedInBlock += range.Count();
    if (bQuotaLeft)
        RequestResend(node, range);
}

/// True when the late packet fills a gap.
bool CGigEVisionGVSP::RemoveFromLostPacketList(GVSP_BUFFER_NODE& node, uint32_t nPacketId)
{
    const bool bTrailer = m_stPacket.nFormat == gvsp::kFormatTrailer;
    if (bTrailer && node.block.trailer)
        return false;
    return node.lostList.Remove(nPacketId, bTrailer);
}

void CGigEVisionGVSP::RequestResend(GVSP_BUFFER_NODE& node, const GVSP_LOST_RANGE& range)
{
    if (!m_bResendEnable || !m_pfnLostCallback)
        return;
    const GVSP_RESEND_REQUEST request{node.block.nBlockId, range.nStartId, range.nRequestEndId, 0};
    m_pfnLostCallback(&request, m_pLostCallbackUser);
    // Answers can come after their frame has gone, and the receiver must still know them for what they are.
    m_askedBlocks.Remember(node.block.nBlockId, static_cast<double>(range.nRequestTime));
    node.block.nRequestResendPacketCount += range.Count();
}

void CGigEVisionGVSP::ResendLostPackets(double fNow)
{
    const std::lock_guard lock(m_hNodeMutex);
    for (GVSP_BUFFER_NODE* pNode : std::span(m_frameChain).subspan(m_nReadableNum))
    {
        if (fNow + kAnswerTimeMs <= pNode->block.fCommitTime + m_nResendTimeout)
            RepeatRequests(*pNode, fNow);
    }
    if (m_pWritingNode)
        RepeatRequests(*m_pWritingNode, fNow);
}

void CGigEVisionGVSP::RepeatRequests(GVSP_BUFFER_NODE& node, double fNow)
{
    const auto nNow = static_cast<uint64_t>(fNow);
    for (GVSP_LOST_RANGE& range : node.lostList.Ranges())
    {
        // No limit is above kNeverAsk, so such ranges are left out too.
        if (range.nRetryTimes >= m_nResendMaxRetryTimes || nNow < range.nRequestTime + m_nResendTimeInterval)
            continue;
        ++range.nRetryTimes;
        range.nRequestTime = nNow;
        RequestResend(node, range);
    }
}

void CGigEVisionGVSP::GVSPResendThread()
{
    ZQ_LOG_INFO(m_chDevID, "GVSPResendThread Start, ThreadId[%d]", static_cast<int>(pthread_self()));
    GVSPResendThreadProc();
    ZQ_LOG_INFO(m_chDevID, "GVSPResendThread End, ThreadId[%d]", static_cast<int>(pthread_self()));
}

void CGigEVisionGVSP::GVSPResendThreadProc()
{
    if (!m_pfnLostCallback)
    {
        ZQ_LOG_ERROR(m_chDevID, "LostCallback is not registered.");
        return;
    }
    while (m_bRunning)
    {
        ResendLostPackets(GetMonotonicMillis());
        m_hResendEvent.Wait(kResendPeriodMs);
    }
}
