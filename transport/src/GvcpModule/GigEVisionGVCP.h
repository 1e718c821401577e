#pragma once

#include "GvcpModule/AccountAnswers.h"
#include "GvcpModule/GvcpProtocol.h"
#include "common/Event.h"
#include "common/Mutex.h"
#include "common/Thread.h"

#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CHandleGate;
class CNetUdp;

/// The GVCP client of one connection: commands, the privilege with its heartbeat, and the device's accounts.
///
/// Any thread may send a command; the command mutex lets one exchange run at a time. Taking and releasing the
/// privilege, and starting and stopping the threads, are the owner's to serialise. Addresses and values are in host
/// order, and results are ZQ_LYNSOR_E_* statuses.
class CGigEVisionGVCP
{
public:
    struct Register
    {
        uint32_t nAddress;
        uint32_t nValue;
    };

    struct Action
    {
        uint32_t nDeviceKey;
        uint32_t nGroupKey;
        uint32_t nGroupMask;
        std::optional<uint64_t> time;
    };

    struct ActionResult
    {
        std::string deviceAddress;
        uint16_t nStatus;
    };

    /// The gate is that of the handle whose exception callback this client runs.
    explicit CGigEVisionGVCP(std::string deviceTag, const CHandleGate* pGate = nullptr);
    ~CGigEVisionGVCP() { DeInit(); }

    /// Ends the threads and waits for the exception callback, unless that is the caller.
    void DeInit();

    void SetDeviceIpInfo(const ZQ_GIGE_DEVICE_IP_INFO& ipInfo);
    /// The socket stays the caller's.
    void SetNetModule(CNetUdp* pNetUdp);

    uint32_t SetGvcpTimeout(uint32_t nTimeoutMs);
    uint32_t GetGvcpTimeout() const { return m_nCmdTimeout; }
    uint32_t SetRetryTimes(uint32_t nRetries);
    uint32_t GetRetryTimes() const { return m_nRetryTimes; }
    /// Held, a command that has retries left sends up to three of them within the wait that it is in, spread over it,
    /// and none after it: the device is given one time-out to answer any of them. A release of the privilege, sent only
    /// once otherwise, then goes out again too. Any thread may call it, during an exchange too.
    void HoldRetries(bool bHold) { m_bRetriesHeld = bHold; }
    /// Only kept: a pending wait goes by the time that each acknowledge announces, within the bound of its command.
    void SetPendingTimeout(uint32_t nTimeoutMs) { m_nPendingTimeout = nTimeoutMs; }

    void RegisterExceptionCallBack(ZQ_GIGE_ExceptionCallBack pfnCallBack, void* pUser);
    /// Runs on the heartbeat thread, before the exception callback starts. Set it before the first heartbeat.
    void RegisterDeviceLostCallBack(std::function<void()> onLost) { m_onDeviceLost = std::move(onLost); }
    /// Only kept: the client tells nobody of the heartbeat time-out.
    void RegisterHeartBeatCallBack(std::function<void(uint32_t)> sink) { m_heartBeatSink = std::move(sink); }

    // Commands: GigEVisionGVCP.cpp.

    /// One exchange with its retries and pending waits. The answer's status is the caller's to examine.
    uint32_t GVCP_WriteCmd(CGvcpCommand& command, GvcpAnswer& answer);
    uint32_t GVCP_WriteCmdNoAck(CGvcpCommand& command);
    static uint32_t GVCP_StatusToError(bool bPassUnknown, uint16_t nStatus);

    uint32_t GVCP_ReadMultiReg(std::span<Register> registers);
    uint32_t GVCP_ReadReg(Register& reg) { return GVCP_ReadMultiReg({&reg, 1}); }
    /// A failure leaves the value alone.
    uint32_t ReadRegValue(uint32_t nAddress, uint32_t* pnValue);

    /// The index tells how many registers the device wrote.
    uint32_t GVCP_WriteMultiRegList(std::span<const Register> registers, uint16_t* pnIndex = nullptr);
    uint32_t GVCP_WriteMultiReg(Register reg) { return GVCP_WriteMultiRegList({&reg, 1}); }
    /// Also tells the heartbeat and the cookie thread of a change to their registers.
    uint32_t GVCP_WriteReg(uint32_t nAddress, uint32_t nValue);

    uint32_t GVCP_ReadMem(uint32_t nAddress, std::span<uint8_t> buffer);
    uint32_t GVCP_WriteMem(uint32_t nAddress, ByteView data);
    uint32_t GetXmlInfo(XmlInfo& info);

    void GVCP_PacketResend(uint16_t nChannel, uint16_t nBlockId, uint32_t nFirstPacket, uint32_t nLastPacket);
    void GVCP_PacketResendEx(uint16_t nChannel, uint64_t nBlockId, uint32_t nFirstPacket, uint32_t nLastPacket);
    uint32_t GVCP_Event(uint16_t nEventId, uint16_t nChannel, uint64_t nBlockId, uint64_t nTimeStamp);

    // Discovery and addresses: GigEVisionGVCPDiscovery.cpp.

    static uint32_t GVCP_Discovery(CNetUdp* pNetUdp, int32_t* pnCount, ZQ_GIGE_DEVICE_INFO* pstDevices,
                                   int32_t nMaxCount, uint32_t bBroadcastAck, uint32_t nLayerMask);
    static uint32_t GVCP_SetEnumDevTimeout(uint32_t nTimeoutMs);
    static uint32_t GVCP_GetDeviceInfo(CNetUdp* pNetUdp, uint32_t nHostIp, uint32_t nDeviceIp, uint16_t nPort,
                                       ZQ_GIGE_DEVICE_INFO* pstDevice);
    /// Broadcasts an action, and collects the answers that come within nWaitMs; 0 asks for none.
    static uint32_t GVCP_ActionCommand(CNetUdp& netUdp, const char* pBroadcastAddress, const Action& action,
                                       uint32_t nWaitMs, std::vector<ActionResult>& results);
    /// Only kept: each action is given its own address.
    static void SetActionTarget(uint32_t nIp, uint16_t nPort);

    uint32_t GVCP_ForceIp(uint16_t nMacHigh, uint32_t nMacLow, uint32_t nNewIp, uint32_t nSubnetMask, uint32_t nGateway,
                          uint32_t nCurrentIp);
    uint32_t SetIpConfig(uint32_t nIpConfig);

    // Privilege, heartbeat and cookie: GigEVisionGVCPPrivilege.cpp.

    /// A failure leaves no privilege behind.
    uint32_t GVCP_SetModulePrivilege(uint32_t nLoginType, uint32_t nMode, const void* pArgument);
    /// Writes to the device only when a privilege is held and bTellDevice is set. None is afterwards, whatever the
    /// result.
    uint32_t ReleasePrivilege(bool bTellDevice = true);
    uint32_t SetAreaInfo(uint32_t nAddress, uint32_t nValue);

    uint32_t StartHeartBeat();
    void StopHeartBeat();
    bool IsHeartBeatRunning() const { return m_heartBeat == HeartBeat::Running; }

    /// What keeps the heartbeat from reading.
    enum class HeartBeatHold
    {
        None,
        Teardown,  ///< The owner's commands show whether the device answers; they keep its privilege alive.
        Silent,    ///< The device left a command unanswered for a whole wait; the loss is declared in its time.
    };
    /// A hold waits for the exchange that is under way, so no read of the heartbeat is left running.
    void HoldHeartBeat(HeartBeatHold hold);
    uint32_t StartCookieThread();
    void StopCookieThread();
    /// For a challenge that goes through another client: no renewal replaces it while the lock is held.
    [[nodiscard]] std::unique_lock<CMutex> PauseCookieRenewal() { return std::unique_lock(m_renewalMutex); }

    // Accounts: GigEVisionGVCPAccounts.cpp.

    uint32_t GVCP_ActivateDevice(std::string_view userName, std::string_view password);
    uint32_t GVCP_DeactivateDevice(std::string_view userName, std::string_view password);
    uint32_t GVCP_AuthDevice(std::string_view userName, std::string_view password);
    uint32_t GVCP_AuthDeviceByBroadcast(std::string_view userName, std::string_view password);
    uint32_t GVCP_UpgradeReq(std::string_view userName, std::string_view password);
    uint32_t GVCP_ChangePassword(std::string_view userName, std::string_view oldPassword, std::string_view newPassword);
    uint32_t GVCP_ResetPassword(std::string_view newPassword, std::string_view resetWord);
    uint32_t GVCP_GetDeviceCode(const char* pSerialNumber, std::span<char> code, uint64_t& nCodeLength);
    uint32_t GVCP_GetAuthFailedInfoByBroadcast(ZQ_GIGE_AUTH_FAILED_INFO& info);

private:
    enum class HeartBeat
    {
        Stopped,
        Running,
        DeviceGone,  ///< Every exchange is refused until the heartbeat is stopped.
    };

    struct ExceptionThread
    {
        std::shared_ptr<std::atomic<bool>> pbDone = std::make_shared<std::atomic<bool>>(false);
        CThread thread;
    };

    struct AccountLines;
    struct BroadcastLines;

    /// How a command goes out again within one wait while the device stays silent.
    struct Repeats
    {
        int nLeft;
        uint32_t nEveryMs;    ///< Of silence before each.
        bool bOnlyWhileHeld;  ///< The retries of a command: see HoldRetries.
    };

    uint32_t Exchange(const char* pFunction, CGvcpCommand& command, GvcpAnswer* pAnswer);
    bool Send(const char* pFunction, const CGvcpCommand& command);
    /// The bound ends the command's whole exchange, all its tries included. The spares are the sends that the command
    /// may still make.
    uint32_t AwaitAnswer(const CGvcpCommand& command, GvcpAnswer& answer, uint32_t nSpares, const Deadline& bound);
    uint32_t AwaitAfterPending(const CGvcpCommand& command, GvcpAnswer& answer, const Deadline& bound);
    Repeats RepeatsWhileHeld(uint32_t nSpares) const;
    int ReadRepeating(const CGvcpCommand& command, Repeats& repeats, GvcpAnswer& answer, const Deadline& bound);
    int ReadFromDevice(GvcpAnswer& answer, const Deadline& deadline);
    int Read(GvcpAnswer& answer, const Deadline& deadline);
    uint32_t Request(CGvcpCommand& command, GvcpAnswer& answer);
    bool Broadcast(CGvcpCommand& command);
    bool ReadBroadcastAnswer(const char* pFunction, const char* pTimeoutLine, const Deadline& deadline,
                             GvcpAnswer& answer);
    uint16_t TakeRequestId();
    uint32_t AnswerWaitMs() const;
    uint32_t DerivedTimeoutMs() const;
    bool WaitOutlastsPrivilege() const;
    void CacheRegister(Register reg);

    uint32_t TakePrivilege(uint32_t nLoginType, uint32_t nMode, const void* pArgument);
    uint32_t WritePrivilege(uint32_t nValue);
    uint32_t WriteWatchedPrivilege(uint32_t nValue);
    uint32_t GVCP_GetExclusiveAccessPrivilege();
    uint32_t GVCP_GetExclusiveAccessPrivilegeWithSwitchoverKey(uint16_t nKey);
    uint32_t GetControlPrivilegeWithSwitchover(uint16_t nKey);
    uint32_t GVCP_GetExclusiveAccessPrivilegeWithPassword(uint32_t nLoginType, const ZQ_GIGE_LOGIN_INFO& login);
    uint32_t WriteAreaKey();

    void GVCP_KeepAliveProc();
    void GVCP_HeartBeatSend();
    int64_t HeartBeatIntervalMs() const;
    uint32_t ReadPrivilegeForHeartBeat(uint32_t& nValue);
    bool IsRevoked(uint32_t nValue) const;
    void DeclareLoss(uint32_t nLastValue, double fSilentMs, uint32_t nReads);
    void StartExceptionThread();
    void GVCP_UpdateCookieProc();
    void GVCP_UpdateCookieSend();
    bool RenewCookie();

    uint32_t GVCP_LoginDevice(std::string_view userName, std::string_view password, uint32_t nPrivilegeValue);
    uint32_t GVCP_GetRandomStr(std::string& random);
    uint32_t GVCP_GetRandomStrAndSalt(std::string_view userName, AccountChallenge& challenge);
    uint32_t GVCP_GetRandomStrAndSaltByBroadcast(std::string_view userName, AccountChallenge& challenge);
    uint32_t GVCP_GenerateEN(std::string_view password, const AccountChallenge& challenge, std::string& en);
    uint32_t AnswerChallenge(const char* pFunction, bool bBroadcast, std::string_view userName,
                             std::string_view password, AccountChallenge& challenge, std::string& en);
    uint32_t SendProof(const char* pFunction, const AccountLines& lines, std::string_view userName,
                       std::string_view password, CGvcpCommand& command, GvcpAnswer& answer);
    uint32_t AccountExchange(const char* pFunction, const AccountLines& lines, CGvcpCommand& command,
                             GvcpAnswer& answer);
    uint32_t AccountBroadcast(const char* pFunction, const BroadcastLines& lines, CGvcpCommand& command,
                              GvcpAnswer& answer, const std::function<bool()>& matches);
    uint32_t EncryptPassword(const char* pFunction, std::string_view key, std::string_view plain, std::string& base64);
    bool Fits(const char* pFunction, std::string_view text, size_t nMaxLength, const char* pLine) const;
    bool CredentialsFit(const char* pFunction, std::string_view userName, std::string_view password,
                        size_t nMaxPassword) const;

    const std::string m_deviceTag;
    const CHandleGate* const m_pGate;

    CMutex m_renewalMutex;  // Taken before the command mutex.
    CMutex m_hCmdMutex;
    CNetUdp* m_pNetUdp = nullptr;
    ZQ_GIGE_DEVICE_IP_INFO m_stDeviceIpInfo{};
    uint16_t m_nRequestId = 1;

    std::atomic<uint32_t> m_nCmdTimeout{500};
    std::atomic<uint32_t> m_nRetryTimes{3};
    std::atomic<bool> m_bRetriesHeld{false};
    std::atomic<uint32_t> m_nExitedWriteCount{0};
    std::atomic<bool> m_bPending{false};

    // Copies of the device's registers.
    std::atomic<uint32_t> m_nHeartBeatTimeout{0};
    std::atomic<uint32_t> m_nGvcpConfig{0};
    std::atomic<uint32_t> m_nCookiePeriod{0};
    uint32_t m_nPendingTimeout = 0;

    bool m_bPrivilegeHeld = false;
    std::atomic<uint32_t> m_nPrivilegeValue{0};  // What the heartbeat expects; 0 where losing control is no loss.
    std::atomic<bool> m_bPrivilegeReleased{false};
    uint32_t m_nAreaRegAddr = 0;
    uint32_t m_nAreaRegValue = 0;
    std::string m_userName;

    CMutex m_callBackMutex;
    ZQ_GIGE_ExceptionCallBack m_pfnExceptionCallBack = nullptr;
    void* m_pExceptionUser = nullptr;
    std::function<void()> m_onDeviceLost;
    std::function<void(uint32_t)> m_heartBeatSink;

    std::atomic<HeartBeat> m_heartBeat{HeartBeat::Stopped};
    std::atomic<HeartBeatHold> m_heartBeatHold{HeartBeatHold::None};
    std::atomic<bool> m_bHeartBeatWaiting{false};  // For the command mutex.
    std::atomic<bool> m_bCookieRunning{false};
    CEvent m_heartBeatWake;
    CEvent m_cookieWake;
    CThread m_hHeartBeatThread;
    CThread m_hCookieThread;

    // A callback may reconnect and outlast the next loss, so there can be several. The heartbeat thread adds to them.
    std::list<ExceptionThread> m_exceptionThreads;
};
