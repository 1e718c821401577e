#pragma once

#include "common/BufList.h"

/// The frames of one channel: at most N queued, oldest first, and at most N lent, in N + 1 buffers. A frame changes
/// hands by a swap of buffers, never by a copy. The owner serialises the calls.
class CFrameQueue
{
public:
    /// Takes back and drops every frame. False, and no nodes, when there is no memory.
    [[nodiscard]] bool Create(uint32_t nCount, uint32_t nMainSize, uint32_t nInfoSize);
    void Clear();
    void MakeResident() { m_received.MakeResident(); }

    bool HasFreeNode() { return m_received.GetEmptyNode() != nullptr; }

    /// A node to fill and then Commit or Discard; that of the oldest queued frame when none is free. Null without both.
    BUF_LIST_NODE* GetSpareNode();
    /// Queues the node. False when that pushed out the oldest frame.
    bool Commit(BUF_LIST_NODE* pNode);
    void Discard(BUF_LIST_NODE* pNode);

    /// True when the next Commit pushes out no frame.
    bool HasRoom() { return QueuedCount() < m_lent.GetNodeNum() && HasFreeNode(); }

    int32_t QueuedCount() const { return m_received.GetFilledNum(); }
    /// Drops the oldest frames until no more than nKeep are queued, and returns how many it dropped.
    int32_t Trim(int32_t nKeep);
    void DropQueued() { Trim(0); }

    /// False while N frames are lent.
    bool CanLend() { return m_lent.GetEmptyNodeWithoutBuffer() != nullptr; }
    /// The oldest frame, untouched until it is returned. Null when none is queued or none can be lent.
    BUF_LIST_NODE* Lend();
    /// False when no lent frame has this main buffer.
    bool Return(const void* pMainBuffer);
    void ReturnAll();

private:
    BufList m_received;  // Each lent frame leaves a node without buffers here.
    BufList m_lent;
};
