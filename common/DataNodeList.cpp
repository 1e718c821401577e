/*
 * Passes nodes from a producer to a consumer through a ring. The producer calls GetWriteNode,
 * fills the node and commits it; the consumer calls GetReadNode and then releases it. Committing
 * moves only the write index and releasing moves only the read index, which is why no lock is
 * needed between them. Create and Release replace the nodes and both indexes, so neither side may
 * be using the ring then. The rules object supplies the limits and the status codes.
 */
#include "common/DataNodeList.h"

#include "ZqLynsor.h"
#include "common/Log.h"

constexpr RingRules kResultRingRules{
    .nMinNodes = 1,
    .nMaxNodes = 119,
    .nDefaultNodes = 9,
    .nBadArgument = static_cast<int32_t>(ZQ_LYNSOR_E_PARAMETER),
    .nNoMemory = static_cast<int32_t>(ZQ_LYNSOR_E_RESOURCE),
    .nNoBuffer = static_cast<int32_t>(ZQ_LYNSOR_E_CALLORDER),
    .nNoRing = static_cast<int32_t>(ZQ_LYNSOR_E_CALLORDER),
};

constexpr RingRules kLogRingRules{
    .nMinNodes = 10,
    .nMaxNodes = 1024,
    .nDefaultNodes = 1023,
    .nBadArgument = kLogBadArgument,
    .nNoMemory = kLogNoResource,
    .nNoBuffer = kLogBadArgument,
    .nNoRing = kLogNotRunning,
};

int32_t CDataNodeRing::Create(int32_t nNodeCount, uint32_t nMainSize, uint32_t nInfoSize)
{
    Release();
    if (nMainSize == 0)
        return m_rules.nBadArgument;

    const bool bAccepted = nNodeCount >= m_rules.nMinNodes && nNodeCount <= m_rules.nMaxNodes;
    // The extra node is the one that stays empty. Under kResultRingRules a count of 20 makes 21
    // nodes, while 200 is out of range and makes 9 + 1 = 10.
    const int32_t nRingCount = (bAccepted ? nNodeCount : m_rules.nDefaultNodes) + 1;
    std::unique_ptr<DATA_NODE[]> nodes(new (std::nothrow) DATA_NODE[nRingCount]);
    if (!nodes)
        return m_rules.nNoMemory;
    for (DATA_NODE& node : std::span(nodes.get(), nRingCount))
    {
        // Oversized requests are capped here, but ResizeMainBuffer refuses them.
        if (!node.main.Allocate(std::min(nMainSize, kMaxBufferSize), CAlignedBuffer::Fill::Zero) ||
            !node.info.Allocate(std::min(nInfoSize, kMaxBufferSize), CAlignedBuffer::Fill::Zero))
            return m_rules.nNoMemory;
    }
    // Published once all buffers exist; an earlier return frees the local nodes and leaves the
    // ring released.
    m_nodes = std::move(nodes);
    m_nRingCount = nRingCount;
    return 0;
}

void CDataNodeRing::Release()
{
    m_nodes.reset();
    m_nRingCount = 0;
    m_nWriteIndex = 0;
    m_nReadIndex = 0;
}

DATA_NODE* CDataNodeRing::GetWriteNode()
{
    return CanWrite() ? &m_nodes[m_nWriteIndex] : nullptr;
}

bool CDataNodeRing::CommitWriteNode()
{
    if (!CanWrite() || !m_nodes[m_nWriteIndex].main)
        return false;
    // Advancing the index hands the node to the consumer, so its data and lengths must be complete
    // before this.
    m_nWriteIndex = Next(m_nWriteIndex);
    return true;
}

int32_t CDataNodeRing::ResizeMainBuffer(DATA_NODE* pNode, uint32_t nNewSize)
{
    if (!m_nodes)
        return m_rules.nNoRing;
    if (!pNode || nNewSize == 0)
        return m_rules.nBadArgument;
    if (!pNode->main)
        return m_rules.nNoBuffer;
    if (nNewSize > kMaxBufferSize || !pNode->main.Allocate(nNewSize, CAlignedBuffer::Fill::Zero))
        return m_rules.nNoMemory;
    pNode->nDataLen = 0;
    return 0;
}

DATA_NODE* CDataNodeRing::GetReadNode()
{
    return HasData() ? &m_nodes[m_nReadIndex] : nullptr;
}

bool CDataNodeRing::ReleaseReadNode()
{
    if (!HasData())
        return false;
    // Cleared before the index moves, because afterwards the producer may already own the node.
    m_nodes[m_nReadIndex].nDataLen = 0;
    m_nReadIndex = Next(m_nReadIndex);
    return true;
}

DATA_NODE* CDataNodeRing::PeekNode(int32_t nPlaces)
{
    if (!HasData() || nPlaces < 0 || nPlaces > m_nRingCount)
        return nullptr;
    // Wraps past the end: with 10 nodes and a read index of 7, place 5 is node 12 % 10 = 2.
    return &m_nodes[(m_nReadIndex + nPlaces) % m_nRingCount];
}

int32_t CDataNodeRing::GetUsedCount() const
{
    const int32_t nDistance = m_nWriteIndex - m_nReadIndex;
    // With 10 nodes, a write index of 2 and a read index of 7, the distance is -5 and the count 5.
    return nDistance < 0 ? nDistance + m_nRingCount : nDistance;
}
