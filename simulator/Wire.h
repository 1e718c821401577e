#pragma once

// The simulator's own byte handling. It shares none with the libraries, so that one mistake cannot sit on both ends.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

inline ByteView View(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline Bytes Copy(ByteView bytes)
{
    return {bytes.begin(), bytes.end()};
}

/// The part of the range that the bytes hold.
inline ByteView Slice(ByteView bytes, size_t nOffset, size_t nLength = SIZE_MAX)
{
    return nOffset < bytes.size() ? bytes.subspan(nOffset, std::min(nLength, bytes.size() - nOffset)) : ByteView();
}

/// Bytes beyond the end read as zero.
uint16_t Be16(ByteView bytes, size_t nOffset);
uint32_t Be32(ByteView bytes, size_t nOffset);

/// A text field, up to its terminator if it has one.
std::string TextAt(ByteView bytes, size_t nOffset, size_t nWidth);

/// Bytes that differ from seed to seed and do not repeat, for payloads that must arrive exact.
Bytes Pattern(size_t nSize, uint64_t nSeed = 1);

/// Lays out a packet by offsets, the way the protocol tables list it. It grows, zero-filled, to hold each field.
class CPacket
{
public:
    explicit CPacket(size_t nSize = 0) : m_bytes(nSize) {}
    explicit CPacket(Bytes bytes) : m_bytes(std::move(bytes)) {}

    CPacket& U8(size_t nOffset, uint8_t nValue) { return Number(nOffset, nValue, 1, true); }
    CPacket& Be16(size_t nOffset, uint16_t nValue) { return Number(nOffset, nValue, 2, true); }
    CPacket& Be32(size_t nOffset, uint32_t nValue) { return Number(nOffset, nValue, 4, true); }
    CPacket& Be64(size_t nOffset, uint64_t nValue) { return Number(nOffset, nValue, 8, true); }
    CPacket& Le16(size_t nOffset, uint16_t nValue) { return Number(nOffset, nValue, 2, false); }
    CPacket& Le32(size_t nOffset, uint32_t nValue) { return Number(nOffset, nValue, 4, false); }
    CPacket& Le64(size_t nOffset, uint64_t nValue) { return Number(nOffset, nValue, 8, false); }
    CPacket& Number(size_t nOffset, uint64_t nValue, size_t nWidth, bool bBigEndian);

    /// A zero-padded field; a text that fills it has no terminator.
    CPacket& Text(size_t nOffset, std::string_view text, size_t nWidth);
    CPacket& Put(size_t nOffset, ByteView bytes);
    CPacket& Append(ByteView bytes) { return Put(m_bytes.size(), bytes); }
    CPacket& PadToWord();

    size_t Size() const { return m_bytes.size(); }
    Bytes Take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

}  // namespace sim
