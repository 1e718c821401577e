#include "genapi/RegisterNodes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>

namespace GenApi_3_0 {
namespace {

constexpr size_t kMaxCachedLength = 0x10000;      // Longer registers are data windows, whose bytes are used once.
constexpr int64_t kMaxBufferedLength = 0x100000;  // For a register that is read whole, as a text.

}  // namespace

void CPortNode::SetProperty(const Element& property)
{
    if (property.tag == Tag::ChunkID || property.tag == Tag::pChunkID || property.tag == Tag::EventID)
        m_bConnectable = false;
    else
        CNode::SetProperty(property);
}

bool CPortNode::Connect(IPort* pPort)
{
    if (m_bConnectable)
        m_pPort = pPort;
    return m_bConnectable;
}

void CPortNode::Read(void* pBuffer, int64_t nAddress, int64_t nLength)
{
    if (!m_pPort)
        Raise<AccessException>("is not connected");
    m_pPort->Read(pBuffer, nAddress, nLength);
}

void CPortNode::Write(const void* pBuffer, int64_t nAddress, int64_t nLength)
{
    if (!m_pPort)
        Raise<AccessException>("is not connected");

    const auto nStart = static_cast<uint64_t>(nAddress);
    for (RegisterImage* pImage : m_images)
        if (pImage->nAddress - nStart < static_cast<uint64_t>(nLength) ||
            nStart - pImage->nAddress < pImage->bytes.size())
            pImage->bCurrent = false;
    m_pPort->Write(pBuffer, nAddress, nLength);
}

void CRegister::SetProperty(const Element& property)
{
    const std::string_view text = property.text;
    // clang-format off
    switch (property.tag)
    {
    case Tag::Address:       m_nAddress += static_cast<uint64_t>(ToInteger(Literal(text))); break;
    case Tag::pAddress:      m_addressNodes.push_back(LinkTo(text, Role::Condition)); break;
    case Tag::IntSwissKnife: m_addressNodes.push_back(LinkTo(property.pNode, Role::Condition)); break;
    case Tag::pIndex:        AddIndex(property); break;
    case Tag::Length:        m_length = {Literal(text)}; break;
    case Tag::pLength:       m_length = Reference(text, Role::Condition); break;
    case Tag::Endianess:     m_bBigEndian = text == "BigEndian"; break;
    case Tag::pPort:         m_pPort = dynamic_cast<CPortNode*>(LinkTo(text, Role::Condition)); break;
    case Tag::AccessMode:
        m_accessMode = ParseAccessMode(text);
        m_bDeviceReadable |= IsReadable(m_accessMode);
        break;
    default: CValueNode::SetProperty(property);
    }
    // clang-format on
}

void CRegister::AddIndex(const Element& property)
{
    Index index{LinkTo(property.text, Role::Condition)};
    if (property.bKeyIsNode)
        index.stride = Reference(property.key, Role::Condition);
    else if (!property.key.empty())
        index.stride = {Literal(property.key)};
    m_indices.push_back(index);
}

void CRegister::Finish()
{
    if (m_pPort)
        m_pPort->Watch(*m_pImage);
    else
        Disable("has no port");
}

int64_t CRegister::GetAddress()
{
    const Step step(*this);
    RequireEnabled();
    const auto bits = [](Number value) { return static_cast<uint64_t>(ToInteger(value)); };

    uint64_t nAddress = m_nAddress;
    for (CNode* pNode : m_addressNodes)
        nAddress += bits(pNode->Read());
    for (const auto& [pIndex, stride] : m_indices)
        nAddress += bits(pIndex->Read()) * bits(stride.value_or(m_length).Read());
    return static_cast<int64_t>(nAddress);
}

int64_t CRegister::GetLength()
{
    RequireEnabled();
    const int64_t nLength = ToInteger(m_length.Read());
    if (nLength < 0)
        Raise<PropertyException>("has a negative length");
    return nLength;
}

void CRegister::RequireLength(int64_t nLength)
{
    if (nLength < 0 || nLength > GetLength())
        Raise<OutOfRangeException>("cannot move " + std::to_string(nLength) + " bytes");
}

void CRegister::Get(uint8_t* pBuffer, int64_t nLength, bool bIgnoreCache)
{
    const Step step(*this);
    RequireReadable();
    RequireLength(nLength);
    if (nLength > 0)
        Fetch({pBuffer, static_cast<size_t>(nLength)}, bIgnoreCache);
}

void CRegister::Set(const uint8_t* pBuffer, int64_t nLength)
{
    const Step step(*this);
    RequireWritable();
    RequireLength(nLength);
    if (nLength > 0)
        Change([&] { Store({pBuffer, static_cast<size_t>(nLength)}); });
}

void CRegister::Fetch(std::span<uint8_t> bytes, bool bIgnoreCache)
{
    const int64_t nAddress = GetAddress();
    if (!bIgnoreCache && !IsVolatile() && m_pImage->Holds(nAddress, bytes.size()))
    {
        std::ranges::copy(m_pImage->bytes, bytes.begin());
        return;
    }
    DropCache();
    m_pPort->Read(bytes.data(), nAddress, std::ssize(bytes));
    Remember(nAddress, bytes);
}

void CRegister::Store(std::span<const uint8_t> bytes)
{
    const int64_t nAddress = GetAddress();
    m_pPort->Write(bytes.data(), nAddress, std::ssize(bytes));
    if (m_caching == Caching::WriteThrough)
        Remember(nAddress, bytes);
    if (!m_bDeviceReadable && !IsVolatile() && bytes.size() <= sizeof(uint64_t))
        m_pPort->WrittenBits(nAddress) = ToBits(bytes);
}

void CRegister::Remember(uint64_t nAddress, std::span<const uint8_t> bytes)
{
    if (IsVolatile() || bytes.size() > kMaxCachedLength)
        return;
    m_pImage->bytes.assign(bytes.begin(), bytes.end());
    m_pImage->nAddress = nAddress;
    m_pImage->bCurrent = true;
}

uint64_t CRegister::ToBits(std::span<const uint8_t> bytes) const
{
    uint64_t nBits = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        nBits = nBits << 8 | bytes[m_bBigEndian ? i : bytes.size() - 1 - i];
    return nBits;
}

uint64_t CRegister::FetchBits(size_t nLength, bool bIgnoreCache)
{
    std::array<uint8_t, 8> buffer{};
    const auto bytes = std::span(buffer).first(nLength);
    Fetch(bytes, bIgnoreCache);
    return ToBits(bytes);
}

void CRegister::StoreBits(size_t nLength, uint64_t nBits)
{
    std::array<uint8_t, 8> buffer{};
    for (size_t i = 0; i < nLength; ++i, nBits >>= 8)
        buffer.at(m_bBigEndian ? nLength - 1 - i : i) = static_cast<uint8_t>(nBits);
    Store(std::span(buffer).first(nLength));
}

uint64_t CRegister::BitsToKeep(size_t nLength)
{
    return m_bDeviceReadable ? FetchBits(nLength, false) : m_pPort->WrittenBits(GetAddress());
}

void CRegister::ForgetBits(uint64_t nMask)
{
    if (!m_bDeviceReadable)
        m_pPort->WrittenBits(GetAddress()) &= ~nMask;
}

std::vector<uint8_t> CRegister::WholeBuffer()
{
    const int64_t nLength = GetLength();
    if (nLength > kMaxBufferedLength)
        Raise<OutOfRangeException>("is too long to be a text");
    return std::vector<uint8_t>(static_cast<size_t>(nLength));
}

gcstring CRegister::ToString(bool, bool bIgnoreCache)
{
    std::vector<uint8_t> bytes = WholeBuffer();
    Get(bytes.data(), std::ssize(bytes), bIgnoreCache);

    constexpr char kDigits[] = "0123456789abcdef";
    gcstring text = "0x";
    for (const uint8_t nByte : bytes)
        text += {kDigits[nByte >> 4], kDigits[nByte & 15]};
    return text;
}

void CRegister::FromString(const gcstring& text)
{
    std::string_view digits = Trim(text);
    if (digits.starts_with("0x") || digits.starts_with("0X"))
        digits.remove_prefix(2);

    std::vector<uint8_t> bytes;
    for (; !digits.empty(); digits.remove_prefix(2))
        if (digits.size() < 2 ||
            std::from_chars(&digits[0], &digits[1] + 1, bytes.emplace_back(), 16).ptr != &digits[1] + 1)
            Raise<InvalidArgumentException>("takes only pairs of hexadecimal digits");
    Set(bytes.data(), std::ssize(bytes));
}

void CIntRegister::SetProperty(const Element& property)
{
    if (property.tag == Tag::LSB)
        m_lsb = ToInteger(Literal(property.text));
    else if (property.tag == Tag::MSB)
        m_msb = ToInteger(Literal(property.text));
    else if (property.tag == Tag::Bit)
        m_lsb = m_msb = ToInteger(Literal(property.text));
    else if (property.tag == Tag::Sign)
        m_bSigned = property.text == "Signed";
    else
        CRegister::SetProperty(property);
}

CIntRegister::Field CIntRegister::Locate()
{
    const int64_t nLength = GetLength();
    if (nLength < 1 || nLength > 8)
        Raise<PropertyException>("has a length that no integer has");

    // A big-endian register numbers its bits from the top.
    const int64_t nLast = 8 * nLength - 1;
    const auto [nLow, nHigh] =
        std::minmax({m_lsb.value_or(m_bBigEndian ? nLast : 0), m_msb.value_or(m_bBigEndian ? 0 : nLast)});
    if (nLow < 0 || nHigh > nLast)
        Raise<PropertyException>("has bits outside its register");
    return {static_cast<size_t>(nLength), static_cast<int>(m_bBigEndian ? nLast - nHigh : nLow),
            static_cast<int>(nHigh - nLow + 1)};
}

Number CIntRegister::DoRead(bool bIgnoreCache)
{
    const Field field = Locate();
    uint64_t nBits = FetchBits(field.nLength, bIgnoreCache) >> field.nShift & field.Mask();
    if (m_bSigned && nBits >> (field.nWidth - 1))
        nBits |= ~field.Mask();
    return static_cast<int64_t>(nBits);
}

void CIntRegister::DoWrite(Number value)
{
    const Field field = Locate();
    uint64_t nBits = (static_cast<uint64_t>(ToInteger(value)) & field.Mask()) << field.nShift;
    if (static_cast<size_t>(field.nWidth) < 8 * field.nLength)
        nBits |= BitsToKeep(field.nLength) & ~(field.Mask() << field.nShift);
    StoreBits(field.nLength, nBits);
}

void CIntRegister::ForgetWrite()
{
    const Field field = Locate();
    ForgetBits(field.Mask() << field.nShift);
}

Number CIntRegister::DoMin()
{
    return m_bSigned ? -CIntRegister::DoMax() - 1 : 0;
}

Number CIntRegister::DoMax()
{
    const uint64_t nMask = Locate().Mask();
    return m_bSigned ? nMask >> 1 : nMask;
}

bool CFloatRegister::IsSinglePrecision()
{
    const int64_t nLength = GetLength();
    if (nLength != sizeof(float) && nLength != sizeof(double))
        Raise<PropertyException>("has a length that no float has");
    return nLength == sizeof(float);
}

Number CFloatRegister::DoRead(bool bIgnoreCache)
{
    if (IsSinglePrecision())
        return std::bit_cast<float>(static_cast<uint32_t>(FetchBits(sizeof(float), bIgnoreCache)));
    return std::bit_cast<double>(FetchBits(sizeof(double), bIgnoreCache));
}

void CFloatRegister::DoWrite(Number value)
{
    if (IsSinglePrecision())
        StoreBits(sizeof(float), std::bit_cast<uint32_t>(static_cast<float>(value)));
    else
        StoreBits(sizeof(double), std::bit_cast<uint64_t>(static_cast<double>(value)));
}

gcstring CStringRegister::GetValue(bool, bool bIgnoreCache)
{
    std::vector<uint8_t> bytes = WholeBuffer();
    Get(bytes.data(), std::ssize(bytes), bIgnoreCache);
    return {bytes.begin(), std::ranges::find(bytes, 0)};
}

void CStringRegister::SetValue(const gcstring& text)
{
    const Step step(*this);
    RequireWritable();
    std::vector<uint8_t> bytes = WholeBuffer();
    if (text.size() > bytes.size())
        Raise<OutOfRangeException>("takes at most " + std::to_string(bytes.size()) + " characters");
    std::ranges::copy(text, bytes.begin());
    Set(bytes.data(), std::ssize(bytes));
}

}  // namespace GenApi_3_0
