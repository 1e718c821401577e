#pragma once

#include "common/AlignedBuffer.h"
#include "common/Mutex.h"

#include <atomic>
#include <list>

struct BUF_LIST_NODE
{
    CAlignedBuffer main;
    CAlignedBuffer info;
    uint32_t nMainLen = 0;
    uint32_t nInfoLen = 0;
    std::atomic<int32_t> nInUse{0};  ///< 1 while a thread works on the node outside the pool's lock.
    std::atomic<void*> pUser{nullptr};

    /// Moves a frame between nodes, also of different pools, without copying it.
    void SwapBuffers(BUF_LIST_NODE& other)
    {
        main.Swap(other.main);
        info.Swap(other.info);
        std::swap(nMainLen, other.nMainLen);
        std::swap(nInfoLen, other.nInfoLen);
    }
};

/// A pool of frame buffers. Each node is on the empty list or on the filled list, which runs from oldest to newest.
/// Only the creating and resizing calls allocate.
class BufList
{
public:
    static constexpr int32_t kBadNode = -2;  ///< Null, or not on the list where it must be.
    static constexpr int32_t kNoMemory = -6;

    /// How new buffers start.
    explicit BufList(CAlignedBuffer::Fill fill = CAlignedBuffer::Fill::None) : m_fill(fill) {}

    /// A size of 0 gives no buffer. A failure leaves no nodes.
    int32_t CreateNodes(int32_t nCount, uint32_t nMainSize, uint32_t nInfoSize);
    /// Frees all nodes as ResetAllNodes does, and allocates only what differs from the present shape.
    int32_t ReCreateNodes(int32_t nCount, uint32_t nMainSize, uint32_t nInfoSize);
    void ClearNodes();
    /// Puts every node on the empty list, also those in use.
    void ResetAllNodes();
    /// Takes the memory of the empty nodes' main buffers ahead of their first use.
    void MakeResident();

    /// A node that is not in use; it stays on the empty list.
    BUF_LIST_NODE* GetEmptyNode();
    BUF_LIST_NODE* GetEmptyNodeWithoutBuffer();

    BUF_LIST_NODE* GetFilledNode() { return GetFilledNodeByIndex(0); }
    BUF_LIST_NODE* GetLastFilledNode();
    BUF_LIST_NODE* GetFilledNodeByIndex(uint32_t nIndex);
    BUF_LIST_NODE* FindFilledNode(const void* pUser);

    /// Queues a node of the empty list as it is.
    int32_t PushFilled(BUF_LIST_NODE* pNode);
    /// Frees a node of the filled list and clears its flag, user pointer and lengths.
    int32_t PushEmpty(BUF_LIST_NODE* pNode);

    /// Keep the valid bytes that fit. A failure keeps the old buffer.
    int32_t ResizeNodeBuffer(BUF_LIST_NODE* pNode, uint32_t nNewSize);
    int32_t ResizeNodeInfo(BUF_LIST_NODE* pNode, uint32_t nNewSize);

    static int32_t SetNodeUser(BUF_LIST_NODE* pNode, void* pUser);
    static int32_t SetNodeFlag(BUF_LIST_NODE* pNode, int32_t nInUse);

    int32_t GetNodeNum() const;
    int32_t GetFilledNum() const;

private:
    using Nodes = std::list<BUF_LIST_NODE>;

    int32_t Resize(CAlignedBuffer& buffer, uint32_t& nLength, uint32_t nNewSize);
    int32_t ResizeEmptyNodes(uint32_t nMainSize, uint32_t nInfoSize);

    const CAlignedBuffer::Fill m_fill;
    mutable CMutex m_mutex;
    Nodes m_empty;
    Nodes m_filled;
};
