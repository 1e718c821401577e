#include "simulator/Accounts.h"

#include "simulator/Cipher.h"
#include "simulator/Protocol.h"

namespace sim {
namespace {

constexpr size_t kNameSize = 16;
constexpr size_t kRandomSize = 16;
constexpr size_t kResponseSize = 64;
constexpr size_t kCipherSize = 24;
constexpr size_t kChallengeAnswerSize = 540;
constexpr uint16_t kChallengeWithKey = 1;
constexpr uint16_t kLoginProper = 0;

size_t PayloadSize(uint16_t nCode)
{
    constexpr size_t kSizes[] = {908, 56, 76, 92, 100, 68, 68, 4, 8};
    return kSizes[(nCode - cmd::kChallenge) / 2];
}

std::string Proof(const std::string& digest)
{
    return digest.substr(digest.size() - 8);
}

}  // namespace

CAccounts::CAccounts(AccountConfig config, uint64_t nMac)
    : m_config(std::move(config)), m_nMac(nMac),
      m_salt(RandomText(kRandomSize)), m_state{m_config.user, m_config.password}
{}

CAccounts::State CAccounts::Current() const
{
    const std::lock_guard lock(m_mutex);
    return m_state;
}

std::optional<CAccounts::Reply> CAccounts::Handle(const Command& command)
{
    const Bytes& payload = command.payload;
    if (command.bBroadcast && !IsAddressed(payload, command.nCode == cmd::kLockInfo ? 2 : 6))
        return std::nullopt;
    if (payload.size() != PayloadSize(command.nCode))
        return Reply{status::kInvalidParameter};

    const std::lock_guard lock(m_mutex);
    switch (command.nCode)
    {
    case cmd::kChallenge:
        return Be16(payload, 0) == kChallengeWithKey ? ChallengeWithKey(payload) : ChallengeWithSalt(payload);
    case cmd::kActivate:
        return Activate(payload);
    case cmd::kLogin:
        return Login(command);
    case cmd::kChangePassword:
        return ChangePassword(payload);
    case cmd::kResetPassword:
        return ResetPassword(payload);
    case cmd::kAuthorizeUpgrade:
        return AuthorizeUpgrade(command);
    case cmd::kDeactivate:
        return Deactivate(payload);
    case cmd::kDeviceCode:
        return DeviceCode();
    case cmd::kLockInfo:
        return LockInfo();
    default:
        return Reply{status::kNotImplemented};
    }
}

uint16_t CAccounts::CheckMayControl(uint32_t nHost) const
{
    const std::lock_guard lock(m_mutex);
    const bool bGuarded = m_config.bLoginRequired && !m_state.user.empty();
    return bGuarded && nHost != m_nTrustedHost ? status::kLoginRequired : status::kSuccess;
}

uint16_t CAccounts::LoginPlainly(uint32_t nHost, ByteView credentials)
{
    const std::lock_guard lock(m_mutex);
    const uint16_t nStatus = Judge(credentials[0] == 1 && TextAt(credentials, 4, kNameSize) == m_state.user &&
                                   TextAt(credentials, 20, 32) == m_state.password);
    if (nStatus == status::kSuccess)
    {
        m_nTrustedHost = nHost;
        ++m_state.nLogins;
    }
    return nStatus;
}

/// The first cookie is the login's; each later one is a fresh challenge.
uint16_t CAccounts::AcceptCookie(ByteView cookie)
{
    const std::lock_guard lock(m_mutex);
    const std::string text(cookie.begin(), cookie.end());
    if (m_cookie.empty() || (text != m_cookie && text != m_challenge))
        return status::kWrongCookie;

    m_cookie = text;
    ++m_state.nCookiesAccepted;
    return status::kSuccess;
}

void CAccounts::EndSession()
{
    const std::lock_guard lock(m_mutex);
    m_cookie.clear();
    m_nTrustedHost = 0;
}

bool CAccounts::IsAddressed(ByteView payload, size_t nMacOffset) const
{
    return (uint64_t{Be16(payload, nMacOffset)} << 32 | Be32(payload, nMacOffset + 2)) == m_nMac;
}

uint16_t CAccounts::Judge(bool bCorrect)
{
    if (m_state.user.empty())
        return status::kNotActivated;
    if (m_state.nFailures >= m_config.nAttempts)
        return status::kLocked;

    m_state.nFailures = bCorrect ? 0 : m_state.nFailures + 1;
    return bCorrect ? status::kSuccess : status::kWrongPassword;
}

uint16_t CAccounts::Verify(const std::string& response)
{
    return Judge(m_challengedUser == m_state.user &&
                 response == Stretch(HexDigest(m_state.password + m_salt), m_challenge));
}

CAccounts::Reply CAccounts::ChallengeWithKey(ByteView payload)
{
    m_challenge = RandomText(kRandomSize);
    const auto cipher = EncipherFor(TextAt(payload, 12, 836), m_challenge);
    if (!cipher)
        return {status::kUndecipherable};
    return {status::kSuccess, CPacket(kChallengeAnswerSize).Put(20, View(*cipher)).Take()};
}

/// An unknown user is challenged like any other, and fails at the response.
CAccounts::Reply CAccounts::ChallengeWithSalt(ByteView payload)
{
    m_challenge = RandomText(kRandomSize);
    m_challengedUser = TextAt(payload, 12, kNameSize + 1);
    return {m_state.user.empty() ? status::kNotActivated : status::kSuccess,
            CPacket(kChallengeAnswerSize)
                .Put(4, View(m_salt))
                .Put(20, View(m_challenge))
                .Put(532, View(Proof(HexDigest(m_challenge + m_salt))))
                .Take()};
}

CAccounts::Reply CAccounts::Activate(ByteView payload)
{
    if (!m_state.user.empty())
        return {status::kAlreadyActivated};
    const auto password = Decipher(TextAt(payload, 20, kCipherSize), m_challenge);
    if (!password)
        return {status::kUndecipherable};

    m_state.user = TextAt(payload, 4, kNameSize);
    m_state.password = *password;
    return {};
}

CAccounts::Reply CAccounts::Login(const Command& command)
{
    const std::string response = TextAt(command.payload, 12, kResponseSize);
    const uint16_t nStatus = Verify(response);

    CPacket answer(40);
    if (command.bBroadcast)
        answer.Put(32, View(Proof(Stretch(response, m_challenge))));
    if (nStatus == status::kSuccess && Be16(command.payload, 0) == kLoginProper)
    {
        m_cookie = RandomText(kRandomSize);
        m_nTrustedHost = command.source.nAddress;
        ++m_state.nLogins;
        answer.Put(16, View(m_cookie));
    }
    return {nStatus, answer.Take()};
}

CAccounts::Reply CAccounts::ChangePassword(ByteView payload)
{
    if (const uint16_t nStatus = Verify(TextAt(payload, 4, kResponseSize)))
        return {nStatus};
    const auto password = Decipher(TextAt(payload, 68, kCipherSize), m_challenge);
    if (!password)
        return {status::kUndecipherable};

    m_state.password = *password;
    return {};
}

CAccounts::Reply CAccounts::ResetPassword(ByteView payload)
{
    if (m_state.user.empty())
        return {status::kNotActivated};
    const std::string hostRandom = TextAt(payload, 68, 32);
    const auto plain = Decipher(TextAt(payload, 4, 64), HexDigest(hostRandom + m_config.resetWord).substr(0, 16));
    if (hostRandom.size() != 32 || !plain || !plain->starts_with(hostRandom))
        return {status::kWrongResetWord};

    m_state.password = plain->substr(hostRandom.size());
    m_state.nFailures = 0;
    return {};
}

CAccounts::Reply CAccounts::AuthorizeUpgrade(const Command& command)
{
    if (Be16(command.payload, 0) != kUpgradePort)
        return {status::kInvalidParameter};
    if (const uint16_t nStatus = Verify(TextAt(command.payload, 4, kResponseSize)))
        return {nStatus};

    m_state.bUpgradeAuthorized = true;
    m_nTrustedHost = command.source.nAddress;
    return {};
}

CAccounts::Reply CAccounts::Deactivate(ByteView payload)
{
    if (const uint16_t nStatus = Verify(TextAt(payload, 4, kResponseSize)))
        return {nStatus};

    m_state.user.clear();
    m_state.password.clear();
    return {};
}

CAccounts::Reply CAccounts::DeviceCode() const
{
    return {status::kSuccess, CPacket().Be32(4, m_config.nDeviceValue).Text(8, m_config.deviceText, 512).Take()};
}

CAccounts::Reply CAccounts::LockInfo() const
{
    const bool bLocked = m_state.nFailures >= m_config.nAttempts;
    return {status::kSuccess, CPacket()
                                  .U8(0, bLocked)
                                  .Be16(2, bLocked ? m_config.nLockTime : 0)
                                  .Be16(4, m_state.nFailures)
                                  .Be16(6, m_config.nAttempts - m_state.nFailures)
                                  .Be64(8, m_nMac)
                                  .Take()};
}

}  // namespace sim
