#include "Security/Security.h"

#include <mbedtls/cipher.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/platform_util.h>
#include <mbedtls/rsa.h>
#include <mbedtls/sha256.h>

#include <array>
#include <cstring>
#include <ctime>

namespace {

constexpr int kStretchRounds = 9999;
constexpr unsigned kRsaBits = 3072;
constexpr int kRsaExponent = 65537;
constexpr size_t kPemCapacity = 3072;
constexpr size_t kEntropyThreshold = 32;

constexpr int kSeedingFailed = -2;
constexpr int kKeyGenerationFailed = -3;

// These only keep the generators' uses apart; they are no secret.
constexpr std::string_view kKeyPersonalization = "zq_gige_rsa_keygen";
constexpr std::string_view kDecryptPersonalization = "zq_gige_rsa_crypt";
constexpr std::string_view kTextPersonalization = "zq_gige_random_text";

const uint8_t* BytesOf(std::string_view text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

uint8_t* WritableBytesOf(std::string& text)
{
    return reinterpret_cast<uint8_t*>(text.data());
}

/// Owns an mbedTLS context.
template <typename Context, void (*Init)(Context*), void (*Free)(Context*)>
class CScoped
{
public:
    CScoped() { Init(&m_context); }
    ~CScoped() { Free(&m_context); }
    CScoped(const CScoped&) = delete;
    CScoped& operator=(const CScoped&) = delete;

    Context* Get() { return &m_context; }

private:
    Context m_context;
};

using CKey = CScoped<mbedtls_pk_context, mbedtls_pk_init, mbedtls_pk_free>;
using CCipher = CScoped<mbedtls_cipher_context_t, mbedtls_cipher_init, mbedtls_cipher_free>;

int time_entropy_source(void*, unsigned char* pOutput, size_t nSize, size_t* pnLength)
{
    const int64_t nNow = std::time(nullptr);
    *pnLength = nSize >= sizeof nNow ? sizeof nNow : 0;
    std::memcpy(pOutput, &nNow, *pnLength);
    return 0;
}

/// A CTR_DRBG over the platform's entropy and the time. Each use has its own, so nothing is shared between threads.
class CRandom
{
public:
    int Seed(std::string_view personalization)
    {
        if (const int nRet = mbedtls_entropy_add_source(m_entropy.Get(), time_entropy_source, nullptr,
                                                        kEntropyThreshold, MBEDTLS_ENTROPY_SOURCE_STRONG))
            return nRet;
        return mbedtls_ctr_drbg_seed(m_drbg.Get(), mbedtls_entropy_func, m_entropy.Get(), BytesOf(personalization),
                                     personalization.size());
    }

    mbedtls_ctr_drbg_context* Get() { return m_drbg.Get(); }

private:
    CScoped<mbedtls_entropy_context, mbedtls_entropy_init, mbedtls_entropy_free> m_entropy;
    CScoped<mbedtls_ctr_drbg_context, mbedtls_ctr_drbg_init, mbedtls_ctr_drbg_free> m_drbg;
};

int WritePem(int (*pfnWrite)(mbedtls_pk_context*, unsigned char*, size_t), CKey& key, std::string& pem)
{
    std::array<unsigned char, kPemCapacity> buffer{};
    const int nRet = pfnWrite(key.Get(), buffer.data(), buffer.size());
    if (nRet == 0)
        pem = reinterpret_cast<const char*>(buffer.data());
    mbedtls_platform_zeroize(buffer.data(), buffer.size());
    return nRet;
}

}  // namespace

int sha256_hex(std::string_view text, std::string& hex)
{
    std::array<uint8_t, kSha256HexLength / 2> digest;
    const int nRet = mbedtls_sha256_ret(BytesOf(text), text.size(), digest.data(), 0);
    if (nRet == 0)
        hex = bytes_to_hex(digest);
    return nRet;
}

int sha256_hex_concat(std::string_view first, std::string_view second, std::string& hex)
{
    return sha256_hex(std::string(first).append(second), hex);
}

int password_stretch(std::string_view text, std::string_view random, std::string& stretched)
{
    std::string chain(text);
    for (int i = 0; i < kStretchRounds; ++i)
    {
        if (const int nRet = sha256_hex_concat(chain, random, chain))
            return nRet;
    }
    stretched = std::move(chain);
    return 0;
}

int random_alnum_string(size_t nLength, std::string& text)
{
    constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

    CRandom random;
    if (const int nRet = random.Seed(kTextPersonalization))
        return nRet;

    text.clear();
    while (text.size() < nLength)
    {
        uint8_t nByte = 0;
        if (const int nRet = mbedtls_ctr_drbg_random(random.Get(), &nByte, 1))
            return nRet;
        if (const size_t nIndex = nByte % 64; nIndex < kAlphabet.size())  // Drawing again keeps all equally likely.
            text += kAlphabet[nIndex];
    }
    return 0;
}

int aes128_cbc_encrypt(std::string_view key, std::string_view iv, std::string_view plain, std::string& base64)
{
    if (key.size() != kAesKeyLength || iv.size() != kAesKeyLength)
        return kSecurityBadInput;

    CCipher cipher;
    if (const int nRet = mbedtls_cipher_setup(cipher.Get(), mbedtls_cipher_info_from_type(MBEDTLS_CIPHER_AES_128_CBC)))
        return nRet;
    if (const int nRet = mbedtls_cipher_set_padding_mode(cipher.Get(), MBEDTLS_PADDING_PKCS7))
        return nRet;
    if (const int nRet = mbedtls_cipher_setkey(cipher.Get(), BytesOf(key), 8 * kAesKeyLength, MBEDTLS_ENCRYPT))
        return nRet;

    std::string encrypted(plain.size() + kAesKeyLength, '\0');
    size_t nLength = 0;
    if (const int nRet = mbedtls_cipher_crypt(cipher.Get(), BytesOf(iv), iv.size(), BytesOf(plain), plain.size(),
                                              WritableBytesOf(encrypted), &nLength))
        return nRet;
    base64 = base64_encode({encrypted.data(), nLength});
    return 0;
}

int rsa_generate_keypair(std::string& publicPem, std::string& privatePem)
{
    CRandom random;
    if (random.Seed(kKeyPersonalization) != 0)
        return kSeedingFailed;

    CKey key;
    if (const int nRet = mbedtls_pk_setup(key.Get(), mbedtls_pk_info_from_type(MBEDTLS_PK_RSA)))
        return nRet;
    mbedtls_rsa_context* pRsa = mbedtls_pk_rsa(*key.Get());
    mbedtls_rsa_set_padding(pRsa, MBEDTLS_RSA_PKCS_V15, MBEDTLS_MD_SHA256);
    if (mbedtls_rsa_gen_key(pRsa, mbedtls_ctr_drbg_random, random.Get(), kRsaBits, kRsaExponent) != 0)
        return kKeyGenerationFailed;

    if (const int nRet = WritePem(mbedtls_pk_write_pubkey_pem, key, publicPem))
        return nRet;
    return WritePem(mbedtls_pk_write_key_pem, key, privatePem);
}

int rsa_private_decrypt(const std::string& privatePem, std::string_view base64, size_t nCapacity, std::string& plain)
{
    const auto encrypted = base64_decode(base64);
    if (!encrypted)
        return kSecurityBadInput;

    CRandom random;
    if (const int nRet = random.Seed(kDecryptPersonalization))
        return nRet;

    CKey key;  // A PEM text is parsed with its terminator.
    if (const int nRet = mbedtls_pk_parse_key(key.Get(), BytesOf(privatePem), privatePem.size() + 1, nullptr, 0))
        return nRet;

    std::string message(nCapacity, '\0');
    size_t nLength = 0;
    if (const int nRet = mbedtls_pk_decrypt(key.Get(), BytesOf(*encrypted), encrypted->size(), WritableBytesOf(message),
                                            &nLength, message.size(), mbedtls_ctr_drbg_random, random.Get()))
        return nRet;
    plain = message.substr(0, nLength);
    return 0;
}
