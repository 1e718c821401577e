#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

/// The last few blocks that something happened to, each with the time it last happened. Costs no allocation.
class CRecentBlocks
{
public:
    static constexpr double kEver = -std::numeric_limits<double>::infinity();

    /// A block that is not remembered yet takes the place of the one that was remembered first.
    void Remember(uint64_t nBlockId, double fTime)
    {
        auto it = std::ranges::find(m_blocks, nBlockId, &Entry::nBlockId);
        if (it == m_blocks.end())
        {
            std::shift_right(m_blocks.begin(), m_blocks.end(), 1);
            it = m_blocks.begin();
        }
        *it = {nBlockId, fTime};
    }

    bool Contains(uint64_t nBlockId, double fSince = kEver) const
    {
        const auto it = std::ranges::find(m_blocks, nBlockId, &Entry::nBlockId);
        return it != m_blocks.end() && it->fTime > fSince;
    }

    /// The lowest id up to nCeiling of the blocks remembered after fSince; nCeiling when there is none.
    uint64_t Lowest(uint64_t nCeiling, double fSince) const
    {
        uint64_t nLowest = nCeiling;
        for (const auto& [nBlockId, fTime] : m_blocks)
        {
            if (nBlockId != 0 && nBlockId < nLowest && fTime > fSince)
                nLowest = nBlockId;
        }
        return nLowest;
    }

    void Clear() { m_blocks = {}; }

private:
    struct Entry
    {
        uint64_t nBlockId = 0;  ///< Block ids begin at 1.
        double fTime = 0;
    };
    std::array<Entry, 16> m_blocks{};
};
