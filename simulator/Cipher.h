#pragma once

// The device's side of the account service's cryptography.

#include <optional>
#include <string>
#include <string_view>

namespace sim {

std::string RandomText(size_t nLength);

/// 64 upper-case hex digits.
std::string HexDigest(std::string_view text);

/// 9999 rounds of digesting the text followed by the challenge.
std::string Stretch(std::string text, std::string_view challenge);

/// AES-128-CBC with the key as its own IV and PKCS#7 padding, from base64. Nothing if the padding is wrong.
std::optional<std::string> Decipher(std::string_view base64, std::string_view key);

/// PKCS#1 v1.5 under a public key given as the base64 of its PEM text; the result is base64.
std::optional<std::string> EncipherFor(std::string_view publicKey, std::string_view text);

}  // namespace sim
