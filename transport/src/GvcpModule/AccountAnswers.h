#pragma once

/// What the answers to the devices' account commands hold. Each parser takes the whole datagram, and gives nothing or
/// false when that ends before a field. Views point into the datagram.

#include "ZQGigEVision.h"
#include "common/ByteReader.h"

#include <optional>
#include <string>

/// Of a random string, a salt and a cookie.
constexpr size_t kAccountRandomLength = 16;

/// What a device sends for a password to be proved against.
struct AccountChallenge
{
    std::string salt;
    std::string random;
};

/// What a device contributes to its device code.
struct DeviceCodeSeed
{
    uint32_t nValue;
    std::string_view base64;
};

/// The base64 text of the random string that a device has encrypted for the host's key.
std::optional<std::string_view> ParseEncryptedChallenge(ByteView datagram);
std::optional<AccountChallenge> ParseChallenge(ByteView datagram);
std::optional<ByteView> ParseCookie(ByteView datagram);
std::optional<DeviceCodeSeed> ParseDeviceCodeSeed(ByteView datagram);

// A device shows that an answer to a broadcast is its own by the end of a digest.
bool ChallengeCarriesProof(ByteView datagram, std::string_view digest);
bool LoginCarriesProof(ByteView datagram, std::string_view digest);

/// False, with the record untouched, also when the counters are those of another device.
bool ParseAuthFailedInfo(ByteView datagram, const ZQ_GIGE_DEVICE_IP_INFO& device, ZQ_GIGE_AUTH_FAILED_INFO& info);
