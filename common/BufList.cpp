/*
 * Keeps frame buffers in two linked lists and moves nodes between them by splicing, so a node's
 * address stays valid until the nodes are cleared. A producer takes an empty node, fills it and
 * queues it with PushFilled; a consumer reads from the front and gives it back with PushEmpty.
 * Both lists share one mutex, which must be recursive because methods that hold it call others
 * that lock it again.
 */
#include "common/BufList.h"

namespace {

template <typename Match>
BUF_LIST_NODE* FindNode(std::list<BUF_LIST_NODE>& nodes, Match match)
{
    const auto found = std::find_if(nodes.begin(), nodes.end(), match);
    return found == nodes.end() ? nullptr : &*found;
}

bool MoveNode(const BUF_LIST_NODE* pNode, std::list<BUF_LIST_NODE>& from, std::list<BUF_LIST_NODE>& to)
{
    // Compares addresses without touching pNode, so a null pointer or a node of another list is
    // just not found.
    const auto found = std::find_if(from.begin(), from.end(), [&](const auto& node) { return &node == pNode; });
    if (found == from.end())
        return false;
    // Appending keeps the filled list in order from oldest to newest.
    to.splice(to.end(), from, found);
    return true;
}

void ResetNode(BUF_LIST_NODE& node)
{
    node.nMainLen = 0;
    node.nInfoLen = 0;
    node.nInUse = 0;
    node.pUser = nullptr;
}

}  // namespace

int32_t BufList::CreateNodes(int32_t nCount, uint32_t nMainSize, uint32_t nInfoSize)
{
    std::lock_guard lock(m_mutex);
    ClearNodes();
    try
    {
        m_empty.resize(std::max(nCount, 0));
    }
    catch (const std::bad_alloc&)
    {
        return kNoMemory;
    }
    const int32_t nRet = ResizeEmptyNodes(nMainSize, nInfoSize);
    if (nRet != 0)
        ClearNodes();
    return nRet;
}

int32_t BufList::ReCreateNodes(int32_t nCount, uint32_t nMainSize, uint32_t nInfoSize)
{
    std::lock_guard lock(m_mutex);
    // With an equal count the nodes and any buffers of the right size are reused. A failure on
    // that path leaves the nodes in place, some perhaps already resized, whereas CreateNodes
    // clears them.
    if (nCount != GetNodeNum())
        return CreateNodes(nCount, nMainSize, nInfoSize);
    // Must come before the resize, which visits only the empty list. It also zeroes the lengths,
    // so no old bytes count as valid.
    ResetAllNodes();
    return ResizeEmptyNodes(nMainSize, nInfoSize);
}

void BufList::ClearNodes()
{
    std::lock_guard lock(m_mutex);
    m_empty.clear();
    m_filled.clear();
}

void BufList::ResetAllNodes()
{
    std::lock_guard lock(m_mutex);
    m_empty.splice(m_empty.end(), m_filled);
    std::for_each(m_empty.begin(), m_empty.end(), ResetNode);
}

void BufList::MakeResident()
{
    std::lock_guard lock(m_mutex);
    for (BUF_LIST_NODE& node : m_empty)
        node.main.MakeResident();
}

BUF_LIST_NODE* BufList::GetEmptyNode()
{
    std::lock_guard lock(m_mutex);
    // The node is not taken off the list, so the caller has to set its flag or the next call may
    // give the same node again. Nodes whose main buffer was swapped away are skipped.
    return FindNode(m_empty, [](const auto& node) { return !node.nInUse && node.main; });
}

BUF_LIST_NODE* BufList::GetEmptyNodeWithoutBuffer()
{
    std::lock_guard lock(m_mutex);
    return FindNode(m_empty, [](const auto& node) { return !node.nInUse && !node.main; });
}

BUF_LIST_NODE* BufList::GetLastFilledNode()
{
    std::lock_guard lock(m_mutex);
    return m_filled.empty() ? nullptr : &m_filled.back();
}

BUF_LIST_NODE* BufList::GetFilledNodeByIndex(uint32_t nIndex)
{
    std::lock_guard lock(m_mutex);
    return nIndex < m_filled.size() ? &*std::next(m_filled.begin(), nIndex) : nullptr;
}

BUF_LIST_NODE* BufList::FindFilledNode(const void* pUser)
{
    std::lock_guard lock(m_mutex);
    // Null is refused because a filled node without a user also holds null and would match.
    return pUser ? FindNode(m_filled, [&](const auto& node) { return node.pUser == pUser; }) : nullptr;
}

int32_t BufList::PushFilled(BUF_LIST_NODE* pNode)
{
    std::lock_guard lock(m_mutex);
    return MoveNode(pNode, m_empty, m_filled) ? 0 : kBadNode;
}

int32_t BufList::PushEmpty(BUF_LIST_NODE* pNode)
{
    std::lock_guard lock(m_mutex);
    // Moving first means that a pointer which is not on the filled list is rejected before
    // ResetNode dereferences it.
    if (!MoveNode(pNode, m_filled, m_empty))
        return kBadNode;
    ResetNode(*pNode);
    // MoveNode has just appended the node, so the last element is this one; at the front, it is
    // the first that GetEmptyNode looks at.
    m_empty.splice(m_empty.begin(), m_empty, std::prev(m_empty.end()));  // Its buffers are the warmest in the cache.
    return 0;
}

int32_t BufList::ResizeNodeBuffer(BUF_LIST_NODE* pNode, uint32_t nNewSize)
{
    return pNode ? Resize(pNode->main, pNode->nMainLen, nNewSize) : kBadNode;
}

int32_t BufList::ResizeNodeInfo(BUF_LIST_NODE* pNode, uint32_t nNewSize)
{
    return pNode ? Resize(pNode->info, pNode->nInfoLen, nNewSize) : kBadNode;
}

int32_t BufList::SetNodeUser(BUF_LIST_NODE* pNode, void* pUser)
{
    if (!pNode)
        return kBadNode;
    pNode->pUser = pUser;
    return 0;
}

int32_t BufList::SetNodeFlag(BUF_LIST_NODE* pNode, int32_t nInUse)
{
    if (!pNode)
        return kBadNode;
    pNode->nInUse = nInUse;
    return 0;
}

int32_t BufList::GetNodeNum() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int32_t>(m_empty.size() + m_filled.size());
}

int32_t BufList::GetFilledNum() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int32_t>(m_filled.size());
}

int32_t BufList::Resize(CAlignedBuffer& buffer, uint32_t& nLength, uint32_t nNewSize)
{
    std::lock_guard lock(m_mutex);
    // An equal size leaves the contents and the length as they are.
    if (nNewSize == buffer.Size())
        return 0;
    if (!buffer.Allocate(nNewSize, m_fill, nLength))
        return kNoMemory;
    // Cut only after the allocation succeeded, so that a failure leaves the length matching the
    // old buffer. With 1000 valid bytes and a new size of 600, the length becomes 600.
    nLength = std::min(nLength, nNewSize);
    return 0;
}

int32_t BufList::ResizeEmptyNodes(uint32_t nMainSize, uint32_t nInfoSize)
{
    for (BUF_LIST_NODE& node : m_empty)
    {
        if (ResizeNodeBuffer(&node, nMainSize) != 0 || ResizeNodeInfo(&node, nInfoSize) != 0)
            return kNoMemory;
    }
    return 0;
}
