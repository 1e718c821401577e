/*
 * Carries frames across threads: Store, on the receive thread, copies a borrowed frame into a
 * spare queue node, and Lend, on the fetching thread, hands out a pointer into that node until
 * Return gives it back. The mutex guards the queue's bookkeeping but is released during the copy.
 * Lend and Return tell CCatchUp of the room they make, and Store consults it before it takes a
 * node.
 */
#include "Modules/ProtocolManager/Stream/StreamChannel.h"

#include "ZqLynsor.h"

namespace nsZqLynsor {
namespace {

uint64_t SizeWithChunks(const ZQ_LYNSOR_FRAME_OUT_INFO& info)
{
    uint64_t nSize = info.nFrameLen;
    for (const ZQ_LYNSOR_CHUNK_ENTRY& chunk : std::span(info.stChunks, info.nChunkNum))
        nSize += chunk.nChunkLen;
    return nSize;
}

void CopyFrame(const ZQ_LYNSOR_FRAME_OUT& frame, BUF_LIST_NODE& node)
{
    auto& info = *node.info.As<ZQ_LYNSOR_FRAME_OUT_INFO>();
    info = frame.stFrameInfo;

    uint8_t* pEnd = std::copy_n(frame.pBufAddr, info.nFrameLen, node.main.Data());
    for (ZQ_LYNSOR_CHUNK_ENTRY& chunk : std::span(info.stChunks, info.nChunkNum))
    {
        // Repoints the entry at its copy while keeping the old address to read from: with 1000
        // image bytes and chunks of 20 and 30, the copies start at 1000 and 1020 and end at 1050.
        const uint8_t* pSource = std::exchange(chunk.pChunkData, pEnd);
        pEnd = std::copy_n(pSource, chunk.nChunkLen, pEnd);
    }
}

}  // namespace

bool CStreamChannel::Create(uint32_t nNodeCount, uint32_t nBufferSize)
{
    const std::lock_guard lock(m_mutex);
    return m_queue.Create(nNodeCount, nBufferSize, sizeof(ZQ_LYNSOR_FRAME_OUT_INFO));
}

void CStreamChannel::Reset()
{
    const std::lock_guard lock(m_mutex);
    m_queue.ReturnAll();
    m_queue.DropQueued();
}

CStreamChannel::StoreResult CStreamChannel::Store(const ZQ_LYNSOR_FRAME_OUT& frame)
{
    // Compressed frames creep upwards in size; the slack saves a new buffer each time one is the largest so far.
    const uint64_t nSize = SizeWithChunks(frame.stFrameInfo);
    const uint64_t nSizeWithSlack = nSize + nSize / 8;

    m_catchUp.AwaitRoom([this] {
        const std::lock_guard lock(m_mutex);
        return m_queue.HasRoom();
    });
    std::unique_lock lock(m_mutex);
    BUF_LIST_NODE* pNode = m_queue.GetSpareNode();
    if (!pNode)
        return StoreResult::NoSpareNode;
    // The slack counts only for a new buffer: a frame of 80000 bytes fits a buffer of exactly that
    // size, while a smaller buffer is replaced by one of 90000.
    if (nSize > pNode->main.Size() && (nSizeWithSlack > UINT32_MAX || !pNode->main.Allocate(nSizeWithSlack)))
    {
        m_queue.Discard(pNode);
        return StoreResult::NoMemory;
    }

    // The node is marked as in use, so the fetching thread need not wait for the copy.
    lock.unlock();
    CopyFrame(frame, *pNode);
    lock.lock();
    m_queue.Commit(pNode);
    lock.unlock();

    // Set after Commit and outside the mutex, so a woken thread finds the frame and need not wait
    // for this lock.
    m_hGetFrameEvent.Set();
    return StoreResult::Queued;
}

bool CStreamChannel::WaitFrame(const Deadline& deadline)
{
    return m_catchUp.Idle([&] { return m_hGetFrameEvent.Wait(deadline); });
}

uint32_t CStreamChannel::Lend(ZQ_LYNSOR_FRAME_OUT& frame)
{
    const std::lock_guard lock(m_mutex);
    if (!m_queue.CanLend())
        return ZQ_LYNSOR_E_NOBUFFER;
    const BUF_LIST_NODE* pNode = m_queue.Lend();
    if (!pNode)
        return ZQ_LYNSOR_E_NODATA;

    m_catchUp.MadeRoom();
    // The address is the node's own memory, and Return uses it to find the node again.
    frame.pBufAddr = pNode->main.Data();
    frame.stFrameInfo = *pNode->info.As<ZQ_LYNSOR_FRAME_OUT_INFO>();
    return ZQ_LYNSOR_OK;
}

uint32_t CStreamChannel::Return(const ZQ_LYNSOR_FRAME_OUT& frame)
{
    const std::lock_guard lock(m_mutex);
    m_catchUp.MadeRoom();
    return m_queue.Return(frame.pBufAddr) ? ZQ_LYNSOR_OK : ZQ_LYNSOR_E_PARAMETER;
}

bool CStreamChannel::HasFrame()
{
    const std::lock_guard lock(m_mutex);
    return m_queue.QueuedCount() > 0;
}

int32_t CStreamChannel::Trim(int32_t nKeep)
{
    const std::lock_guard lock(m_mutex);
    return m_queue.Trim(nKeep);
}

}  // namespace nsZqLynsor
