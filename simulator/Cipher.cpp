#include "simulator/Cipher.h"

#include "simulator/Wire.h"

#include <mbedtls/aes.h>
#include <mbedtls/base64.h>
#include <mbedtls/md.h>
#include <mbedtls/pk.h>
#include <random>

namespace sim {
namespace {

constexpr size_t kBlockSize = 16;
constexpr int kStretchRounds = 9999;

int RandomBytes(void*, unsigned char* pOut, size_t nCount)
{
    std::random_device random;
    std::generate_n(pOut, nCount, [&] { return static_cast<unsigned char>(random()); });
    return 0;
}

/// Empty if the text is not base64.
Bytes FromBase64(std::string_view text)
{
    Bytes bytes(text.size());
    size_t nSize = 0;
    if (mbedtls_base64_decode(bytes.data(), bytes.size(), &nSize, View(text).data(), text.size()) != 0)
        return {};
    bytes.resize(nSize);
    return bytes;
}

std::string ToBase64(ByteView bytes)
{
    Bytes text(2 * bytes.size() + 5);
    size_t nSize = 0;
    mbedtls_base64_encode(text.data(), text.size(), &nSize, bytes.data(), bytes.size());
    return TextAt(text, 0, nSize);
}

}  // namespace

std::string RandomText(size_t nLength)
{
    constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::random_device random;
    std::string text(nLength, ' ');
    std::ranges::generate(text, [&] { return kAlphabet[random() % kAlphabet.size()]; });
    return text;
}

std::string HexDigest(std::string_view text)
{
    uint8_t digest[32];
    mbedtls_md(mbedtls_md_info_from_type(MBEDTLS_MD_SHA256), View(text).data(), text.size(), digest);

    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string hex(2 * sizeof digest, ' ');
    for (size_t i = 0; i < sizeof digest; ++i)
    {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 0xF];
    }
    return hex;
}

std::string Stretch(std::string text, std::string_view challenge)
{
    for (int i = 0; i < kStretchRounds; ++i)
        text = HexDigest(text.append(challenge));
    return text;
}

std::optional<std::string> Decipher(std::string_view base64, std::string_view key)
{
    const Bytes cipher = FromBase64(base64);
    if (cipher.empty() || cipher.size() % kBlockSize != 0 || key.size() != kBlockSize)
        return std::nullopt;

    Bytes iv = Copy(View(key));
    Bytes plain(cipher.size());
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    mbedtls_aes_setkey_dec(&aes, View(key).data(), 8 * kBlockSize);
    mbedtls_aes_crypt_cbc(&aes, MBEDTLS_AES_DECRYPT, cipher.size(), iv.data(), cipher.data(), plain.data());
    mbedtls_aes_free(&aes);

    const uint8_t nPadding = plain.back();
    if (nPadding == 0 || nPadding > kBlockSize || std::count(plain.end() - nPadding, plain.end(), nPadding) != nPadding)
        return std::nullopt;
    return std::string(plain.begin(), plain.end() - nPadding);
}

std::optional<std::string> EncipherFor(std::string_view publicKey, std::string_view text)
{
    Bytes pem = FromBase64(publicKey);
    pem.push_back(0);

    uint8_t cipher[512];
    size_t nSize = 0;
    mbedtls_pk_context key;
    mbedtls_pk_init(&key);
    const bool bDone = mbedtls_pk_parse_public_key(&key, pem.data(), pem.size()) == 0 &&
                       mbedtls_pk_encrypt(&key, View(text).data(), text.size(), cipher, &nSize, sizeof cipher,
                                          RandomBytes, nullptr) == 0;
    mbedtls_pk_free(&key);
    return bDone ? std::optional(ToBase64({cipher, nSize})) : std::nullopt;
}

}  // namespace sim
