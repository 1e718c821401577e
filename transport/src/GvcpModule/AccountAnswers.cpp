#include "GvcpModule/AccountAnswers.h"

#include <algorithm>

namespace {

constexpr size_t kSaltOffset = 12;
constexpr size_t kEncryptedRandomOffset = 28;
constexpr size_t kChallengeProofOffset = 540;
constexpr size_t kCookieOffset = 24;
constexpr size_t kLoginProofOffset = 40;
constexpr size_t kDeviceValueOffset = 12;
constexpr size_t kLockFlagOffset = 8;
constexpr size_t kLockMacOffset = 18;

constexpr size_t kProofLength = 8;
constexpr size_t kMaxDeviceText = 512;

template <typename Value>
std::optional<Value> UnlessOverrun(const ByteReader& in, Value value)
{
    return in.Overrun() ? std::nullopt : std::optional(std::move(value));
}

bool CarriesProof(ByteView datagram, size_t nOffset, std::string_view digest)
{
    const std::string_view proof = AsText(ByteReader(datagram).Seek(nOffset).Bytes(kProofLength));
    return !proof.empty() && digest.ends_with(proof);
}

}  // namespace

std::optional<std::string_view> ParseEncryptedChallenge(ByteView datagram)
{
    ByteReader in = ByteReader(datagram).Seek(kEncryptedRandomOffset);
    return UnlessOverrun(in, in.Text(in.Remaining()));
}

std::optional<AccountChallenge> ParseChallenge(ByteView datagram)
{
    ByteReader in = ByteReader(datagram).Seek(kSaltOffset);
    AccountChallenge challenge;
    challenge.salt = AsText(in.Bytes(kAccountRandomLength));
    challenge.random = AsText(in.Bytes(kAccountRandomLength));
    return UnlessOverrun(in, std::move(challenge));
}

std::optional<ByteView> ParseCookie(ByteView datagram)
{
    ByteReader in = ByteReader(datagram).Seek(kCookieOffset);
    return UnlessOverrun(in, in.Bytes(kAccountRandomLength));
}

std::optional<DeviceCodeSeed> ParseDeviceCodeSeed(ByteView datagram)
{
    ByteReader in = ByteReader(datagram).Seek(kDeviceValueOffset);
    const uint32_t nValue = in.U32Be();
    return UnlessOverrun(in, DeviceCodeSeed{nValue, in.Text(std::min(in.Remaining(), kMaxDeviceText))});
}

bool ChallengeCarriesProof(ByteView datagram, std::string_view digest)
{
    return CarriesProof(datagram, kChallengeProofOffset, digest);
}

bool LoginCarriesProof(ByteView datagram, std::string_view digest)
{
    return CarriesProof(datagram, kLoginProofOffset, digest);
}

bool ParseAuthFailedInfo(ByteView datagram, const ZQ_GIGE_DEVICE_IP_INFO& device, ZQ_GIGE_AUTH_FAILED_INFO& info)
{
    ByteReader in = ByteReader(datagram).Seek(kLockMacOffset);
    if (in.U16Be() != static_cast<uint16_t>(device.nMacHigh) || in.U32Be() != device.nMacLow || in.Overrun())
        return false;

    info.bLocked = in.Seek(kLockFlagOffset).U8() != 0;
    info.nLockTime = in.Skip(1).U16Be();
    info.nFailedTimes = in.U16Be();
    info.nRemainTimes = in.U16Be();
    return true;
}
