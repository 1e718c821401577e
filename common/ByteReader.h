#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

using ByteView = std::span<const uint8_t>;

inline ByteView AsBytes(const void* pData, size_t nLength)
{
    return {static_cast<const uint8_t*>(pData), nLength};
}

inline ByteView AsBytes(std::string_view text)
{
    return AsBytes(text.data(), text.size());
}

inline std::string_view AsText(ByteView bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

/// A bounded cursor over bytes from a peer. Once a step has left the bytes, it and every later read give 0 or nothing,
/// so a parser reads its fields and then asks Overrun once.
class ByteReader
{
public:
    static_assert(std::endian::native == std::endian::little);

    explicit ByteReader(ByteView bytes) : m_bytes(bytes) {}

    bool Overrun() const { return m_bOverrun; }
    size_t Position() const { return m_nPosition; }
    size_t Remaining() const { return m_bOverrun ? 0 : m_bytes.size() - m_nPosition; }

    ByteReader& Seek(uint64_t nPosition)
    {
        m_nPosition = 0;
        return Skip(nPosition);
    }

    ByteReader& Skip(uint64_t nLength)
    {
        Bytes(nLength);
        return *this;
    }

    ByteView Bytes(uint64_t nLength)
    {
        if (m_bOverrun || nLength > Remaining())
        {
            m_bOverrun = true;
            return {};
        }
        m_nPosition += nLength;
        return m_bytes.subspan(m_nPosition - nLength, nLength);
    }

    ByteView Rest() { return Bytes(Remaining()); }

    /// A text field of this width, up to its terminator if it has one.
    std::string_view Text(uint64_t nWidth)
    {
        const std::string_view field = AsText(Bytes(nWidth));
        return field.substr(0, field.find('\0'));
    }

    /// Fills an array or a plain value with the next bytes as they are.
    template <typename Plain>
    void CopyTo(Plain& destination)
    {
        if (const ByteView bytes = Bytes(sizeof destination); !bytes.empty())
            std::memcpy(&destination, bytes.data(), sizeof destination);
    }

    uint8_t U8() { return Next<uint8_t>(); }
    uint16_t U16Le() { return Next<uint16_t>(); }
    uint32_t U32Le() { return Next<uint32_t>(); }
    uint64_t U64Le() { return Next<uint64_t>(); }
    float F32Le() { return Next<float>(); }
    uint16_t U16Be() { return __builtin_bswap16(U16Le()); }
    uint32_t U32Be() { return __builtin_bswap32(U32Le()); }
    uint64_t U64Be() { return __builtin_bswap64(U64Le()); }
    float F32Be() { return std::bit_cast<float>(U32Be()); }

private:
    template <typename Number>
    Number Next()
    {
        Number value{};
        CopyTo(value);
        return value;
    }

    ByteView m_bytes;
    size_t m_nPosition = 0;
    bool m_bOverrun = false;
};
