/*
 * Keeps a block's missing packets as ranges sorted by start id, with running counts of lost and
 * recovered packets. Add records a gap, Remove cuts an arrived packet out of it, and both Remove
 * and Awaits look it up through Find. That binary search needs disjoint ranges, so that their ends
 * ascend as well.
 */
#include "GvspModule/LostPacketList.h"

#include <algorithm>
#include <new>

bool CLostPacketList::Reserve(size_t nRanges)
{
    try
    {
        m_ranges.reserve(nRanges);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

void CLostPacketList::Clear()
{
    // The vector keeps its capacity, so the next block can reuse the memory.
    m_ranges.clear();
    m_nLostPacketCount = 0;
    m_nRecoveredCount = 0;
}

bool CLostPacketList::Add(const GVSP_LOST_RANGE& range)
{
    if (!EnsureRoom())
        return false;
    m_ranges.insert(std::ranges::upper_bound(m_ranges, range.nStartId, {}, &GVSP_LOST_RANGE::nStartId), range);
    m_nLostPacketCount += range.Count();
    return true;
}

bool CLostPacketList::Awaits(uint32_t nPacketId) const
{
    return Find(nPacketId) < m_ranges.size();
}

bool CLostPacketList::Remove(uint32_t nPacketId, bool bTrailer)
{
    // An index, because EnsureRoom may move the ranges and leave an iterator dangling. Room is
    // claimed before anything changes, as a packet from the middle turns one range into two.
    const size_t nIndex = Find(nPacketId);
    if (nIndex == m_ranges.size() || !EnsureRoom())
        return false;

    auto it = m_ranges.begin() + static_cast<ptrdiff_t>(nIndex);
    GVSP_LOST_RANGE before = *it;
    GVSP_LOST_RANGE behind = *it;
    const auto itEnd = bTrailer ? m_ranges.end() : it + 1;
    std::for_each(it, itEnd, [this](const GVSP_LOST_RANGE& range) { m_nLostPacketCount -= range.Count(); });
    it = m_ranges.erase(it, itEnd);

    // Packet 7 splits a range 5 to 9 into 8 to 9 and, inserted in front of it, 5 to 6. After a
    // trailer nothing behind it is kept.
    if (!bTrailer && nPacketId < behind.nRequestEndId)
    {
        behind.nStartId = nPacketId + 1;
        behind.nEndId = std::max(behind.nEndId, behind.nStartId);  // An open range always lacks its trailer.
        it = m_ranges.insert(it, behind);
        m_nLostPacketCount += behind.Count();
    }
    if (nPacketId > before.nStartId)
    {
        before.nEndId = before.nRequestEndId = nPacketId - 1;
        m_ranges.insert(it, before);
        m_nLostPacketCount += before.Count();
    }
    ++m_nRecoveredCount;
    return true;
}

// Returns m_ranges.size() when no range holds the packet or its gap was given up.
size_t CLostPacketList::Find(uint32_t nPacketId) const
{
    const auto it = std::ranges::lower_bound(m_ranges, nPacketId, {}, &GVSP_LOST_RANGE::nRequestEndId);
    const bool bFound =
        it != m_ranges.end() && it->nStartId <= nPacketId && it->nRetryTimes != GVSP_LOST_RANGE::kNeverAsk;
    return bFound ? static_cast<size_t>(it - m_ranges.begin()) : m_ranges.size();
}

bool CLostPacketList::EnsureRoom()
{
    return m_ranges.size() < m_ranges.capacity() || Reserve(2 * m_ranges.size() + 1);
}
