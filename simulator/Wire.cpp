/*
 * Reads numbers and text out of packet bytes and lays out packets by offset: reads past the end
 * give zeros or a shorter field, while writes first grow the packet with zeros.
 */
#include "simulator/Wire.h"

#include <cstring>

namespace sim {
namespace {

uint32_t BigEndian(ByteView bytes, size_t nOffset, size_t nWidth)
{
    uint32_t nValue = 0;
    for (size_t i = nOffset; i < nOffset + nWidth; ++i)
        nValue = nValue << 8 | (i < bytes.size() ? bytes[i] : 0);
    return nValue;
}

}  // namespace

uint16_t Be16(ByteView bytes, size_t nOffset)
{
    return static_cast<uint16_t>(BigEndian(bytes, nOffset, 2));
}

uint32_t Be32(ByteView bytes, size_t nOffset)
{
    return BigEndian(bytes, nOffset, 4);
}

std::string TextAt(ByteView bytes, size_t nOffset, size_t nWidth)
{
    const ByteView field = Slice(bytes, nOffset, nWidth);
    return {field.begin(), std::ranges::find(field, 0)};
}

Bytes Pattern(size_t nSize, uint64_t nSeed)
{
    Bytes bytes(nSize);
    // The added one keeps seed 0 from giving a zero state, which the shifts and XORs below could
    // never leave.
    uint64_t nState = (nSeed + 1) * 0x9E3779B97F4A7C15;
    for (size_t i = 0; i < nSize; i += sizeof nState)
    {
        nState ^= nState << 13;
        nState ^= nState >> 7;
        nState ^= nState << 17;
        // The last word is cut to what is left, so 10 bytes take 8 and then 2.
        std::memcpy(&bytes[i], &nState, std::min(sizeof nState, nSize - i));
    }
    return bytes;
}

CPacket& CPacket::Number(size_t nOffset, uint64_t nValue, size_t nWidth, bool bBigEndian)
{
    m_bytes.resize(std::max(m_bytes.size(), nOffset + nWidth));
    // Runs from the low byte up: 0x0102 in two big-endian bytes puts 0x02 at nOffset + 1, then
    // 0x01 at nOffset.
    for (size_t i = 0; i < nWidth; ++i)
        m_bytes[nOffset + (bBigEndian ? nWidth - 1 - i : i)] = static_cast<uint8_t>(nValue >> 8 * i);
    return *this;
}

CPacket& CPacket::Text(size_t nOffset, std::string_view text, size_t nWidth)
{
    // The zeros go first, so that a shorter text leaves nothing of an earlier one behind it.
    return Put(nOffset, Bytes(nWidth)).Put(nOffset, View(text.substr(0, nWidth)));
}

CPacket& CPacket::Put(size_t nOffset, ByteView bytes)
{
    m_bytes.resize(std::max(m_bytes.size(), nOffset + bytes.size()));
    std::ranges::copy(bytes, m_bytes.data() + nOffset);
    return *this;
}

CPacket& CPacket::PadToWord()
{
    m_bytes.resize((m_bytes.size() + 3) / 4 * 4);
    return *this;
}

}  // namespace sim
