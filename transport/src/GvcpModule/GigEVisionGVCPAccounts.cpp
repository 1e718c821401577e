// The devices' own account commands.
//
// A device remembers only its latest challenge, so the command mutex is held from a challenge to its response: the
// cookie thread would otherwise ask for another in between. No password or key may reach a log line.
#include "GvcpModule/GigEVisionGVCP.h"

#include "Security/Security.h"
#include "common/Log.h"

/// The log lines of a unicast command, each with a placeholder for the status.
struct CGigEVisionGVCP::AccountLines
{
    const char* pRefused;
    const char* pUnanswered = "Write cmd failed with [%#x]";
};

/// The same for a broadcast command; pForeign has no placeholder.
struct CGigEVisionGVCP::BroadcastLines
{
    const char* pUnsent;
    const char* pUnanswered;
    const char* pWrongKind;
    const char* pForeign;
    const char* pRefused;
};

namespace {

constexpr uint16_t kCmdChallenge = 0x1000;
constexpr uint16_t kCmdActivate = 0x1002;
constexpr uint16_t kCmdLogin = 0x1004;
constexpr uint16_t kCmdChangePassword = 0x1006;
constexpr uint16_t kCmdResetPassword = 0x1008;
constexpr uint16_t kCmdUpgradeRequest = 0x100A;
constexpr uint16_t kCmdDeactivate = 0x100C;
constexpr uint16_t kCmdDeviceCode = 0x100E;
constexpr uint16_t kCmdAuthFailedInfo = 0x1010;

constexpr uint16_t kChallengeEncrypted = 1;
constexpr uint16_t kChallengeSalted = 2;
constexpr uint16_t kLoginOpensSession = 0;
constexpr uint16_t kLoginOnlyChecks = 1;
constexpr uint16_t kUpgradePort = 8000;
constexpr uint8_t kBroadcastFlags = kFlagAcknowledge | kFlagBroadcastAck;
constexpr int64_t kBroadcastWaitMs = 2000;

constexpr size_t kMaxUserName = 16;
constexpr size_t kMaxPassword = 16;
constexpr size_t kMaxNewPassword = 15;  // A 16th character would add a cipher block, for which no field has room.
constexpr size_t kResetWordLength = 8;
constexpr size_t kHostRandomLength = 32;
constexpr size_t kPublicKeyLength = 836;

// Widths of the requests' fields.
constexpr size_t kChallengeTextWidth = 896;
constexpr size_t kActivationPasswordWidth = 36;

// The host's own failures borrow two of the devices' statuses.
constexpr uint32_t kCryptoFailed = ZQ_LYNSOR_E_DEVICE_860F;
constexpr uint32_t kDeviceCodeFailed = ZQ_LYNSOR_E_DEVICE_860E;

/// How the challenge and login commands begin. Only a broadcast has to name its device.
void WriteHead(CGvcpCommand& command, uint16_t nKind, const ZQ_GIGE_DEVICE_IP_INFO& device = {})
{
    command.U16Be(nKind).Zeros(4).U16Be(static_cast<uint16_t>(device.nMacHigh)).U32Be(device.nMacLow);
}

/// The device hashes a challenge's parts as C strings.
std::string_view Terminated(const std::string& field)
{
    return field.c_str();
}

}  // namespace

bool CGigEVisionGVCP::Fits(const char* pFunction, std::string_view text, size_t nMaxLength, const char* pLine) const
{
    if (text.size() > nMaxLength)
        ZQ_LOG_AS(kLogError, pFunction, m_deviceTag, "%s", pLine);
    return text.size() <= nMaxLength;
}

bool CGigEVisionGVCP::CredentialsFit(const char* pFunction, std::string_view userName, std::string_view password,
                                     size_t nMaxPassword) const
{
    return Fits(pFunction, userName, kMaxUserName, "UserName Too Long, UserName Must Not Bigger Than 16 Bytes") &&
           Fits(pFunction, password, nMaxPassword, "Password Too Long, Password Must Not Bigger Than 32 Bytes");
}

uint32_t CGigEVisionGVCP::AccountExchange(const char* pFunction, const AccountLines& lines, CGvcpCommand& command,
                                          GvcpAnswer& answer)
{
    if (const uint32_t nRet = GVCP_WriteCmd(command, answer))
    {
        ZQ_LOG_AS(kLogError, pFunction, m_deviceTag, lines.pUnanswered, nRet);
        return nRet;
    }
    const uint32_t nRet = GVCP_StatusToError(false, answer.Status());
    if (nRet != 0)
        ZQ_LOG_AS(kLogError, pFunction, m_deviceTag, lines.pRefused, nRet);
    return nRet;
}

uint32_t CGigEVisionGVCP::AccountBroadcast(const char* pFunction, const BroadcastLines& lines, CGvcpCommand& command,
                                           GvcpAnswer& answer, const std::function<bool()>& matches)
{
    std::lock_guard lock(m_hCmdMutex);
    if (!Broadcast(command))
    {
        ZQ_LOG_AS(kLogError, pFunction, m_deviceTag, lines.pUnsent, ZQ_LYNSOR_E_NET_EXCHANGE);
        return ZQ_LYNSOR_E_NET_EXCHANGE;
    }

    const Deadline deadline = Deadline::AfterMs(kBroadcastWaitMs);
    for (; ReadBroadcastAnswer(pFunction, lines.pUnanswered, deadline, answer); TakeRequestId())
    {
        if (answer.Code() != command.Code() + 1)
        {
            ZQ_LOG_AS(kLogError, pFunction, m_deviceTag, lines.pWrongKind, ZQ_LYNSOR_E_BAD_PACKET);
            continue;
        }
        if (!matches())
        {
            ZQ_LOG_AS(kLogError, pFunction, m_deviceTag, "%s", lines.pForeign);
            continue;
        }
        const uint32_t nRet = GVCP_StatusToError(false, answer.Status());
        if (nRet != 0)
            ZQ_LOG_AS(kLogError, pFunction, m_deviceTag, lines.pRefused, nRet);
        return nRet;
    }
    return ZQ_LYNSOR_E_GEV_BUSY;
}

/// A device without an account shares no secret with the host, so it encrypts its random string for a fresh key.
uint32_t CGigEVisionGVCP::GVCP_GetRandomStr(std::string& random)
{
    std::string publicPem;
    std::string privatePem;
    if (const int nResult = rsa_generate_keypair(publicPem, privatePem))
    {
        ZQ_LOG_ERROR(m_deviceTag, "Generate key failed with [%d]", nResult);
        return kCryptoFailed;
    }
    const std::string publicKey = base64_encode(publicPem);
    if (publicKey.size() != kPublicKeyLength)
    {
        ZQ_LOG_ERROR(m_deviceTag, "Encrypt key return length is [%d]", int(publicKey.size()));
        return kCryptoFailed;
    }

    CGvcpCommand command(kCmdChallenge);
    WriteHead(command, kChallengeEncrypted);
    command.Text(publicKey, kChallengeTextWidth);
    GvcpAnswer answer;
    if (const uint32_t nRet = AccountExchange(
            __func__, {"Write cmd failed with [%#x]", "Get random string failed with [%#x]"}, command, answer))
        return nRet;

    const auto encrypted = ParseEncryptedChallenge(answer.Bytes());
    if (!encrypted)
        return ZQ_LYNSOR_E_BAD_PACKET;

    // Some devices encrypt the terminator along with the text.
    const int nResult = rsa_private_decrypt(privatePem, *encrypted, kAccountRandomLength + 1, random);
    if (nResult != 0 || random.size() < kAccountRandomLength)
    {
        ZQ_LOG_ERROR(m_deviceTag, "Failed to decrypt random string with [%d], nRandomStrLen = %d", nResult,
                     int(random.size()));
        return ZQ_LYNSOR_E_DECRYPT;
    }
    random.resize(kAccountRandomLength);
    return 0;
}

uint32_t CGigEVisionGVCP::GVCP_GetRandomStrAndSalt(std::string_view userName, AccountChallenge& challenge)
{
    CGvcpCommand command(kCmdChallenge);
    WriteHead(command, kChallengeSalted);
    command.Text(userName, kChallengeTextWidth);
    GvcpAnswer answer;
    if (const uint32_t nRet =
            AccountExchange(__func__, {"Write cmd failed with [%#x]", "Get salt failed with [%#x]"}, command, answer))
        return nRet;

    auto received = ParseChallenge(answer.Bytes());
    if (!received)
        return ZQ_LYNSOR_E_BAD_PACKET;
    challenge = std::move(*received);
    return 0;
}

uint32_t CGigEVisionGVCP::GVCP_GetRandomStrAndSaltByBroadcast(std::string_view userName, AccountChallenge& challenge)
{
    static constexpr BroadcastLines kLines{
        "Send exchange code cmd failed return %#x", "Read interchange code ack timeout, nRet [0x%x]",
        "The result is not interchange code ack, nRet [0x%x]", "Invalid interchange code ack",
        "Read interchange code ack failed, nRet [0x%x]"};

    CGvcpCommand command(kCmdChallenge, kBroadcastFlags);
    WriteHead(command, kChallengeSalted, m_stDeviceIpInfo);
    command.Text(userName, kChallengeTextWidth);
    GvcpAnswer answer;
    return AccountBroadcast(__func__, kLines, command, answer, [&] {
        const auto received = ParseChallenge(answer.Bytes());
        if (!received)
            return false;
        challenge = *received;
        std::string digest;
        return sha256_hex_concat(Terminated(challenge.random), Terminated(challenge.salt), digest) == 0 &&
               ChallengeCarriesProof(answer.Bytes(), digest);
    });
}

uint32_t CGigEVisionGVCP::GVCP_GenerateEN(std::string_view password, const AccountChallenge& challenge, std::string& en)
{
    std::string e1;
    if (const int nResult = sha256_hex_concat(password, Terminated(challenge.salt), e1))
    {
        ZQ_LOG_ERROR(m_deviceTag, "Generate e1 failed with [%d], nE1Len[%d]", nResult, int(e1.size()));
        return kCryptoFailed;
    }
    if (const int nResult = password_stretch(e1, Terminated(challenge.random), en))
    {
        ZQ_LOG_ERROR(m_deviceTag, "Generate en failed with [%d], nEnLen[%d]", nResult, int(en.size()));
        return kCryptoFailed;
    }
    return 0;
}

/// Gets a challenge and makes en, the text that proves the password against it.
uint32_t CGigEVisionGVCP::AnswerChallenge(const char* pFunction, bool bBroadcast, std::string_view userName,
                                          std::string_view password, AccountChallenge& challenge, std::string& en)
{
    if (!CredentialsFit(pFunction, userName, password, kMaxPassword))
        return ZQ_LYNSOR_E_PARAMETER;
    if (const uint32_t nRet = bBroadcast ? GVCP_GetRandomStrAndSaltByBroadcast(userName, challenge)
                                         : GVCP_GetRandomStrAndSalt(userName, challenge))
    {
        ZQ_LOG_AS(kLogError, pFunction, m_deviceTag, "Get random string failed with [%#x]", nRet);
        return nRet;
    }
    const uint32_t nRet = GVCP_GenerateEN(password, challenge, en);
    if (nRet != 0)
        ZQ_LOG_AS(kLogError, pFunction, m_deviceTag, "Get En string failed with [%#x]", nRet);
    return nRet;
}

/// Sends a command whose last field, appended here, proves the password.
uint32_t CGigEVisionGVCP::SendProof(const char* pFunction, const AccountLines& lines, std::string_view userName,
                                    std::string_view password, CGvcpCommand& command, GvcpAnswer& answer)
{
    std::lock_guard lock(m_hCmdMutex);
    AccountChallenge challenge;
    std::string en;
    if (const uint32_t nRet = AnswerChallenge(pFunction, false, userName, password, challenge, en))
        return nRet;
    command.Bytes(AsBytes(en));
    return AccountExchange(pFunction, lines, command, answer);
}

/// The devices take the key for the initialisation vector too.
uint32_t CGigEVisionGVCP::EncryptPassword(const char* pFunction, std::string_view key, std::string_view plain,
                                          std::string& base64)
{
    const int nResult = aes128_cbc_encrypt(key, key, plain, base64);
    if (nResult != 0)
        ZQ_LOG_AS(kLogError, pFunction, m_deviceTag, "Encrypt password failed with [%d]", nResult);
    return nResult != 0 ? kCryptoFailed : 0;
}

uint32_t CGigEVisionGVCP::GVCP_ActivateDevice(std::string_view userName, std::string_view password)
{
    if (!CredentialsFit(__func__, userName, password, kMaxNewPassword))
        return ZQ_LYNSOR_E_PARAMETER;

    std::lock_guard lock(m_hCmdMutex);
    std::string random;
    if (const uint32_t nRet = GVCP_GetRandomStr(random))
    {
        ZQ_LOG_ERROR(m_deviceTag, "Get random string failed with [%#x]", nRet);
        return nRet;
    }
    std::string encrypted;
    if (const uint32_t nRet = EncryptPassword(__func__, random, password, encrypted))
        return nRet;

    CGvcpCommand command(kCmdActivate);
    command.Zeros(4).Text(userName, kMaxUserName).Text(encrypted, kActivationPasswordWidth);
    GvcpAnswer answer;
    return AccountExchange(__func__, {"Active failed with [%#x]", "Write cmd failed with [%d]"}, command, answer);
}

uint32_t CGigEVisionGVCP::GVCP_LoginDevice(std::string_view userName, std::string_view password,
                                           uint32_t nPrivilegeValue)
{
    CGvcpCommand command(kCmdLogin);
    WriteHead(command, kLoginOpensSession);
    GvcpAnswer answer;
    if (const uint32_t nRet = SendProof(__func__, {"Login failed with [%#x]"}, userName, password, command, answer))
        return nRet;

    const auto cookie = ParseCookie(answer.Bytes());
    if (!cookie)
        return ZQ_LYNSOR_E_BAD_PACKET;
    if (const uint32_t nRet = WriteWatchedPrivilege(nPrivilegeValue))
    {
        ZQ_LOG_ERROR(m_deviceTag, "Get device control privilege failed, Ret[%#x]", nRet);
        return nRet;
    }
    const uint32_t nRet = GVCP_WriteMem(kRegCookie, *cookie);
    if (nRet != 0)
        ZQ_LOG_ERROR(m_deviceTag, "Update cookie failed, Ret[%#x]", nRet);
    return nRet;
}

uint32_t CGigEVisionGVCP::GVCP_AuthDevice(std::string_view userName, std::string_view password)
{
    CGvcpCommand command(kCmdLogin);
    WriteHead(command, kLoginOnlyChecks);
    GvcpAnswer answer;
    return SendProof(__func__, {"Login failed with [%#x]"}, userName, password, command, answer);
}

uint32_t CGigEVisionGVCP::GVCP_DeactivateDevice(std::string_view userName, std::string_view password)
{
    CGvcpCommand command(kCmdDeactivate);
    command.Zeros(4);
    GvcpAnswer answer;
    return SendProof(__func__, {"Deactivate failed with [%#x]"}, userName, password, command, answer);
}

uint32_t CGigEVisionGVCP::GVCP_UpgradeReq(std::string_view userName, std::string_view password)
{
    CGvcpCommand command(kCmdUpgradeRequest);
    command.U16Be(kUpgradePort).U16Be(0);
    GvcpAnswer answer;
    return SendProof(__func__, {"UpgradeReq failed with [%#x]"}, userName, password, command, answer);
}

uint32_t CGigEVisionGVCP::GVCP_AuthDeviceByBroadcast(std::string_view userName, std::string_view password)
{
    static constexpr BroadcastLines kLines{"Send auth cmd failed return %#x", "Read auth ack timeout, nRet [0x%x]",
                                           "The result is not auth ack, nRet [0x%x]", "Invalid auth ack",
                                           "Read auth ack failed, nRet [0x%x]"};

    std::lock_guard lock(m_hCmdMutex);
    AccountChallenge challenge;
    std::string en;
    if (const uint32_t nRet = AnswerChallenge(__func__, true, userName, password, challenge, en))
        return nRet;
    std::string proof;
    if (const int nResult = password_stretch(en, Terminated(challenge.random), proof))
    {
        ZQ_LOG_ERROR(m_deviceTag, "Generate en failed with [%d], nEnLen[%d]", nResult, int(proof.size()));
        return kCryptoFailed;
    }

    CGvcpCommand command(kCmdLogin, kBroadcastFlags);
    WriteHead(command, kLoginOnlyChecks, m_stDeviceIpInfo);
    command.Bytes(AsBytes(en));
    GvcpAnswer answer;
    return AccountBroadcast(__func__, kLines, command, answer,
                            [&] { return LoginCarriesProof(answer.Bytes(), proof); });
}

uint32_t CGigEVisionGVCP::GVCP_ChangePassword(std::string_view userName, std::string_view oldPassword,
                                              std::string_view newPassword)
{
    if (!Fits(__func__, oldPassword, kMaxPassword, "Old password Too Long, Password Must Not Bigger Than 32 Bytes") ||
        !Fits(__func__, newPassword, kMaxNewPassword, "New password Too Long, Password Must Not Bigger Than 32 Bytes"))
        return ZQ_LYNSOR_E_PARAMETER;

    std::lock_guard lock(m_hCmdMutex);
    AccountChallenge challenge;
    std::string en;
    if (const uint32_t nRet = AnswerChallenge(__func__, false, userName, oldPassword, challenge, en))
        return nRet;
    std::string encrypted;
    if (const uint32_t nRet = EncryptPassword(__func__, challenge.random, newPassword, encrypted))
        return nRet;

    CGvcpCommand command(kCmdChangePassword);
    command.Zeros(4).Bytes(AsBytes(en)).Bytes(AsBytes(encrypted));
    GvcpAnswer answer;
    return AccountExchange(__func__, {"ChangePWD failed with [%#x]"}, command, answer);
}

uint32_t CGigEVisionGVCP::GVCP_ResetPassword(std::string_view newPassword, std::string_view resetWord)
{
    if (!Fits(__func__, newPassword, kMaxNewPassword, "New Password Too Long, Password Must Not Bigger Than 32 Bytes"))
        return ZQ_LYNSOR_E_PARAMETER;
    if (resetWord.size() != kResetWordLength)
    {
        ZQ_LOG_ERROR(m_deviceTag, " Resetword Too Long, Resetword Must equal 8 bytes");
        return ZQ_LYNSOR_E_PARAMETER;
    }

    std::string random;
    std::string digest;
    int nResult = random_alnum_string(kHostRandomLength, random);
    if (nResult == 0)
        nResult = sha256_hex_concat(random, resetWord, digest);
    if (nResult != 0)
    {
        ZQ_LOG_ERROR(m_deviceTag, "Generate en failed with [%d], nEnLen[%d]", nResult, int(digest.size()));
        return kCryptoFailed;
    }
    std::string encrypted;
    if (const uint32_t nRet =
            EncryptPassword(__func__, digest.substr(0, kAesKeyLength), random + std::string(newPassword), encrypted))
        return nRet;

    CGvcpCommand command(kCmdResetPassword);
    command.Zeros(4).Bytes(AsBytes(encrypted)).Bytes(AsBytes(random));
    GvcpAnswer answer;
    return AccountExchange(__func__, {"ResetPassword failed with [%#x]"}, command, answer);
}

uint32_t CGigEVisionGVCP::GVCP_GetDeviceCode(const char* pSerialNumber, std::span<char> code, uint64_t& nCodeLength)
{
    CGvcpCommand command(kCmdDeviceCode);
    command.Zeros(4);
    GvcpAnswer answer;
    if (const uint32_t nRet = AccountExchange(__func__, {"Get device code failed with [%#x]"}, command, answer))
        return nRet;

    const auto seed = ParseDeviceCodeSeed(answer.Bytes());
    if (!seed)
        return ZQ_LYNSOR_E_BAD_PACKET;

    const char* pSignificant = pSerialNumber + std::strspn(pSerialNumber, "0");
    if (*pSignificant == '\0')
    {
        ZQ_LOG_ERROR(m_deviceTag, "Device serial number %s error", pSerialNumber);
        return ZQ_LYNSOR_E_UNKNOWN;
    }

    const int nResult = generate_resetstring(seed->base64, seed->nValue, pSignificant, code, nCodeLength);
    if (nResult == kSecurityOutputTooSmall)
    {
        ZQ_LOG_ERROR(m_deviceTag, "Not enough buffer, generate_resetstring failed with [%d], nBufLen[%d]", nResult,
                     int(code.size()));
        nCodeLength = code.size();
        return ZQ_LYNSOR_E_BUFSMALL;
    }
    if (nResult != 0)
        ZQ_LOG_ERROR(m_deviceTag, "generate_resetstring failed with [%d], nBufLen[%d]", nResult, int(code.size()));
    return nResult != 0 ? kDeviceCodeFailed : 0;
}

uint32_t CGigEVisionGVCP::GVCP_GetAuthFailedInfoByBroadcast(ZQ_GIGE_AUTH_FAILED_INFO& info)
{
    static constexpr BroadcastLines kLines{
        "Send get lock info cmd failed return %#x", "Read lock info ack timeout, nRet [0x%x]",
        "The result is not lock info ack, nRet [0x%x]", "Invalid lock ack", "Read lock ack failed, nRet [0x%x]"};

    CGvcpCommand command(kCmdAuthFailedInfo, kBroadcastFlags);
    command.U16Be(0).U16Be(static_cast<uint16_t>(m_stDeviceIpInfo.nMacHigh)).U32Be(m_stDeviceIpInfo.nMacLow);
    GvcpAnswer answer;
    ZQ_GIGE_AUTH_FAILED_INFO received = info;  // A refusal leaves the caller's record alone.
    const auto isOfTheDevice = [&] { return ParseAuthFailedInfo(answer.Bytes(), m_stDeviceIpInfo, received); };
    if (const uint32_t nRet = AccountBroadcast(__func__, kLines, command, answer, isOfTheDevice))
        return nRet;

    info = received;
    ZQ_LOG_INFO(m_deviceTag, "Lock flag: %d, lock time: %d, failed times %d, remain try times %d", info.bLocked,
                info.nLockTime, info.nFailedTimes, info.nRemainTimes);
    return 0;
}
