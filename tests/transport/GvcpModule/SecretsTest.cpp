// Links the library's inside, to give its log a folder of the test's own and the most talkative level.
#include "common/ByteReader.h"
#include "common/Log.h"
#include "common/Text.h"
#include "support/TempFolder.h"
#include "support/TransportHandle.h"

#include <gmock/gmock.h>

#include <set>

using namespace sim;
using testing::HasSubstr;

namespace {

constexpr const char* kPassword = "first-hush-hush";
constexpr const char* kNewPassword = "other-hush-hush";
constexpr const char* kWrongPassword = "wrong-hush-hush";
constexpr const char* kLongPassword = "overlong-hush-hush";
constexpr const char* kResetWord = "HUSHWORD";
constexpr size_t kTellingLength = 8;

/// Every piece of text that is long enough to give a key, a digest or a cookie away.
void CollectPieces(std::string_view bytes, std::set<std::string>& pieces)
{
    for (; bytes.size() >= kTellingLength; bytes.remove_prefix(1))
    {
        const std::string_view piece = bytes.substr(0, kTellingLength);
        if (std::ranges::all_of(piece, [](unsigned char c) { return std::isgraph(c); }))
            pieces.emplace(piece);
    }
}

uint32_t Login(const TransportHandle& handle, ZQ_GIGE_DEVICE_IP_INFO ipInfo, uint32_t nMode, const char* pPassword)
{
    ZQ_GIGE_LOGIN_INFO login{"admin"};
    CopyText(login.chPassword, pPassword);
    return ZQ_GIGE_ConnectDevice(handle, nMode, &ipInfo, ZQ_GIGE_ACCESS_LOGIN, &login);
}

/// Each account command succeeds, and fails on the host, on the wire or at the device.
void UseAccounts(CReader& reader)
{
    const TransportHandle handle;
    const auto ipInfo = IpInfoOf(reader);
    ASSERT_EQ(ZQ_GIGE_ActivateDevice(handle, &ipInfo, "admin", kPassword), 0u);
    for (const char* pPassword : {kLongPassword, kWrongPassword, kPassword})
    {
        const bool bRight = pPassword == kPassword;
        for (const uint32_t nMode : {ZQ_GIGE_AUTH_BROADCAST, ZQ_GIGE_AUTH_UPGRADE})
            EXPECT_EQ(ZQ_GIGE_DeviceAuthorization(handle, &ipInfo, nMode, "admin", pPassword) == 0, bRight);
        EXPECT_EQ(Login(handle, ipInfo, ZQ_GIGE_CONNECT_NORMAL, pPassword) == 0, bRight);
    }
    for (const char* pPassword : {kLongPassword, kWrongPassword, kPassword})
        EXPECT_EQ(ZQ_GIGE_ChangePassword(handle, "admin", pPassword, kNewPassword) == 0, pPassword == kPassword);
    handle.Disconnect();

    reader.Inject(Fault::DropAnswer().On(cmd::kResetPassword));
    for (const char* pWord : {kResetWord, "hush-hush", "HUSH-BAD"})
        EXPECT_EQ(ZQ_GIGE_ResetPassword(handle, &ipInfo, kPassword, pWord) == 0, pWord == kResetWord);
    for (const char* pPassword : {kWrongPassword, kPassword})
        EXPECT_EQ(ZQ_GIGE_DeactivateDevice(handle, &ipInfo, "admin", pPassword) == 0, pPassword == kPassword);
}

TEST(Secrets, NoPasswordOrKeyReachesTheLog)
{
    const TempFolder folder;
    ZQ_LogSetPath(folder.Path().c_str(), "Test");
    ZQ_LogSetMode(0);
    ZQ_LogSetLevel(kLogTrace);
    ASSERT_EQ(ZQ_LogInit(), 0);

    std::set<std::string> secrets{"hush", "HUSH"};
    {
        CReader reader({.account = {.resetWord = kResetWord, .bLoginRequired = true}});
        const auto overhear = [&](Bytes& answer) { CollectPieces(AsText(answer), secrets); };
        for (const uint16_t nCode : {cmd::kChallenge, cmd::kLogin})
            reader.Inject(Fault::Rewrite(overhear).On(nCode).Always());
        UseAccounts(reader);

        reader.PowerOff();
        for (const Command& command : reader.Control().Commands())
            CollectPieces(AsText(command.payload), secrets);
    }
    {
        CReader reader({.account = {.user = "admin", .password = kPassword}, .nControlPort = kPlainLoginPort});
        const TransportHandle handle;
        for (const char* pPassword : {kWrongPassword, kPassword})
            EXPECT_EQ(Login(handle, IpInfoOf(reader), ZQ_GIGE_CONNECT_PLAIN, pPassword) == 0, pPassword == kPassword);
    }
    ZQ_LogDeInit();

    const std::string log = folder.Read("Test_00.log");
    for (const char* pLine : {"Too Long", "Login failed", "Read Timeout!", "Get device control privilege failed"})
        ASSERT_THAT(log, HasSubstr(pLine));
    ASSERT_GT(secrets.size(), 100u);
    for (const std::string& secret : secrets)
        EXPECT_EQ(log.find(secret), log.npos) << secret;
}

}  // namespace
