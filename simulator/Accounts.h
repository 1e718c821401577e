#pragma once

#include "simulator/Service.h"

namespace sim {

struct AccountConfig
{
    std::string user;  ///< Empty: the device waits for its activation.
    std::string password;
    std::string resetWord = "R3SETW0D";
    bool bLoginRequired = false;  ///< Once activated, only a host that has logged in gets the privilege.
    uint16_t nAttempts = 5;       ///< Wrong passwords in a row that lock the account, until a reset.
    uint16_t nLockTime = 1800;
    uint32_t nDeviceValue = 0x11223344;                           ///< Goes into the device code.
    std::string deviceText = "c2ltdWxhdGVkIGRldmljZSBzZWNyZXQ=";  ///< Goes into the device code; base64.
};

/// The account service behind the commands 0x1000 to 0x1010, and the session cookie.
class CAccounts
{
public:
    struct Reply
    {
        uint16_t nStatus = 0;
        Bytes payload;
    };

    struct State
    {
        std::string user;
        std::string password;
        uint16_t nFailures = 0;
        unsigned nLogins = 0;
        unsigned nCookiesAccepted = 0;
        bool bUpgradeAuthorized = false;
    };

    CAccounts(AccountConfig config, uint64_t nMac);

    State Current() const;

    /// No reply means that the command was broadcast for another device.
    std::optional<Reply> Handle(const Command& command);

    // These return a status.
    uint16_t CheckMayControl(uint32_t nHost) const;
    uint16_t LoginPlainly(uint32_t nHost, ByteView credentials);
    uint16_t AcceptCookie(ByteView cookie);

    void EndSession();

private:
    bool IsAddressed(ByteView payload, size_t nMacOffset) const;
    uint16_t Judge(bool bCorrect);
    uint16_t Verify(const std::string& response);

    Reply ChallengeWithKey(ByteView payload);
    Reply ChallengeWithSalt(ByteView payload);
    Reply Activate(ByteView payload);
    Reply Login(const Command& command);
    Reply ChangePassword(ByteView payload);
    Reply ResetPassword(ByteView payload);
    Reply AuthorizeUpgrade(const Command& command);
    Reply Deactivate(ByteView payload);
    Reply DeviceCode() const;
    Reply LockInfo() const;

    const AccountConfig m_config;
    const uint64_t m_nMac;
    const std::string m_salt;

    mutable std::mutex m_mutex;
    State m_state;
    std::string m_challenge;  ///< A new challenge replaces the last one.
    std::string m_challengedUser;
    std::string m_cookie;
    uint32_t m_nTrustedHost = 0;
};

}  // namespace sim
