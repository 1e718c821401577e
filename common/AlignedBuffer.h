#pragma once

#include "common/Os.h"

#include <algorithm>
#include <span>
#include <utility>

/// An owned block of bytes, aligned to a cache line. Moving or swapping it moves no bytes.
class CAlignedBuffer
{
public:
    static constexpr size_t kAlignment = 64;

    enum class Fill
    {
        None,
        Zero,  ///< Costs nothing for the pages of a large block that are never written.
    };

    CAlignedBuffer() = default;
    ~CAlignedBuffer() { ZQ_AlignedFree(m_pData); }
    CAlignedBuffer(CAlignedBuffer&& other) noexcept { Swap(other); }
    CAlignedBuffer& operator=(CAlignedBuffer other) noexcept
    {
        Swap(other);
        return *this;
    }

    /// Replaces the block by one of nSize bytes (none for 0) that starts with the first nKeep bytes of the old one.
    /// A failure leaves the old block.
    [[nodiscard]] bool Allocate(size_t nSize, Fill fill = Fill::None, size_t nKeep = 0)
    {
        CAlignedBuffer fresh;
        if (nSize != 0)
        {
            const auto allocate = fill == Fill::Zero ? ZQ_AlignedCalloc : ZQ_AlignedMalloc;
            fresh.m_pData = static_cast<uint8_t*>(allocate(nSize, kAlignment));
            if (!fresh.m_pData)
                return false;
            fresh.m_nSize = nSize;
            std::copy_n(m_pData, std::min({nKeep, nSize, m_nSize}), fresh.m_pData);
        }
        Swap(fresh);
        return true;
    }

    /// Allocates only when the block is too small, and then keeps nothing.
    [[nodiscard]] bool Reserve(size_t nSize, Fill fill = Fill::None)
    {
        return nSize <= m_nSize || Allocate(nSize, fill);
    }

    /// Takes the block's memory now, since the first write to a page costs many times a later one. The bytes stay.
    void MakeResident();

    void Release() { *this = CAlignedBuffer(); }

    void Swap(CAlignedBuffer& other) noexcept
    {
        std::swap(m_pData, other.m_pData);
        std::swap(m_nSize, other.m_nSize);
    }

    explicit operator bool() const { return m_pData != nullptr; }
    uint8_t* Data() const { return m_pData; }
    size_t Size() const { return m_nSize; }
    std::span<uint8_t> Bytes() const { return {m_pData, m_nSize}; }

    /// The block as storage for a plain record; the caller sized it for one.
    template <typename Record>
    Record* As() const
    {
        return reinterpret_cast<Record*>(m_pData);
    }

private:
    uint8_t* m_pData = nullptr;
    size_t m_nSize = 0;
};
