#include "genapi/Number.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace GenApi_3_0 {
namespace {

template <typename Value, typename... Base>
std::optional<Value> ParseWhole(std::string_view text, Base... nBase)
{
    Value value{};
    const auto [pEnd, error] = std::from_chars(text.data(), text.data() + text.size(), value, nBase...);
    if (error != std::errc() || pEnd != text.data() + text.size())
        return std::nullopt;
    return value;
}

/// Returns whether it was a minus.
bool RemoveSign(std::string_view& text)
{
    const bool bNegative = text.starts_with('-');
    if (bNegative || text.starts_with('+'))
        text.remove_prefix(1);
    return bNegative;
}

std::optional<uint64_t> ParseUnsigned(std::string_view text)
{
    if (text.starts_with("0x") || text.starts_with("0X"))
        return ParseWhole<uint64_t>(text.substr(2), 16);
    return ParseWhole<uint64_t>(text, 10);
}

std::optional<double> ParseFloat(std::string_view text)
{
    if (const auto value = ParseWhole<double>(text))
        return value;
    // Descriptions write "no limit" as the largest double, and round it upwards.
    if (const auto wide = ParseWhole<Number>(text))
        return std::fabs(*wide) < 1 ? 0 : kMaxFloat;
    return std::nullopt;
}

/// Bytes between separators, the most significant first.
std::optional<int64_t> ParseBytes(std::string_view text, char chSeparator, int nCount, int nBase)
{
    int64_t nValue = 0;
    for (int i = 1; i <= nCount; ++i)
    {
        const size_t nEnd = text.find(chSeparator);
        const auto byte = ParseWhole<uint8_t>(text.substr(0, nEnd), nBase);
        if (!byte || (nEnd == text.npos) != (i == nCount))
            return std::nullopt;
        nValue = nValue << 8 | *byte;
        text.remove_prefix(nEnd + 1);
    }
    return nValue;
}

template <typename Real>
std::string Shortest(Real value)
{
    char chText[32];
    return {chText, std::to_chars(chText, std::end(chText), value).ptr};
}

}  // namespace

int64_t ToInteger(Number value)
{
    if (value >= kMaxInteger)
        return kMaxInteger;
    if (value <= kMinInteger)
        return kMinInteger;
    return std::isnan(value) ? 0 : std::llround(value);
}

std::string_view Trim(std::string_view text)
{
    const auto isSpace = [](char ch) { return ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<int64_t> ParseInteger(std::string_view text)
{
    text = Trim(text);
    const bool bNegative = RemoveSign(text);
    const auto magnitude = ParseUnsigned(text);
    if (!magnitude || (bNegative && *magnitude > static_cast<uint64_t>(kMinInteger)))
        return std::nullopt;
    return static_cast<int64_t>(bNegative ? 0 - *magnitude : *magnitude);
}

std::optional<Number> ParseNumber(std::string_view text)
{
    if (const auto integer = ParseInteger(text))
        return *integer;
    return ParseMagnitude(text);
}

std::optional<Number> ParseMagnitude(std::string_view text)
{
    text = Trim(text);
    const Number sign = RemoveSign(text) ? -1 : 1;
    if (const auto integer = ParseUnsigned(text))
        return sign * *integer;
    if (const auto real = ParseFloat(text); real && !text.starts_with('-'))
        return sign * *real;
    return std::nullopt;
}

std::optional<bool> ParseBoolean(std::string_view text)
{
    text = Trim(text);
    if (text == "true" || text == "True")
        return true;
    if (text == "false" || text == "False")
        return false;
    if (const auto integer = ParseInteger(text))
        return *integer != 0;
    return std::nullopt;
}

std::string FormatFloat(double fValue)
{
    return Shortest(fValue);
}

std::string FormatFloat(float fValue)
{
    return Shortest(fValue);
}

std::string FormatNumber(Number value)
{
    const int64_t nValue = ToInteger(value);
    return nValue == value ? std::to_string(nValue) : Shortest(static_cast<double>(value));
}

std::string FormatInteger(int64_t nValue, Representation representation)
{
    const auto nBits = static_cast<uint64_t>(nValue);
    const auto byte = [nBits](int nIndex) { return static_cast<unsigned>(nBits >> 8 * nIndex & 0xFF); };

    char chText[24];
    if (representation == Representation::HexNumber)
        std::snprintf(chText, sizeof chText, "0x%" PRIx64, nBits);
    else if (representation == Representation::IPV4Address && nBits >> 32 == 0)
        std::snprintf(chText, sizeof chText, "%u.%u.%u.%u", byte(3), byte(2), byte(1), byte(0));
    else if (representation == Representation::MACAddress && nBits >> 48 == 0)
        std::snprintf(chText, sizeof chText, "%02x:%02x:%02x:%02x:%02x:%02x", byte(5), byte(4), byte(3), byte(2),
                      byte(1), byte(0));
    else
        return std::to_string(nValue);
    return chText;
}

std::optional<int64_t> ParseFormattedInteger(std::string_view text)
{
    text = Trim(text);
    if (text.find('.') != text.npos)
        return ParseBytes(text, '.', 4, 10);
    if (text.find(':') != text.npos)
        return ParseBytes(text, ':', 6, 16);
    return ParseInteger(text);
}

}  // namespace GenApi_3_0
