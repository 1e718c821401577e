#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace GenApi_3_0 {

/// What nodes pass to each other. It holds every 64-bit integer and every double exactly, so references may cross
/// types.
using Number = long double;
static_assert(std::numeric_limits<Number>::digits >= 64);

constexpr int64_t kMinInteger = std::numeric_limits<int64_t>::min();
constexpr int64_t kMaxInteger = std::numeric_limits<int64_t>::max();
constexpr double kMaxFloat = std::numeric_limits<double>::max();

/// Rounds to the nearest and saturates. Not-a-number gives 0.
int64_t ToInteger(Number value);

std::string_view Trim(std::string_view text);

/// Decimal or 0x. One with the top of 64 bits set is the negative number with those bits.
std::optional<int64_t> ParseInteger(std::string_view text);
/// An integer as above, or a floating-point literal.
std::optional<Number> ParseNumber(std::string_view text);
/// As ParseNumber, but a large integer stays positive.
std::optional<Number> ParseMagnitude(std::string_view text);
std::optional<bool> ParseBoolean(std::string_view text);

/// The shortest text that reads back as the same value.
std::string FormatFloat(double fValue);
std::string FormatFloat(float fValue);
std::string FormatNumber(Number value);

enum class Representation
{
    Decimal,
    HexNumber,
    IPV4Address,
    MACAddress,
};

std::string FormatInteger(int64_t nValue, Representation representation);
/// Takes the text of any representation.
std::optional<int64_t> ParseFormattedInteger(std::string_view text);

}  // namespace GenApi_3_0
