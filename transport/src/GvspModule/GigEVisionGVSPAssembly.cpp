// From datagrams to blocks. Each parser checks its packet before any bookkeeping, so a packet that is refused simply
// counts as lost.

#include "GvspModule/GigEVisionGVSP.h"

#include "common/Clock.h"
#include "common/Log.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kBlockIdPeriod = 0xFFFF;  // 16-bit ids skip 0.
constexpr uint64_t kHalfBlockIdPeriod = 0x7FFF;

/// Blocks do not overtake each other on a link, but a device that sends from more than one queue can let a block or
/// two slip behind the next.
constexpr uint64_t kSlippedBlocks = 2;

}  // namespace

uint32_t CGigEVisionGVSP::ParseGvspPacket(std::span<const uint8_t> datagram, double fNow)
{
    m_fNow = fNow;
    m_stStatistics.nReceivedBytes += datagram.size();
    if (const uint32_t nRet = gvsp::ParseHeader(datagram, m_stPacket))
        return nRet;
    if (m_nPacketSize <= m_stPacket.nSize)
        return ZQ_LYNSOR_E_CALLORDER;

    if (m_stPacket.bExtendedId)
        m_nBlockIdHigh = m_stPacket.nBlockId >> 32;
    m_stPacket.nBlockId |= m_nBlockIdHigh << 32;
    if (m_stPacket.nBlockId == 0)
        return 0;

    const uint32_t nRet = DispatchPacket(datagram.subspan(m_stPacket.nSize));
    if (m_stPacket.nStatus == gvsp::kStatusDataOverrun)
    {
        if (GVSP_BUFFER_NODE* pNode = FindUnfinishedNode(m_stPacket.nBlockId))
        {
            ReleaseNode(*pNode);
            ++m_stStatistics.nNetLostFrame;
        }
    }
    ProcessCommitedNode();
    return nRet;
}

void CGigEVisionGVSP::ProcessTimeouts(double fNow)
{
    m_fNow = fNow;
    if (fNow > m_fLastPacketTime + m_nGvspTimeout)
    {
        CloseUnfinishedBlock();
        m_bIdle = true;
    }
    ProcessCommitedNode();
}

uint32_t CGigEVisionGVSP::DispatchPacket(std::span<const uint8_t> body)
{
    uint32_t nRet = 0;
    switch (m_stPacket.nFormat)
    {
    case gvsp::kFormatLeader:
        if ((nRet = STD_ParseLeaderPacket(body)))
            ZQ_LOG_ERROR(m_chDevID, "[ParseGvspPacket]: STD_ParseLeaderPacket error, nRet[%#x]", nRet);
        return nRet;
    case gvsp::kFormatTrailer:
        if ((nRet = STD_ParseTrailerPacket(body)))
            ZQ_LOG_ERROR(m_chDevID, "[ParseGvspPacket]: STD_ParseTrailerPacket error, nRet[%#x]", nRet);
        return nRet;
    case gvsp::kFormatPayload:
    case gvsp::kFormatPayloadH264:
    case gvsp::kFormatPayloadMultiZone:
        if (m_stPacket.nStatus != gvsp::kStatusPacketRemoved && (nRet = STD_ParsePayloadPacket(body)))
            ZQ_LOG_ERROR(m_chDevID, "[ParseGvspPacket]: STD_ParsePayloadPacket error, nRet[%#x]", nRet);
        return nRet;
    case gvsp::kFormatAllIn:
        return ZQ_LYNSOR_E_SUPPORT;
    default:
        return ZQ_LYNSOR_E_PARAMETER;
    }
}

uint32_t CGigEVisionGVSP::STD_ParseLeaderPacket(std::span<const uint8_t> body)
{
    if (m_stPacket.nPacketId != 0)
        return ZQ_LYNSOR_E_PARAMETER;
    gvsp::Leader leader;
    if (const uint32_t nRet = gvsp::ParseLeader(body, leader))
    {
        if (nRet == ZQ_LYNSOR_E_PARAMETER)
            ZQ_LOG_ERROR(m_chDevID, "[STD_ParseLeaderPacket]parse leader error,Unsurppoted payload type[%#x]",
                         leader.nPayloadType);
        return nRet;
    }
    if (m_stInterEventSwitch.bLeader)
        PushInterEvent({GVSP_INTER_EVENT::kLeader, m_stPacket.nFormat, m_stPacket.nBlockId});

    GVSP_BUFFER_NODE* pNode = SelectPacketNode();
    if (!pNode || !ProcessSameBlockPacket(*pNode))
        return 0;

    GVSP_BLOCK_STATE& block = pNode->block;
    if (leader.nPayloadType == gvsp::kPayloadImage)
        m_nPayloadSize = std::max(m_nPayloadSize, leader.nDataSize);
    else if (gvsp::IsCompressedPayload(leader.nPayloadType) && leader.nDataSize == 0)
        leader.nDataSize = m_nPayloadSize;
    if (leader.nDataSize != 0 && !block.trailer)
        block.nExpectedPacketNum = (leader.nDataSize - 1) / block.nPayloadPerPacket + 3;
    if (block.nNextPacketId > 1 && block.nBlockId == m_nCurBlockId)
        m_stLastBlock.nBlockDataSize = leader.nDataSize;

    GVSP_FRAME_INFO& info = pNode->FrameInfo();
    info.nDevTimeStampHigh = leader.nTimeStampHigh;
    info.nDevTimeStampLow = leader.nTimeStampLow;
    info.nHostTimeStamp = GetTimeMillis64();
    info.nPixelFormat = leader.nPixelFormat;
    info.nDataLen = leader.nDataSize;
    info.nWidth = leader.nWidth;
    info.nHeight = leader.nHeight;
    info.nPayloadType = leader.nPayloadType;
    if (leader.nDataSize > pNode->BufferSize())
        ReportBufferTooSmall(*pNode, leader.nDataSize);

    // The trailer has the last word on the size, even when it came first.
    const uint32_t nRet = block.trailer ? ApplyTrailer(*pNode) : 0;
    RememberDescription(*pNode);
    return nRet;
}

uint32_t CGigEVisionGVSP::STD_ParsePayloadPacket(std::span<const uint8_t> data)
{
    const uint32_t nPacketId = m_stPacket.nPacketId;
    if (nPacketId == 0)
        return ZQ_LYNSOR_E_PARAMETER;
    GVSP_BUFFER_NODE* pNode = SelectPacketNode();
    if (!pNode)
        return 0;

    // Only a block's last payload may be of another size: any other would leave a hole or overwrite its neighbour.
    GVSP_BLOCK_STATE& block = pNode->block;
    if (data.size() != block.nPayloadPerPacket && nPacketId < block.nLastPayloadId)
        return ZQ_LYNSOR_E_BAD_PACKET;
    if (!ProcessSameBlockPacket(*pNode))
        return 0;

    const uint64_t nPos = uint64_t{nPacketId - 1} * block.nPayloadPerPacket;
    const uint64_t nEnd = nPos + data.size();
    if (nEnd > pNode->BufferSize())
        return RefuseOversizedPayload(*pNode, nPos, data.size());

    std::memcpy(pNode->pStorage->buffer.Data() + nPos, data.data(), data.size());
    if (nPacketId > block.nLastPayloadId)
    {
        // If the payload taken for the last one so far had another size, it was damaged.
        if (block.nDataLen != uint64_t{block.nLastPayloadId} * block.nPayloadPerPacket)
            AddToLostPacketList(*pNode, block.nLastPayloadId, block.nLastPayloadId, block.nLastPayloadId);
        block.nLastPayloadId = nPacketId;
        block.nDataLen = static_cast<uint32_t>(nEnd);
    }
    return 0;
}

uint32_t CGigEVisionGVSP::RefuseOversizedPayload(GVSP_BUFFER_NODE& node, uint64_t nPos, size_t nLength)
{
    node.block.bAbnormal = true;
    if (&node != m_pWritingNode)
        ZQ_LOG_ERROR(m_chDevID, "[RsdOpt]: nPos + nDataLen[%d]\n", static_cast<int>(nPos + nLength));
    else if (gvsp::IsChunkPayload(node.FrameInfo().nPayloadType))
        return ZQ_LYNSOR_E_BUFOVER;  // To be expected: only the trailer tells the size of chunk data.
    else
        ZQ_LOG_ERROR(m_chDevID, "[RsdOpt] nPos[%d], nDataLen [%d], *m_pWritingBufSize[%d]", static_cast<int>(nPos),
                     static_cast<int>(nLength), node.BufferSize());
    return ZQ_LYNSOR_E_UNKNOWN;
}

uint32_t CGigEVisionGVSP::STD_ParseTrailerPacket(std::span<const uint8_t> body)
{
    gvsp::Trailer trailer;
    if (const uint32_t nRet = gvsp::ParseTrailer(body, trailer))
    {
        if (nRet == ZQ_LYNSOR_E_PARAMETER)
            ZQ_LOG_ERROR(m_chDevID, "[RsdOpt]: parse trailer error, Unsurppot payload type[%#x]", trailer.nPayloadType);
        return nRet;
    }
    GVSP_BUFFER_NODE* pNode = SelectPacketNode();
    if (!pNode)
        return 0;
    if (m_stPacket.nPacketId <= pNode->block.nLastPayloadId)
        return ZQ_LYNSOR_E_BAD_PACKET;
    if (!ProcessSameBlockPacket(*pNode))
        return 0;

    m_nPayloadSize = std::max(m_nPayloadSize, trailer.nDataSize);
    pNode->block.trailer = trailer;
    pNode->block.nExpectedPacketNum = m_stPacket.nPacketId + 1;
    const uint32_t nRet = ApplyTrailer(*pNode);
    RememberDescription(*pNode);
    return nRet;
}

/// Closes the block, unless it must first learn its width from the leader or has outgrown its buffer.
uint32_t CGigEVisionGVSP::ApplyTrailer(GVSP_BUFFER_NODE& node)
{
    const gvsp::Trailer& trailer = *node.block.trailer;
    GVSP_FRAME_INFO& info = node.FrameInfo();
    info.nPayloadType = trailer.nPayloadType;
    if (trailer.nPayloadType == gvsp::kPayloadImage)
    {
        info.nHeight = trailer.nHeight;
        if (info.nWidth == 0)
            return ZQ_LYNSOR_E_CALLORDER;
        info.nDataLen = gvsp::ImageSize(info.nWidth, info.nHeight, info.nPixelFormat);
    }
    else if (gvsp::IsChunkPayload(trailer.nPayloadType))
    {
        info.nDataLen = trailer.nDataSize;
        if (trailer.nDataSize < node.block.nDataLen)
            ZQ_LOG_TRACE(m_chDevID, "[STD_ParseTrailerPacket] payload type[%#x],payloadLen:[%d],Trailer Len:[%d]",
                         trailer.nPayloadType, trailer.nDataSize, trailer.nDataSize);
        if (trailer.nDataSize > node.BufferSize())
        {
            ReportBufferTooSmall(node, trailer.nDataSize);
            return ZQ_LYNSOR_E_RESOURCE;
        }
    }
    if (&node == m_pWritingNode)
        OutputOneBlock();
    return 0;
}

void CGigEVisionGVSP::RememberDescription(GVSP_BUFFER_NODE& node)
{
    if (node.block.nBlockId != m_nCurBlockId)
        return;
    const GVSP_FRAME_INFO& info = node.FrameInfo();
    m_stLastBlock.nWidth = info.nWidth;
    m_stLastBlock.nHeight = info.nHeight;
    m_stLastBlock.nPixelFormat = info.nPixelFormat;
    m_stLastBlock.nPayloadType = info.nPayloadType;
    m_stLastBlock.nExpectedPacketNum = node.block.nExpectedPacketNum;
}

/// The node of the packet's block, which is begun here when it is a newer one. Null when the block is over or dropped.
GVSP_BUFFER_NODE* CGigEVisionGVSP::SelectPacketNode()
{
    if (const uint64_t nJump = BlockIdJump())
        ProcessAfterBlock(nJump);
    m_fLastPacketTime = m_fNow;
    if (m_stPacket.nBlockId == m_nCurBlockId)
        m_bIdle = false;
    GVSP_BUFFER_NODE* pNode = FindUnfinishedNode(m_stPacket.nBlockId);
    if (!pNode && m_stPacket.nBlockId != m_nCurBlockId)
        CountDroppedBlock();
    return pNode;
}

/// How many blocks the packet lies ahead of the current one; 0 for the current block and older ones.
///
/// Devices number their blocks from 1, and 16-bit ids go on from 65535 to 1. A device also begins again at 1 when
/// it is reset or re-armed, with or without a pause, while answers to resend requests can still come for the blocks
/// before. The rules, in the order in which they apply:
/// - A block that waits for packets takes its late ones, whatever ids came since.
/// - Without a pause, the leader of block 1 begins a new run at once, unless it answers a request: it is marked as
///   resent, or block 1 was asked for within the resend time-out.
/// - An answer to such a recent request is never a newer block, although after a new run the old run's answers have
///   higher ids than the current block.
/// - Otherwise ids count around the 16-bit period: up to half of it ahead is a newer block, the blocks between are
///   lost; more than half of it behind, and less than all of it, is a newer block across the wrap.
/// - Any other packet behind the current block is late, and dropped, while it lies within the late window or answers
///   a request, however late. Further behind, it begins a new run at once, whatever packet it is: a re-armed device
///   does not always begin at 1, and its first leader can be lost. That block is assembled from what comes, and what
///   it misses is asked for where resend is on.
/// - After a pause of the receive time-out, any id that answers no request is a newer block, since the device may have
///   restarted anywhere. An answer can come that late, and even when its frame has gone.
uint64_t CGigEVisionGVSP::BlockIdJump() const
{
    const uint64_t nId = m_stPacket.nBlockId;
    if (nId == m_nCurBlockId)
        return 0;
    if (m_nCurBlockId == 0)
        return 1;
    if (FindUnfinishedNode(nId))
        return 0;
    if (BeginsNewRun())
        return 1;

    const bool bRestart = m_bIdle && !AnswersRequest();
    if (nId > m_nCurBlockId)
    {
        const uint64_t nAhead = nId - m_nCurBlockId;
        if (bRestart)
            return nAhead;
        if (AnswersRecentRequest())
            return 0;
        if (nAhead <= kHalfBlockIdPeriod)
            return nAhead;
        return nAhead > kBlockIdPeriod ? nAhead - kBlockIdPeriod : 0;
    }
    const uint64_t nBehind = m_nCurBlockId - nId;
    const bool bNewRun = bRestart || (nBehind > LateWindow() && !AnswersAnyRequest());
    if (nBehind >= kBlockIdPeriod)
        return bNewRun ? 1 : 0;
    if (bRestart || nBehind > kHalfBlockIdPeriod)
        return kBlockIdPeriod - nBehind;
    return bNewRun ? 1 : 0;
}

/// How far behind the current block a packet may still be one of the stream's late ones.
///
/// Packets of a block that waits for them, and answers, are known by their block ids. Any other late packet belongs to
/// a block closed while its packets can still be on their way, or to one between those that never came. They can be on
/// their way for as long as a closed block waits for them, or for the receive time-out if that is longer: the silence
/// rule already takes a stream's packets to lag no more than that. The window reaches back to the oldest of the blocks
/// closed within that time, and kSlippedBlocks further.
uint64_t CGigEVisionGVSP::LateWindow() const
{
    const double fOnTheirWay = std::max(m_nGvspTimeout, m_nResendTimeout);
    return m_nCurBlockId - m_closedBlocks.Lowest(m_nCurBlockId, m_fNow - fOnTheirWay) + kSlippedBlocks;
}

bool CGigEVisionGVSP::BeginsNewRun() const
{
    const bool bLeaderOfBlockOne = m_stPacket.nBlockId == 1 && m_stPacket.nFormat == gvsp::kFormatLeader;
    return bLeaderOfBlockOne && !m_bIdle && !AnswersRecentRequest();
}

/// After a pause, a leader of block 1 is the start of a stream all the same.
bool CGigEVisionGVSP::AnswersRequest() const
{
    const bool bFirstOfAStream = m_stPacket.nBlockId == 1 && m_stPacket.nPacketId == 0;
    return m_stPacket.nStatus == gvsp::kStatusResent || (!bFirstOfAStream && AnswersAnyRequest());
}

/// Not every device marks its answers, and they can come after their frame has gone.
bool CGigEVisionGVSP::AnswersAnyRequest() const
{
    return m_stPacket.nStatus == gvsp::kStatusResent || m_askedBlocks.Contains(m_stPacket.nBlockId);
}

/// Recently means within the time that a frame waits for its answers.
bool CGigEVisionGVSP::AnswersRecentRequest() const
{
    return m_stPacket.nStatus == gvsp::kStatusResent ||
           m_askedBlocks.Contains(m_stPacket.nBlockId, m_fNow - m_nResendTimeout);
}

/// A block whose leader comes when the stream is past it is lost as a whole. An answer to a request is not a block.
void CGigEVisionGVSP::CountDroppedBlock()
{
    if (m_stPacket.nFormat == gvsp::kFormatLeader && !AnswersAnyRequest())
        ++m_stStatistics.nNetLostFrame;
}

void CGigEVisionGVSP::ProcessAfterBlock(uint64_t nJump)
{
    m_stStatistics.nNetLostFrame += nJump - 1;
    CloseUnfinishedBlock();

    m_nCurBlockId = m_stPacket.nBlockId;
    m_pWritingNode = GetWritingNode(m_nCurBlockId);
    if (!m_pWritingNode)
        return;

    GVSP_BLOCK_STATE& block = m_pWritingNode->block;
    block.nBlockId = m_nCurBlockId;
    block.nPayloadPerPacket = m_nPacketSize - m_stPacket.nSize;
    block.nExpectedPacketNum = m_stLastBlock.nExpectedPacketNum;

    GVSP_FRAME_INFO& info = m_pWritingNode->FrameInfo();
    info = {};
    info.nBlockId = m_nCurBlockId;
    info.nWidth = m_stLastBlock.nWidth;
    info.nHeight = m_stLastBlock.nHeight;
    info.nPixelFormat = m_stLastBlock.nPixelFormat;
    info.nPayloadType = m_stLastBlock.nPayloadType;
    info.nDataLen = m_stLastBlock.nBlockDataSize;
}

/// Enters the packet in its block's books. False for a packet that is not wanted; any other must then be placed.
bool CGigEVisionGVSP::ProcessSameBlockPacket(GVSP_BUFFER_NODE& node)
{
    const uint32_t nPacketId = m_stPacket.nPacketId;
    GVSP_BLOCK_STATE& block = node.block;
    if (&node == m_pWritingNode && !block.trailer && nPacketId >= block.nNextPacketId)
    {
        if (nPacketId > block.nNextPacketId)
            AddToLostPacketList(node, block.nNextPacketId, nPacketId - 1, nPacketId - 1);
        block.nNextPacketId = nPacketId + 1;
        return true;
    }
    return RemoveFromLostPacketList(node, nPacketId);
}

void CGigEVisionGVSP::CloseUnfinishedBlock()
{
    if (!m_pWritingNode)
        return;
    const GVSP_BLOCK_STATE& block = m_pWritingNode->block;
    if (!block.trailer)
    {
        const uint32_t nTrailerId = std::max(block.nExpectedPacketNum, block.nNextPacketId + 1) - 1;
        AddToLostPacketList(*m_pWritingNode, block.nNextPacketId, GVSP_LOST_RANGE::kToEndOfBlock, nTrailerId);
    }
    OutputOneBlock();
}
