#pragma once

/// The cryptography of the devices' account commands. Algorithms and parameters are what the devices speak.
///
/// A function that can fail returns 0, one of the reasons below, or mbedTLS's own negative code.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

constexpr int kSecurityBadInput = -1;
constexpr int kSecurityOutputTooSmall = -2;

constexpr size_t kSha256HexLength = 64;
constexpr size_t kAesKeyLength = 16;

/// Upper case, as all hex texts here.
std::string bytes_to_hex(std::span<const uint8_t> bytes);

std::string base64_encode(std::string_view bytes);

/// Decodes up to the first padded group. Nothing for a foreign character or an incomplete group.
std::optional<std::string> base64_decode(std::string_view text);

int sha256_hex(std::string_view text, std::string& hex);
int sha256_hex_concat(std::string_view first, std::string_view second, std::string& hex);

/// Replaces the text by the digest of itself and the random string, 9999 times.
int password_stretch(std::string_view text, std::string_view random, std::string& stretched);

/// Letters and digits fit for key material.
int random_alnum_string(size_t nLength, std::string& text);

/// With PKCS#7 padding. The ciphertext comes as base64.
int aes128_cbc_encrypt(std::string_view key, std::string_view iv, std::string_view plain, std::string& base64);

/// 3072 bits. Takes up to a few seconds.
int rsa_generate_keypair(std::string& publicPem, std::string& privatePem);

/// PKCS#1 version 1.5. A message of more than nCapacity bytes fails.
int rsa_private_decrypt(const std::string& privatePem, std::string_view base64, size_t nCapacity, std::string& plain);

/// Writes the device code, for which a reset word is issued, and a terminator if there is room for one. A failure
/// leaves output and nLength alone.
int generate_resetstring(std::string_view deviceText, uint32_t nDeviceValue, std::string_view serialNumber,
                         std::span<char> output, size_t& nLength);
