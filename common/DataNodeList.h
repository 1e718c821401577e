#pragma once

#include "common/AlignedBuffer.h"

#include <atomic>
#include <memory>

/// The producer sets both lengths. An owner may swap a buffer for another one.
struct DATA_NODE
{
    CAlignedBuffer main;
    CAlignedBuffer info;
    uint32_t nDataLen = 0;
    uint32_t nInfoLen = 0;
};

/// The node counts that a ring accepts and the statuses that it answers with.
struct RingRules
{
    int32_t nMinNodes;
    int32_t nMaxNodes;
    int32_t nDefaultNodes;  ///< Stands in for a count that is not accepted.
    int32_t nBadArgument;
    int32_t nNoMemory;
    int32_t nNoBuffer;
    int32_t nNoRing;
};

extern const RingRules kResultRingRules;  ///< Answers ZQ_LYNSOR_E_* values.
extern const RingRules kLogRingRules;     ///< Answers the log's codes.

/// A ring of preallocated nodes that one producer fills and one consumer drains, without a lock.
class CDataNodeRing
{
public:
    static constexpr uint32_t kMaxBufferSize = 0x6400400;

    explicit CDataNodeRing(const RingRules& rules = kResultRingRules) : m_rules(rules) {}

    /// Discards what is queued. The buffers start cleared; an info size of 0 gives no info buffers.
    int32_t Create(int32_t nNodeCount, uint32_t nMainSize, uint32_t nInfoSize);
    void Release();

    /// Null when the ring is full.
    DATA_NODE* GetWriteNode();
    /// Queues the node that GetWriteNode gave.
    bool CommitWriteNode();
    /// Gives the node a cleared main buffer of the new size.
    int32_t ResizeMainBuffer(DATA_NODE* pNode, uint32_t nNewSize);

    /// The oldest node, or null.
    DATA_NODE* GetReadNode();
    /// Frees the node that GetReadNode gave.
    bool ReleaseReadNode();
    /// The node that many places behind the oldest, filled or not.
    DATA_NODE* PeekNode(int32_t nPlaces);

    int32_t GetUsedCount() const;
    bool CanWrite() const { return m_nodes && Next(m_nWriteIndex) != m_nReadIndex; }
    bool HasData() const { return m_nodes && m_nWriteIndex != m_nReadIndex; }

private:
    int32_t Next(int32_t nIndex) const { return (nIndex + 1) % m_nRingCount; }

    const RingRules& m_rules;
    std::unique_ptr<DATA_NODE[]> m_nodes;
    int32_t m_nRingCount = 0;  // One node always stays empty, which tells a full ring from an empty one.
    std::atomic<int32_t> m_nWriteIndex{0};
    std::atomic<int32_t> m_nReadIndex{0};
};

/// The ring as its owners hold it: empty and full at once until Init.
class CDataNodeList : public CDataNodeRing
{
public:
    using CDataNodeRing::CDataNodeRing;

    int32_t Init(int32_t nNodeCount, uint32_t nMainSize, uint32_t nInfoSize)
    {
        return Create(nNodeCount, nMainSize, nInfoSize);
    }
};
