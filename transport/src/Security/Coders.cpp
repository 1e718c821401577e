#include "Security/Security.h"

#include <algorithm>

namespace {

constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kBase64Padding = '=';

// Whoever issues reset words must expect these two. They are not known to match any issuing service.
constexpr std::string_view kDeviceCodeVersion{"\x01\x00\x00\x00", 4};
constexpr std::string_view kDeviceCodeTag = "ZQLYNSOR01";

enum class DeviceCodeItem : char
{
    Tag = 1,
    DeviceValue = 2,
    DeviceData = 5,
};

void tlv_append(std::string& out, DeviceCodeItem type, std::string_view value)
{
    out += static_cast<char>(type);
    out += static_cast<char>(value.size() >> 8);
    out += static_cast<char>(value.size());
    out += value;
}

}  // namespace

std::string bytes_to_hex(std::span<const uint8_t> bytes)
{
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const uint8_t nByte : bytes)
    {
        hex += kDigits[nByte >> 4];
        hex += kDigits[nByte & 0x0F];
    }
    return hex;
}

std::string base64_encode(std::string_view bytes)
{
    std::string text;
    for (size_t nAt = 0; nAt < bytes.size(); nAt += 3)
    {
        const std::string_view group = bytes.substr(nAt, 3);
        uint32_t nBits = 0;
        for (size_t i = 0; i < 3; ++i)
            nBits = nBits << 8 | (i < group.size() ? static_cast<uint8_t>(group[i]) : 0);
        for (size_t i = 0; i < 4; ++i)
            text += i <= group.size() ? kBase64Alphabet[nBits >> (18 - 6 * i) & 0x3F] : kBase64Padding;
    }
    return text;
}

std::optional<std::string> base64_decode(std::string_view text)
{
    std::string bytes;
    for (size_t nAt = 0; nAt < text.size(); nAt += 4)
    {
        const std::string_view group = text.substr(nAt, 4);
        const std::string_view digits = group.substr(0, group.find(kBase64Padding));
        if (group.size() < 4 || digits.size() < 2 || digits.find_first_not_of(kBase64Alphabet) != digits.npos)
            return std::nullopt;

        uint32_t nBits = 0;
        for (size_t i = 0; i < 4; ++i)
            nBits = nBits << 6 | (i < digits.size() ? static_cast<uint32_t>(kBase64Alphabet.find(digits[i])) : 0);
        for (size_t i = 0; i + 1 < digits.size(); ++i)
            bytes += static_cast<char>(nBits >> (16 - 8 * i));
        if (digits.size() < 4)
            break;
    }
    return bytes;
}

int generate_resetstring(std::string_view deviceText, uint32_t nDeviceValue, std::string_view serialNumber,
                         std::span<char> output, size_t& nLength)
{
    const auto deviceData = base64_decode(deviceText);
    if (!deviceData || deviceData->size() > UINT16_MAX)
        return kSecurityBadInput;

    std::string littleEndianValue;
    for (int nShift = 0; nShift < 32; nShift += 8)
        littleEndianValue += static_cast<char>(nDeviceValue >> nShift);

    std::string items(kDeviceCodeVersion);
    tlv_append(items, DeviceCodeItem::Tag, kDeviceCodeTag);
    tlv_append(items, DeviceCodeItem::DeviceValue, littleEndianValue);
    tlv_append(items, DeviceCodeItem::DeviceData, *deviceData);

    const std::string code = base64_encode(items).append(".").append(serialNumber);
    if (code.size() > output.size())
        return kSecurityOutputTooSmall;
    std::copy_n(code.c_str(), std::min(code.size() + 1, output.size()), output.data());
    nLength = code.size();
    return 0;
}
