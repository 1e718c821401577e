// Texts in the fixed fields of records.
#pragma once

#include <cstring>
#include <string_view>

/// The text in a field, which a device may fill without a terminator.
template <typename Char, size_t N>
requires(sizeof(Char) == 1) std::string_view FieldText(const Char (&field)[N])
{
    const auto* pText = reinterpret_cast<const char*>(field);
    return {pText, strnlen(pText, N)};
}

/// Copies as much as fits beside a terminator and clears the rest of the field. False when the text was cut.
template <typename Char, size_t N>
requires(sizeof(Char) == 1) bool CopyText(Char (&field)[N], std::string_view text)
{
    const size_t nCopied = text.copy(reinterpret_cast<char*>(field), N - 1);
    std::memset(field + nCopied, 0, N - nCopied);
    return nCopied == text.size();
}

/// For a caller's text, which may be null.
inline std::string_view TextOrEmpty(const char* pText)
{
    return pText ? pText : "";
}
