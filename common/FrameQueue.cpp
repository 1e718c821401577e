/*
 * Queues received frames and lends them out without copying. A frame goes from GetSpareNode
 * through Commit to Lend, which swaps its buffers into a node of the second pool; Return swaps
 * them back.
 */
#include "common/FrameQueue.h"

bool CFrameQueue::Create(uint32_t nCount, uint32_t nMainSize, uint32_t nInfoSize)
{
    // Brings lent buffers home first, so that the received pool can reuse them.
    ReturnAll();
    const auto nNodes = static_cast<int32_t>(nCount);
    // The additional node lets one frame be filled while nCount others are queued; the bound keeps
    // the addition from overflowing.
    if (nCount < INT32_MAX && m_received.ReCreateNodes(nNodes + 1, nMainSize, nInfoSize) == 0 &&
        m_lent.ReCreateNodes(nNodes, 0, 0) == 0)
        return true;
    Clear();
    return false;
}

void CFrameQueue::Clear()
{
    m_received.ClearNodes();
    m_lent.ClearNodes();
}

BUF_LIST_NODE* CFrameQueue::GetSpareNode()
{
    if (!HasFreeNode())
        m_received.PushEmpty(m_received.GetFilledNode());
    BUF_LIST_NODE* pNode = m_received.GetEmptyNode();
    BufList::SetNodeFlag(pNode, 1);
    return pNode;
}

bool CFrameQueue::Commit(BUF_LIST_NODE* pNode)
{
    m_received.PushFilled(pNode);
    // False means that older frames were dropped to get back to the limit.
    return Trim(m_lent.GetNodeNum()) == 0;
}

void CFrameQueue::Discard(BUF_LIST_NODE* pNode)
{
    // PushEmpty accepts only filled nodes, so the node passes through that list to have its flag
    // cleared.
    m_received.PushFilled(pNode);
    m_received.PushEmpty(pNode);
}

int32_t CFrameQueue::Trim(int32_t nKeep)
{
    const int32_t nExcess = std::max(QueuedCount() - nKeep, 0);
    for (int32_t i = 0; i < nExcess; ++i)
        m_received.PushEmpty(m_received.GetFilledNode());
    return nExcess;
}

BUF_LIST_NODE* CFrameQueue::Lend()
{
    BUF_LIST_NODE* pLent = m_lent.GetEmptyNodeWithoutBuffer();
    BUF_LIST_NODE* pQueued = m_received.GetFilledNode();
    if (!pLent || !pQueued)
        return nullptr;

    pLent->SwapBuffers(*pQueued);
    // The queued node now has no main buffer, so GetEmptyNode passes over it until Return refills
    // it.
    m_received.PushEmpty(pQueued);
    BufList::SetNodeUser(pLent, pLent->main.Data());
    m_lent.PushFilled(pLent);
    return pLent;
}

bool CFrameQueue::Return(const void* pMainBuffer)
{
    BUF_LIST_NODE* pLent = m_lent.FindFilledNode(pMainBuffer);
    if (!pLent)
        return false;

    // Resets the lengths before the swap, so the received node does not inherit old ones.
    m_lent.PushEmpty(pLent);
    pLent->SwapBuffers(*m_received.GetEmptyNodeWithoutBuffer());
    return true;
}

void CFrameQueue::ReturnAll()
{
    while (const BUF_LIST_NODE* pLent = m_lent.GetFilledNode())
        Return(pLent->pUser);
}
