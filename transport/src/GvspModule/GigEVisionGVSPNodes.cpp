// The life of a node: taken for a block, chained, committed, and lent or copied out.

#include "GvspModule/GigEVisionGVSP.h"

#include "common/Log.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

namespace {

/// What a frame did not receive still holds an earlier frame, and with it another parcel's codes.
void ZeroMissingBytes(GVSP_BUFFER_NODE& node, uint32_t nLength)
{
    // Clips a range to the frame's length and ignores it when nothing is left, so a lost range
    // that reaches to the trailer or past the announced size writes nothing beyond nLength.
    const auto zero = [&](uint64_t nBegin, uint64_t nEnd) {
        nEnd = std::min<uint64_t>(nEnd, nLength);
        if (nBegin < nEnd)
            std::memset(node.pStorage->buffer.Data() + nBegin, 0, nEnd - nBegin);
    };

    const uint64_t nPerPacket = node.block.nPayloadPerPacket;
    // Payload ids begin at 1, so with 1000 bytes per packet the lost ids 3 to 4 stand for bytes
    // 2000 to 4000. Id 0 is the leader, which has no bytes here; the max keeps the subtraction
    // from wrapping below zero.
    for (const GVSP_LOST_RANGE& range : node.lostList.Ranges())
        zero((std::max(range.nStartId, 1u) - 1) * nPerPacket, range.nEndId * nPerPacket);
    // nDataLen still ends at the highest payload placed, so this clears the tail that was
    // announced but never came.
    zero(node.block.nDataLen, nLength);
}

/// The last packet of chunk data may be padded, which would hide the last chunk's tag.
uint32_t ReceivedLength(const GVSP_BLOCK_STATE& block)
{
    // With 3000 bytes placed and a trailer that says 2950, the frame is 2950 bytes long.
    if (block.trailer && gvsp::IsChunkPayload(block.trailer->nPayloadType))
        return std::min(block.nDataLen, block.trailer->nDataSize);
    return block.nDataLen;
}

template <typename Predicate>
GVSP_BUFFER_NODE* FindLast(std::vector<GVSP_BUFFER_NODE>& nodes, Predicate predicate)
{
    // The result points into the vector, as do the writing node and the frame chain. The node
    // vectors may therefore change size only after ForgetNodes has dropped those pointers.
    const auto it = std::find_if(nodes.rbegin(), nodes.rend(), predicate);
    return it == nodes.rend() ? nullptr : &*it;
}

// A node has no storage once its own was lent in exchange for none, hence the check.
uint8_t* BufferOf(const GVSP_BUFFER_NODE& node)
{
    return node.pStorage ? node.pStorage->buffer.Data() : nullptr;
}

}  // namespace

// Nodes keep the addresses of the caller's storages and do not own them, so the storages must
// outlive their use here. The packet size must be set first because it divides the buffer size
// below.
uint32_t CGigEVisionGVSP::SetBufferNode(const GVSP_BUFFER_LIST_DESC& desc)
{
    if (desc.mainNodes.empty() || !desc.pSpareNode || m_nPacketSize == 0)
    {
        ZQ_LOG_ERROR(m_chDevID, "parameter failed!");
        return ZQ_LYNSOR_E_PARAMETER;
    }

    const std::lock_guard lock(m_hNodeMutex);
    ForgetNodes();
    const size_t nNodeNum = desc.mainNodes.size();
    try
    {
        m_mainNodes.resize(nNodeNum);
        m_lockNodes.resize(nNodeNum);
        // A main node is in the chain at most once, so with this reserve the push_back in
        // OutputOneBlock does not allocate while blocks are being received.
        m_frameChain.reserve(nNodeNum);
    }
    catch (const std::bad_alloc&)
    {
        return ZQ_LYNSOR_E_RESOURCE;
    }

    // There is one spare for all lock nodes; the others start empty. The first frame lent is
    // exchanged for this spare, and its main node can receive again at once.
    m_lockNodes.front().pStorage = desc.pSpareNode;
    for (size_t i = 0; i < nNodeNum; ++i)
    {
        GVSP_BUFFER_NODE& node = m_mainNodes[i];
        node.pStorage = &desc.mainNodes[i];
        // At worst every other packet is lost.
        if (!node.lostList.Reserve(node.BufferSize() / m_nPacketSize / 2 + 1))
        {
            ZQ_LOG_ERROR(m_chDevID, "InitLostPacketList failed[%#x]", ZQ_LYNSOR_E_RESOURCE);
            return ZQ_LYNSOR_E_RESOURCE;
        }
    }
    ZQ_LOG_INFO(m_chDevID, "Main Buffer List'Length is %d, Lock Buffe List's Length is %d", static_cast<int>(nNodeNum),
                static_cast<int>(nNodeNum));
    return 0;
}

void CGigEVisionGVSP::ForgetNodes()
{
    m_pWritingNode = nullptr;
    m_frameChain.clear();
    m_nReadableNum = 0;
    m_mainNodes.clear();
    m_lockNodes.clear();
}

GVSP_BUFFER_NODE* CGigEVisionGVSP::FindFreeNode()
{
    return FindLast(m_mainNodes, std::mem_fn(&GVSP_BUFFER_NODE::IsFree));
}

/// The node of a block that is being written or waits for packets.
GVSP_BUFFER_NODE* CGigEVisionGVSP::FindUnfinishedNode(uint64_t nBlockId) const
{
    if (m_pWritingNode && m_pWritingNode->block.nBlockId == nBlockId)
        return m_pWritingNode;
    // Walks from the newest block back to the first unreadable one: with 5 in the chain and 2
    // readable, it looks at 4, 3 and 2. Readable frames are left out, so a late packet cannot
    // alter a frame that is already offered to the reader.
    for (size_t i = m_frameChain.size(); i-- > m_nReadableNum;)
    {
        if (m_frameChain[i]->block.nBlockId == nBlockId)
            return m_frameChain[i];
    }
    return nullptr;
}

// Takes a free node, or else sacrifices the oldest readable frame. Frames that still wait for
// packets are not sacrificed. On null the new block is already the current one, so its remaining
// packets find no node and are dropped.
GVSP_BUFFER_NODE* CGigEVisionGVSP::GetWritingNode(uint64_t nBlockId)
{
    GVSP_BUFFER_NODE* pNode = FindFreeNode();
    if (pNode)
    {
        ZQ_LOG_TRACE(m_chDevID, "GetFreeNode Buffer: %p", BufferOf(*pNode));
    }
    else if (m_nReadableNum != 0)
    {
        pNode = m_frameChain.front();
        ++m_stStatistics.nThrowInBufList;
        ZQ_LOG_INFO(m_chDevID, "GetWritingNode ThrowInBufList[%lld], (drop BlockId [%lld])",
                    static_cast<long long>(m_stStatistics.nThrowInBufList),
                    static_cast<long long>(pNode->block.nBlockId));
        ReleaseNode(*pNode);
    }
    else
    {
        ++m_stStatistics.nThrowInBufList;
        ZQ_LOG_TRACE(m_chDevID, "GetFreeNode Failed! No Free Node. DropFrame!");
        ZQ_LOG_WARNING(m_chDevID, "No Free Node. ThrowInBufList[%lld], (drop BlockId [%lld])",
                       static_cast<long long>(m_stStatistics.nThrowInBufList), static_cast<long long>(nBlockId));
        return nullptr;
    }
    pNode->bInUse = true;
    return pNode;
}

// Needs a writing node. The commit time starts the wait for missing packets, and the entry in
// m_closedBlocks lets LateWindow tell this block's stragglers from a new run.
void CGigEVisionGVSP::OutputOneBlock()
{
    ZQ_LOG_TRACE(m_chDevID, "Commit Buffer: %p", BufferOf(*m_pWritingNode));
    m_pWritingNode->block.fCommitTime = m_fNow;
    m_closedBlocks.Remember(m_pWritingNode->block.nBlockId, m_fNow);
    m_frameChain.push_back(m_pWritingNode);
    m_pWritingNode = nullptr;
}

/// Frees a main node, whatever state its block is in.
void CGigEVisionGVSP::ReleaseNode(GVSP_BUFFER_NODE& node)
{
    if (&node == m_pWritingNode)
    {
        m_pWritingNode = nullptr;
    }
    else
    {
        // A node that is not being written must be in the chain, since erasing the end iterator is
        // undefined. The count is corrected before the erase, while the position still tells
        // whether the frame was readable.
        const auto it = std::ranges::find(m_frameChain, &node);
        if (static_cast<size_t>(it - m_frameChain.begin()) < m_nReadableNum)
            --m_nReadableNum;
        m_frameChain.erase(it);
    }
    node.Reset();
}

/// Frames become readable in their order, so those behind a waiting frame wait with it.
void CGigEVisionGVSP::ProcessCommitedNode()
{
    // The loop ends because CommitNode either makes this frame readable or removes it, so the
    // unreadable part of the chain gets shorter by one each time.
    while (m_nReadableNum < m_frameChain.size() && !MayWait(*m_frameChain[m_nReadableNum]))
        CommitNode(*m_frameChain[m_nReadableNum]);
}

// Tells whether a closed block may still hold up the chain. It may not when nothing is missing,
// when it is abnormal, or when its time is up: with a time-out of 50, a block closed at 1000 goes
// in the first pass after 1050. With resend on, it also stops waiting once m_nMaxResendPacketNum
// packets were recovered, so a limit of 0 means no wait.
bool CGigEVisionGVSP::MayWait(const GVSP_BUFFER_NODE& node)
{
    if (node.lostList.LostCount() == 0 || node.block.bAbnormal || m_fNow > node.block.fCommitTime + m_nResendTimeout)
        return false;
    // Without resend, what is missing can only have been overtaken, by the trailer at worst: it comes before the next
    // block, or not at all.
    const bool bAwaits = m_bResendEnable ? node.lostList.RecoveredCount() < m_nMaxResendPacketNum
                                         : node.block.nBlockId == m_nCurBlockId && !m_bIdle;
    return bAwaits && (m_nReadableNum != 0 || FindFreeNode());  // Otherwise the next block would find no node.
}

void CGigEVisionGVSP::CommitNode(GVSP_BUFFER_NODE& node)
{
    GVSP_FRAME_INFO& info = node.FrameInfo();
    uint32_t nLength = ReceivedLength(node.block);
    // In mode 0, a frame of which 2000 bytes came and 3000 were announced is 3000 long, with the
    // rest zeroed below.
    if (m_nCompressMode == 0)
        nLength = std::max(nLength, static_cast<uint32_t>(info.nDataLen));
    // Must come before ZeroMissingBytes, which writes up to nLength and relies on that fitting the
    // buffer.
    node.block.bAbnormal |= nLength > node.BufferSize();
    // Counted before the release, which resets the node, so abnormal blocks enter the statistics
    // although no reader gets them.
    CountFrame(node);
    if (node.block.bAbnormal)
    {
        ReleaseNode(node);
        return;
    }

    ZeroMissingBytes(node, nLength);
    // Only now, because ZeroMissingBytes needs the received length to find the missing tail.
    node.block.nDataLen = nLength;
    info.nDataLen = nLength;
    info.nLostPacketCount = node.lostList.LostCount();
    ++m_nReadableNum;
    ZQ_LOG_TRACE(m_chDevID, "BlockId[%d] CanRead Buffer: %p", static_cast<int>(node.block.nBlockId), BufferOf(node));
    SetImageEvent();
    // Of 4 main nodes at most 3 stay readable, which leaves one for reception; the oldest frame
    // goes first.
    TrimOutputQueue(m_mainNodes.size() - 1);
}

void CGigEVisionGVSP::CountFrame(const GVSP_BUFFER_NODE& node)
{
    const GVSP_BLOCK_STATE& block = node.block;
    const CLostPacketList& lost = node.lostList;
    ++m_stStatistics.nNetReceive;
    m_stStatistics.nLostPackets += lost.LostCount();
    if (m_bResendEnable)  // Otherwise what came late was never asked for.
        m_stStatistics.nResendPacketCount += lost.RecoveredCount();
    m_stStatistics.nRequestResendPacketCount += block.nRequestResendPacketCount;
    m_stStatistics.nLastBlockId = block.nBlockId;
    m_stStatistics.nAbnormalFrameCount += block.bAbnormal;
    if (block.bAbnormal || lost.LostCount() != 0)
        ZQ_LOG_WARNING(m_chDevID,
                       "BlockId[%d] LostPacketCount[%d] RequestResendPacketCount[%d] ResendPacketCount[%d] "
                       "bAbnormal[%d] AbnormalFrameCount[%d] ",
                       static_cast<int>(block.nBlockId), lost.LostCount(), block.nRequestResendPacketCount,
                       lost.RecoveredCount(), block.bAbnormal, static_cast<int>(m_stStatistics.nAbnormalFrameCount));
}

void CGigEVisionGVSP::TrimOutputQueue(size_t nKeep)
{
    // ReleaseNode lowers m_nReadableNum for a readable frame, which is what ends this loop.
    while (m_nReadableNum > nKeep)
    {
        ReleaseNode(*m_frameChain.front());
        ++m_stStatistics.nThrowInBufList;
        ZQ_LOG_INFO(m_chDevID, "TrimOutputQueue ThrowInBufList[%ld]", m_stStatistics.nThrowInBufList);
    }
}

void CGigEVisionGVSP::ClearImageBuffer()
{
    const std::lock_guard lock(m_hNodeMutex);
    // Blocks behind the readable ones stay in the chain and can still become frames later.
    while (m_nReadableNum != 0)
    {
        ReleaseNode(*m_frameChain.front());
        ++m_stStatistics.nThrowInBufList;
        ZQ_LOG_INFO(m_chDevID, "ClearReadableNode ThrowInBufList[%ld]", m_stStatistics.nThrowInBufList);
    }
    ResetImageEvent();  // Under the mutex, so that a frame which commits meanwhile sets it again.
}

uint32_t CGigEVisionGVSP::GetImageBuffer(GVSP_FRAME_STORAGE*& pFrame)
{
    const std::lock_guard lock(m_hNodeMutex);
    if (m_nReadableNum == 0)
    {
        ZQ_LOG_WARNING(m_chDevID, "GetReadableDataNode error");
        return ZQ_LYNSOR_E_NODATA;
    }

    // A lock node with storage is better: the main node can go on receiving with that.
    GVSP_BUFFER_NODE* pLock = FindLast(m_lockNodes, std::mem_fn(&GVSP_BUFFER_NODE::IsFree));
    // An empty lock node will do as well, but the main node is then left without storage and
    // cannot receive until FreeImageBuffer gives it one.
    if (!pLock)
        pLock = FindLast(m_lockNodes, [](const GVSP_BUFFER_NODE& node) { return !node.bInUse; });
    // The frame stays queued, so the call can be repeated after a lent frame is returned.
    if (!pLock)
        return ZQ_LYNSOR_E_NOBUFFER;

    GVSP_BUFFER_NODE& head = *m_frameChain.front();
    ZQ_LOG_TRACE(m_chDevID, "Block: %lld, Lock Buffer: %p, Frame Buffer: %p",
                 static_cast<long long>(head.block.nBlockId), BufferOf(*pLock), BufferOf(head));
    // If the main node holds A and the lock node the spare S, the reader gets A and the next block
    // can be written to S. No image bytes are copied. The block state must be copied before
    // ReleaseNode resets the head.
    std::swap(head.pStorage, pLock->pStorage);
    pLock->bInUse = true;
    pLock->block = head.block;
    ReleaseNode(head);
    m_catchUp.MadeRoom();
    pFrame = pLock->pStorage;
    return 0;
}

uint32_t CGigEVisionGVSP::FreeImageBuffer(const uint8_t* pBuffer)
{
    const std::lock_guard lock(m_hNodeMutex);
    GVSP_BUFFER_NODE* pLock =
        FindLast(m_lockNodes, [&](const GVSP_BUFFER_NODE& node) { return node.bInUse && BufferOf(node) == pBuffer; });
    if (!pLock)
        return ZQ_LYNSOR_E_PARAMETER;

    // A main node without storage comes first, since it cannot receive until it has some. If there
    // is none, the lock node keeps the storage as the spare for the next frame lent. The exchange
    // must precede the Reset, which makes the lock node available again.
    if (GVSP_BUFFER_NODE* pMain = FindLast(m_mainNodes, [](const GVSP_BUFFER_NODE& node) { return !node.pStorage; }))
    {
        ZQ_LOG_TRACE(m_chDevID, "Block: %lld, Lock: %p, Invalid: %p", static_cast<long long>(pLock->block.nBlockId),
                     pLock, pMain);
        std::swap(pMain->pStorage, pLock->pStorage);
    }
    pLock->Reset();
    return 0;
}

uint32_t CGigEVisionGVSP::GetOneFrame(std::span<uint8_t> buffer, uint32_t& nLength, GVSP_FRAME_INFO& info)
{
    const std::lock_guard lock(m_hNodeMutex);
    if (m_nReadableNum == 0)
        return ZQ_LYNSOR_E_NODATA;

    GVSP_BUFFER_NODE& head = *m_frameChain.front();
    // Filled in before the size check, so a caller whose buffer is too small learns what to
    // provide and can call again for the same frame.
    info = head.FrameInfo();
    nLength = head.block.nDataLen;
    if (nLength > buffer.size())
        return ZQ_LYNSOR_E_BUFSMALL;
    // An incomplete frame is then consumed and reported as success with length 0, while info still
    // describes it.
    if (info.nLostPacketCount != 0 && m_bThrowAbnormalImage)
        nLength = 0;
    std::copy_n(BufferOf(head), nLength, buffer.data());
    ReleaseNode(head);
    m_catchUp.MadeRoom();
    return 0;
}

uint32_t CGigEVisionGVSP::GetValidImageNum() const
{
    // A thread that holds the result of PauseAssembly may call this, so the mutex has to let its
    // owner lock it again.
    const std::lock_guard lock(m_hNodeMutex);
    return static_cast<uint32_t>(m_nReadableNum);
}

uint32_t CGigEVisionGVSP::GetFreeLockNodeNum() const
{
    const std::lock_guard lock(m_hNodeMutex);
    // Counts lock nodes without storage too, since they can still take a frame.
    return static_cast<uint32_t>(std::ranges::count(m_lockNodes, false, &GVSP_BUFFER_NODE::bInUse));
}

uint32_t CGigEVisionGVSP::RemapNodeBuffer(GVSP_FRAME_STORAGE& storage, CAlignedBuffer& buffer)
{
    const std::lock_guard lock(m_hNodeMutex);
    const auto holdsStorage = [&](const GVSP_BUFFER_NODE& node) { return node.pStorage == &storage; };
    if (buffer.Size() < storage.buffer.Size())
        return ZQ_LYNSOR_E_PARAMETER;

    // A main node may be in the middle of a block. No payload lies beyond nDataLen, so copying
    // that much keeps what was received, and later packets go to the new buffer. A free lock node
    // has nothing to keep; a lent one is refused because its reader still uses the old address.
    if (const GVSP_BUFFER_NODE* pMain = FindLast(m_mainNodes, holdsStorage))
        std::copy_n(storage.buffer.Data(), pMain->block.nDataLen, buffer.Data());
    else if (const GVSP_BUFFER_NODE* pLock = FindLast(m_lockNodes, holdsStorage); !pLock || pLock->bInUse)
        return ZQ_LYNSOR_E_NOBUFFER;
    // The old buffer goes back to the caller through the same argument.
    std::swap(storage.buffer, buffer);
    return 0;
}
