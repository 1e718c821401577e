#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace nsWaybill {

constexpr uint32_t kScratchAlignment = 128;

/// The bytes that Scratch::Take uses up for an array.
template <typename T>
constexpr uint64_t ZQB_ArrayMemSize(uint64_t nCount)
{
    return (nCount * sizeof(T) + kScratchAlignment - 1) / kScratchAlignment * kScratchAlignment;
}

/**
 * The unused rest of a caller's working memory, which must be as large as the operation's size function says.
 *
 * It is passed by value, so what a function takes is free again when the function returns.
 */
class Scratch
{
public:
    Scratch(void* pBase, uint64_t nSize) : m_free(static_cast<std::byte*>(pBase), nSize) {}

    bool IsNull() const { return m_free.data() == nullptr; }

    /// Uninitialised room for nCount elements.
    template <typename T>
    std::span<T> Take(uint64_t nCount)
    {
        const std::span<T> array(reinterpret_cast<T*>(m_free.data()), nCount);
        m_free = m_free.subspan(ZQB_ArrayMemSize<T>(nCount));
        return array;
    }

    template <typename T>
    uint64_t Capacity() const
    {
        return m_free.size() / kScratchAlignment * kScratchAlignment / sizeof(T);
    }

private:
    std::span<std::byte> m_free;
};

}  // namespace nsWaybill
