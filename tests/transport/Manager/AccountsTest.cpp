#include "support/Eventually.h"
#include "support/ProcessUsage.h"
#include "support/TransportHandle.h"

#include <gmock/gmock.h>

using namespace sim;
using testing::Each;
using testing::IsEmpty;

namespace {

constexpr uint32_t kWrongPassword = ZQ_LYNSOR_E_DEVICE_8602;

ZQ_GIGE_LOGIN_INFO LoginOf(std::string_view userName, std::string_view password)
{
    ZQ_GIGE_LOGIN_INFO login{};
    userName.copy(login.chUserName, sizeof login.chUserName);
    password.copy(login.chPassword, sizeof login.chPassword);
    return login;
}

class Accounts : public testing::Test
{
protected:
    explicit Accounts(AccountConfig account = {.user = "admin", .password = "secret", .bLoginRequired = true})
        : reader({.account = std::move(account)})
    {}

    uint32_t Login(std::string_view password, std::string_view userName = "admin")
    {
        const auto login = LoginOf(userName, password);
        return handle.Connect(reader, ZQ_GIGE_ACCESS_LOGIN, &login);
    }

    uint32_t Authorize(uint32_t nMode, const char* pPassword)
    {
        return ZQ_GIGE_DeviceAuthorization(handle, &ipInfo, nMode, "admin", pPassword);
    }

    bool AwaitCookies(unsigned nCount)
    {
        return Eventually([&] { return reader.Accounts().Current().nCookiesAccepted == nCount; });
    }

    CReader reader;
    const ZQ_GIGE_DEVICE_IP_INFO ipInfo = IpInfoOf(reader);
    TransportHandle handle;
};

class NewDevice : public Accounts
{
protected:
    NewDevice() : Accounts({.bLoginRequired = true}) {}
};

TEST_F(NewDevice, IsActivatedUsedAndDeactivated)
{
    const char* const pUserName = "fills-the-field!";
    ASSERT_EQ(ZQ_GIGE_ActivateDevice(handle, &ipInfo, pUserName, "fifteen-letters"), 0u);
    EXPECT_EQ(reader.Accounts().Current().password, "fifteen-letters");
    EXPECT_EQ(Login("fifteen-letters", pUserName), 0u);
    handle.Disconnect();

    EXPECT_EQ(ZQ_GIGE_DeactivateDevice(handle, &ipInfo, pUserName, "wrong"), kWrongPassword);
    EXPECT_EQ(ZQ_GIGE_DeactivateDevice(handle, &ipInfo, pUserName, "fifteen-letters"), 0u);
    EXPECT_EQ(reader.Accounts().Current().user, "");
}

TEST_F(NewDevice, ARandomStringThatIsCutShortKeysNothing)
{
    reader.Inject(Fault::Truncate(300).On(cmd::kChallenge));
    EXPECT_EQ(ZQ_GIGE_ActivateDevice(handle, &ipInfo, "admin", "secret"), ZQ_LYNSOR_E_DECRYPT);
    EXPECT_THAT(reader.Control().Commands(cmd::kActivate), IsEmpty());
}

TEST_F(Accounts, AFailedLoginLeavesTheDeviceFree)
{
    EXPECT_EQ(Login("wrong"), kWrongPassword);
    for (const Fault& fault : {Fault::Truncate(43).On(cmd::kChallenge), Fault::Truncate(39).On(cmd::kLogin)})
    {
        reader.Inject(fault);
        EXPECT_EQ(Login("secret"), ZQ_LYNSOR_E_BAD_PACKET);
    }
    EXPECT_THAT(reader.Control().Commands(cmd::kWriteReg), IsEmpty());

    reader.Inject(Fault::Refuse(status::kBusy).At(reg::kCookie));
    EXPECT_EQ(Login("secret"), ZQ_LYNSOR_E_GEV_BUSY);
    EXPECT_EQ(reader.Privilege(), 0u);
}

TEST_F(Accounts, TheCookieIsRenewedUntilTheDeviceIsGone)
{
    const long nThreads = ThreadCount();
    ASSERT_EQ(Login("secret"), 0u);
    EXPECT_EQ(reader.Privilege(), 1u);
    ASSERT_TRUE(AwaitCookies(2));

    reader.Inject(Fault::Refuse(status::kBusy).On(cmd::kChallenge));
    reader.Inject(Fault::Refuse(status::kBusy).At(reg::kCookie));
    ASSERT_EQ(handle.Write(reg::kCookiePeriod, 47), 0u);
    ASSERT_TRUE(AwaitCookies(3));

    const long nWhileConnected = ThreadCount();
    reader.RevokePrivilege();
    EXPECT_TRUE(Eventually([&] { return ThreadCount() <= nWhileConnected - 2; }));
    handle.Disconnect();
    EXPECT_TRUE(Eventually([&] { return ThreadCount() == nThreads; }));
}

TEST_F(Accounts, ARenewalNeverComesBetweenAChallengeAndItsResponse)
{
    reader.Inject(Fault::Refuse(status::kBusy).At(reg::kCookie).After(1).Always());  // It then renews without end.
    ASSERT_EQ(Login("secret"), 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Authorize(ZQ_GIGE_AUTH_CONNECTED, "secret"), 0u);
    EXPECT_EQ(ZQ_GIGE_ChangePassword(handle, "admin", "secret", "new"), 0u);

    reader.Inject(Fault::DropCommand().On(cmd::kDeactivate));  // Its retry leaves time to come between.
    EXPECT_EQ(ZQ_GIGE_DeactivateDevice(handle, &ipInfo, "admin", "new"), 0u);
}

TEST(PlainLogin, UsesItsOwnPortAndNoCookie)
{
    CReader reader({.account = {.user = "admin", .password = std::string(32, 'p')}, .nControlPort = kPlainLoginPort});
    const TransportHandle handle;
    auto ipInfo = IpInfoOf(reader);
    const auto connect = [&](const ZQ_GIGE_LOGIN_INFO& login) {
        return ZQ_GIGE_ConnectDevice(handle, ZQ_GIGE_CONNECT_PLAIN, &ipInfo, ZQ_GIGE_ACCESS_LOGIN, &login);
    };

    EXPECT_EQ(connect(LoginOf("admin", "wrong")), kWrongPassword);
    EXPECT_EQ(connect(LoginOf("admin", std::string(32, 'p'))), 0u);
    EXPECT_EQ(ipInfo.nGvcpPort, kPlainLoginPort);
    EXPECT_EQ(handle.Disconnect(), 0u);
    EXPECT_EQ(reader.Privilege(), 0u);
    EXPECT_THAT(reader.Control().Commands(cmd::kChallenge), IsEmpty());
}

TEST_F(Accounts, PasswordsAreChangedAndReset)
{
    EXPECT_EQ(ZQ_GIGE_ChangePassword(handle, nullptr, nullptr, nullptr), ZQ_LYNSOR_E_CALLORDER);
    ASSERT_EQ(Login("secret"), 0u);
    EXPECT_EQ(ZQ_GIGE_ChangePassword(handle, "admin", "wrong", "second"), kWrongPassword);
    EXPECT_EQ(ZQ_GIGE_ChangePassword(handle, "admin", "secret", "second"), 0u);
    EXPECT_EQ(reader.Accounts().Current().password, "second");
    handle.Disconnect();

    EXPECT_EQ(ZQ_GIGE_ResetPassword(handle, &ipInfo, "third", "BADWORD!"), ZQ_LYNSOR_E_DEVICE_8605);
    EXPECT_EQ(ZQ_GIGE_ResetPassword(handle, &ipInfo, "fifteen-letters", "R3SETW0D"), 0u);
    EXPECT_EQ(Login("fifteen-letters"), 0u);
}

TEST_F(Accounts, TextsThatDoNotFitAreRefusedBeforeAnyExchange)
{
    ASSERT_EQ(handle.Connect(reader, ZQ_GIGE_ACCESS_MONITOR), 0u);
    const char* const p16 = "sixteen-letters!";
    const char* const p17 = "seventeen-letters";
    EXPECT_THAT((std::array{ZQ_GIGE_ActivateDevice(handle, &ipInfo, "admin", p16),
                            ZQ_GIGE_ActivateDevice(handle, &ipInfo, p17, "secret"),
                            ZQ_GIGE_ActivateDevice(handle, &ipInfo, nullptr, "secret"),
                            ZQ_GIGE_ChangePassword(handle, "admin", "secret", p16),
                            ZQ_GIGE_ChangePassword(handle, "admin", p17, "new"),
                            ZQ_GIGE_ResetPassword(handle, &ipInfo, p16, "R3SETW0D"),
                            ZQ_GIGE_ResetPassword(handle, &ipInfo, "new", "R3SETW0"),
                            ZQ_GIGE_DeactivateDevice(handle, &ipInfo, "admin", p17)}),
                Each(ZQ_LYNSOR_E_PARAMETER));
    EXPECT_THAT(reader.Control().Commands([](const Command& c) { return c.nCode >= cmd::kChallenge; }), IsEmpty());
    EXPECT_EQ(Authorize(ZQ_GIGE_AUTH_CONNECTED, p16), kWrongPassword);
}

TEST_F(Accounts, EachAuthorizationNeedsItsConnectionState)
{
    EXPECT_EQ(Authorize(ZQ_GIGE_AUTH_CONNECTED, "secret"), ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(Authorize(ZQ_GIGE_AUTH_UPGRADE, "wrong"), kWrongPassword);
    EXPECT_EQ(Authorize(ZQ_GIGE_AUTH_UPGRADE, "secret"), 0u);
    EXPECT_TRUE(reader.Accounts().Current().bUpgradeAuthorized);

    ASSERT_EQ(Login("secret"), 0u);
    EXPECT_EQ(Authorize(ZQ_GIGE_AUTH_BROADCAST, "secret"), ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(Authorize(ZQ_GIGE_AUTH_UPGRADE, "secret"), ZQ_LYNSOR_E_CALLORDER);
}

TEST_F(Accounts, ABroadcastBelievesOnlyAnAnswerWithItsProof)
{
    reader.Inject(Fault::Decoy([](Bytes& answer) { answer[30] ^= 1; }).On(cmd::kChallenge));
    reader.Inject(Fault::Decoy([](Bytes& answer) { answer.resize(12); }).On(cmd::kLogin));
    EXPECT_EQ(Authorize(ZQ_GIGE_AUTH_BROADCAST, "secret"), 0u);

    const auto forgeSuccess = [](Bytes& answer) {
        answer[0] = answer[1] = 0;
        answer[47] ^= 1;
    };
    reader.Inject(Fault::Impostor(forgeSuccess).On(cmd::kLogin));
    EXPECT_EQ(Authorize(ZQ_GIGE_AUTH_BROADCAST, "wrong"), kWrongPassword);

    reader.Inject(Fault::Rewrite(forgeSuccess).On(cmd::kLogin));
    EXPECT_EQ(Authorize(ZQ_GIGE_AUTH_BROADCAST, "wrong"), ZQ_LYNSOR_E_GEV_BUSY);
}

TEST_F(Accounts, FailuresAreCountedUntilTheDeviceLocks)
{
    const auto counters = [&] {
        reader.Inject(Fault::Decoy([](Bytes& answer) { answer[23] ^= 1, answer[13] = 99; }).On(cmd::kLockInfo));
        ZQ_GIGE_AUTH_FAILED_INFO info{};
        EXPECT_EQ(ZQ_GIGE_GetDeviceAuthFailedInfo(handle, &ipInfo, &info), 0u);
        return std::array<int, 4>{info.nFailedTimes, info.nRemainTimes, info.bLocked, info.nLockTime};
    };
    EXPECT_EQ(Login("wrong"), kWrongPassword);
    EXPECT_THAT(counters(), testing::ElementsAre(1, 4, 0, 0));

    ASSERT_EQ(handle.Connect(reader, ZQ_GIGE_ACCESS_MONITOR), 0u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Authorize(ZQ_GIGE_AUTH_CONNECTED, "wrong"), kWrongPassword);
    EXPECT_THAT(counters(), testing::ElementsAre(5, 0, 1, 1800));
}

TEST_F(Accounts, TheDeviceCodeCarriesTheDevicesDataAndItsSerialNumber)
{
    const std::string expected = "AQAAAAEAClpRTFlOU09SMDECAAREMyIRBQAXc2ltdWxhdGVkIGRldmljZSBzZWNyZXQ=.120";
    std::string code;
    uint64_t nLength = 0;
    const auto fetch = [&](const char* pSerialNumber, size_t nBufferSize) {
        code.assign(nBufferSize, '#');
        return ZQ_GIGE_GetDeviceCode(handle, &ipInfo, pSerialNumber, code.data(), code.size(), &nLength);
    };

    ASSERT_EQ(fetch("00120", expected.size() + 1), 0u);
    EXPECT_EQ(code, expected + '\0');
    EXPECT_EQ(nLength, expected.size());
    ASSERT_EQ(fetch("00120", expected.size()), 0u);
    EXPECT_EQ(code, expected);

    EXPECT_EQ(fetch("00120", expected.size() - 1), ZQ_LYNSOR_E_BUFSMALL);
    EXPECT_THAT(code, Each('#'));
    EXPECT_EQ(fetch("000", 1024), ZQ_LYNSOR_E_UNKNOWN);
    reader.Inject(Fault::Truncate(15));
    EXPECT_EQ(fetch("1", 1024), ZQ_LYNSOR_E_BAD_PACKET);
    reader.Inject(Fault::Truncate(22));
    EXPECT_EQ(fetch("1", 1024), ZQ_LYNSOR_E_DEVICE_860E);
}

TEST_F(Accounts, ACallToAnotherDeviceLeavesTheConnectionAsItWas)
{
    CReader other({.account = {.user = "admin", .password = "other"}});
    const auto otherIpInfo = IpInfoOf(other);
    ASSERT_EQ(Login("secret"), 0u);

    EXPECT_EQ(ZQ_GIGE_ResetPassword(handle, &otherIpInfo, "new", "R3SETW0D"), 0u);
    EXPECT_EQ(other.Accounts().Current().password, "new");
    EXPECT_EQ(handle.Write(reg::kScratch, 5), 0u);
    EXPECT_EQ(reader.Memory().Register(reg::kScratch), 5u);
}

}  // namespace
