#pragma once

#include "common/ByteReader.h"

#include <algorithm>

/// A bounded cursor that fills a buffer. What does not fit is left out, with all that follows, and Overrun says so.
class ByteWriter
{
public:
    explicit ByteWriter(std::span<uint8_t> buffer) : m_buffer(buffer) {}

    bool Overrun() const { return m_bOverrun; }
    size_t Position() const { return m_nPosition; }
    ByteView Written() const { return m_buffer.first(m_nPosition); }

    ByteWriter& Bytes(ByteView bytes)
    {
        if (const auto room = Take(bytes.size()); !room.empty())
            std::memcpy(room.data(), bytes.data(), bytes.size());
        return *this;
    }

    ByteWriter& Zeros(size_t nLength)
    {
        const auto room = Take(nLength);
        std::fill(room.begin(), room.end(), 0);
        return *this;
    }

    /// A text field of this width, padded with zeros. A text that fills it has no terminator.
    ByteWriter& Text(std::string_view text, size_t nWidth)
    {
        text = text.substr(0, nWidth);
        return Bytes(AsBytes(text)).Zeros(nWidth - text.size());
    }

    ByteWriter& U8(uint8_t nValue) { return Bytes(AsBytes(&nValue, sizeof nValue)); }
    ByteWriter& U16Le(uint16_t nValue) { return Bytes(AsBytes(&nValue, sizeof nValue)); }
    ByteWriter& U32Le(uint32_t nValue) { return Bytes(AsBytes(&nValue, sizeof nValue)); }
    ByteWriter& U64Le(uint64_t nValue) { return Bytes(AsBytes(&nValue, sizeof nValue)); }
    ByteWriter& U16Be(uint16_t nValue) { return U16Le(__builtin_bswap16(nValue)); }
    ByteWriter& U32Be(uint32_t nValue) { return U32Le(__builtin_bswap32(nValue)); }
    ByteWriter& U64Be(uint64_t nValue) { return U64Le(__builtin_bswap64(nValue)); }

private:
    std::span<uint8_t> Take(size_t nLength)
    {
        if (m_bOverrun || nLength > m_buffer.size() - m_nPosition)
        {
            m_bOverrun = true;
            return {};
        }
        m_nPosition += nLength;
        return m_buffer.subspan(m_nPosition - nLength, nLength);
    }

    std::span<uint8_t> m_buffer;
    size_t m_nPosition = 0;
    bool m_bOverrun = false;
};
