#pragma once

#include <cstdint>
#include <span>
#include <vector>

/// One missing stretch of a block's packet ids.
struct GVSP_LOST_RANGE
{
    static constexpr uint32_t kToEndOfBlock = 0xFFFFFFFF;
    static constexpr uint32_t kNeverAsk = 0xFFFFFFFF;

    uint32_t nStartId;
    uint32_t nRequestEndId;  ///< Equal to nEndId, or kToEndOfBlock while the trailer is missing (an open range).
    uint32_t nEndId;         ///< In an open range, the id that the trailer is expected to have.
    uint32_t nRetryTimes;    ///< Repeated requests so far, or kNeverAsk when the block's quota was used up.
    uint64_t nRequestTime;   ///< Milliseconds.

    uint32_t Count() const { return nEndId + 1 - nStartId; }
};

/// The packets that one block still misses, in the order of their ids.
class CLostPacketList
{
public:
    /// Makes room for this many ranges, so that a gap costs no allocation. False when memory is short.
    bool Reserve(size_t nRanges);
    void Clear();

    /// Records a range that overlaps no other. False when memory is short.
    bool Add(const GVSP_LOST_RANGE& range);

    /// Whether the packet lies in a range that may be asked for.
    bool Awaits(uint32_t nPacketId) const;

    /// Strikes out an awaited packet. A trailer also ends the block: what was expected behind it never existed.
    /// False, with nothing struck out, when the packet is not awaited or memory is short.
    bool Remove(uint32_t nPacketId, bool bTrailer);

    std::span<GVSP_LOST_RANGE> Ranges() { return m_ranges; }
    uint32_t LostCount() const { return m_nLostPacketCount; }
    uint32_t RecoveredCount() const { return m_nRecoveredCount; }

private:
    size_t Find(uint32_t nPacketId) const;
    bool EnsureRoom();

    std::vector<GVSP_LOST_RANGE> m_ranges;
    uint32_t m_nLostPacketCount = 0;
    uint32_t m_nRecoveredCount = 0;
};
