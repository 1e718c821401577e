#include "GvcpModule/GigEVisionGVCP.h"

#include "CallbackKinds.h"
#include "common/Log.h"
#include "common/Text.h"

namespace {

constexpr uint32_t kControlBits = kPrivilegeExclusive | kPrivilegeControl;
constexpr uint32_t kConfigHeartBeatDisabled = 0x1;

constexpr uint32_t kMinHeartBeatTimeoutMs = 500;
constexpr int64_t kMinHeartBeatIntervalMs = 200;
constexpr int64_t kMaxHeartBeatIntervalMs = 1000;
constexpr int64_t kRetryPauseMs = 10;
constexpr int64_t kRetryPauseWhenDisabledMs = 50;
constexpr uint32_t kHeldBack = ZQ_LYNSOR_E_CALLORDER;  // A heartbeat read that was not sent.

constexpr uint32_t kMinCookieMinutes = 5;
constexpr uint32_t kMaxCookieMinutes = 60;
constexpr int64_t kMsPerMinute = 60000;

/// Three chances to renew what expires after a period.
int64_t ThirdOf(int64_t nPeriod)
{
    return (nPeriod + 2) / 3;
}

uint32_t WithKey(uint32_t nPrivilege, uint16_t nKey)
{
    return uint32_t{nKey} << 16 | nPrivilege;
}

/// A grant whose answer was lost may have been carried out all the same, so it is given back like one that succeeded.
bool MayHold(uint32_t nGrantResult)
{
    return nGrantResult == 0 || nGrantResult == ZQ_LYNSOR_E_NET_EXCHANGE;
}

int ThreadId()
{
    return static_cast<int>(pthread_self());
}

/// Touches nothing of the client, which the callback may destroy.
void ExceptionThreadProc(const CHandleGate* pGate, ZQ_GIGE_ExceptionCallBack pfnCallBack, void* pUser)
{
    std::optional<CHandleGate::InCallback> mark;
    if (pGate)
        mark.emplace(*pGate, kExceptionCallback);
    pfnCallBack(ZQ_GIGE_EXCEPTION_DEVICE_LOST, pUser);
}

}  // namespace

uint32_t CGigEVisionGVCP::GVCP_SetModulePrivilege(uint32_t nLoginType, uint32_t nMode, const void* pArgument)
{
    const uint32_t nRet = TakePrivilege(nLoginType, nMode, pArgument);
    if (nRet != 0)
    {
        ZQ_LOG_ERROR(m_deviceTag, "Set Module Privilege, PrivilegeMode[%d], Ret[0x%x]", nMode, nRet);
        ReleasePrivilege();
        return nRet;
    }
    m_bPrivilegeReleased = false;
    return 0;
}

uint32_t CGigEVisionGVCP::TakePrivilege(uint32_t nLoginType, uint32_t nMode, const void* pArgument)
{
    uint32_t nHolder = 0;
    switch (nMode)
    {
    case ZQ_GIGE_ACCESS_EXCLUSIVE:
        return GVCP_GetExclusiveAccessPrivilege();
    case ZQ_GIGE_ACCESS_CONTROL:
        return WriteWatchedPrivilege(kPrivilegeControl);
    case ZQ_GIGE_ACCESS_CONTROL_SWITCHABLE:
        return WritePrivilege(kPrivilegeControl | kPrivilegeSwitchable);
    case ZQ_GIGE_ACCESS_MONITOR:
        return ReadRegValue(kRegControlPrivilege, &nHolder);
    }

    if (!pArgument)
        return ZQ_LYNSOR_E_PARAMETER;
    const auto key = [&] { return ByteReader(AsBytes(pArgument, sizeof(uint16_t))).U16Le(); };
    switch (nMode)
    {
    case ZQ_GIGE_ACCESS_EXCLUSIVE_WITH_KEY:
        return GVCP_GetExclusiveAccessPrivilegeWithSwitchoverKey(key());
    case ZQ_GIGE_ACCESS_CONTROL_WITH_KEY:
        return WriteWatchedPrivilege(WithKey(kPrivilegeControl, key()));
    case ZQ_GIGE_ACCESS_CONTROL_SWITCHABLE_WITH_KEY:
        return GetControlPrivilegeWithSwitchover(key());
    case ZQ_GIGE_ACCESS_LOGIN:
        return GVCP_GetExclusiveAccessPrivilegeWithPassword(nLoginType,
                                                            *static_cast<const ZQ_GIGE_LOGIN_INFO*>(pArgument));
    }
    return ZQ_LYNSOR_E_PARAMETER;
}

uint32_t CGigEVisionGVCP::WritePrivilege(uint32_t nValue)
{
    const uint32_t nRet = GVCP_WriteMultiReg({kRegControlPrivilege, nValue});
    m_bPrivilegeHeld = MayHold(nRet);
    return nRet;
}

/// The heartbeat takes the end of this privilege for the loss of the device.
uint32_t CGigEVisionGVCP::WriteWatchedPrivilege(uint32_t nValue)
{
    const uint32_t nRet = WritePrivilege(nValue);
    if (nRet == 0)
        m_nPrivilegeValue = nValue;
    return nRet;
}

uint32_t CGigEVisionGVCP::GVCP_GetExclusiveAccessPrivilege()
{
    if (const uint32_t nRet = WriteWatchedPrivilege(kPrivilegeExclusive))
    {
        ZQ_LOG_ERROR(m_deviceTag, "Write CCP failed, Ret[0x%x]", nRet);
        return nRet;
    }
    const uint32_t nRet = WriteAreaKey();
    if (nRet != 0)
        ZQ_LOG_ERROR(m_deviceTag, "Write Area Keyfailed, Ret[0x%x]", nRet);
    return nRet;
}

uint32_t CGigEVisionGVCP::GVCP_GetExclusiveAccessPrivilegeWithSwitchoverKey(uint16_t nKey)
{
    if (const uint32_t nRet = WriteWatchedPrivilege(WithKey(kPrivilegeExclusive, nKey)))
    {
        ZQ_LOG_ERROR(m_deviceTag, "Write CCP failed, Ret[0x%x]", nRet);
        return nRet;
    }
    const uint32_t nRet = WriteAreaKey();
    if (nRet != 0)
        ZQ_LOG_ERROR(m_deviceTag, "Write Area Key failed, Ret[0x%x]", nRet);
    return nRet;
}

/// The first holder sets the key that later hosts must show.
uint32_t CGigEVisionGVCP::GetControlPrivilegeWithSwitchover(uint16_t nKey)
{
    uint32_t nCapability = 0;
    uint32_t nHolder = 0;
    const bool bFirstHolder = ReadRegValue(kRegCapability, &nCapability) == 0 &&
                              (nCapability & kCapabilitySwitchover) != 0 &&
                              ReadRegValue(kRegControlPrivilege, &nHolder) == 0 && nHolder == 0;

    const uint32_t nValue = WithKey(kPrivilegeControl | kPrivilegeSwitchable, nKey);
    if (!bFirstHolder)
        return WritePrivilege(nValue);

    const uint32_t nRet = WriteWatchedPrivilege(nValue);
    if (nRet == 0)
        GVCP_WriteMultiReg({kRegSwitchoverKey, nKey});
    return nRet;
}

uint32_t CGigEVisionGVCP::GVCP_GetExclusiveAccessPrivilegeWithPassword(uint32_t nLoginType,
                                                                       const ZQ_GIGE_LOGIN_INFO& login)
{
    const std::string_view userName = FieldText(login.chUserName);
    const std::string_view password = FieldText(login.chPassword);

    if (nLoginType == ZQ_GIGE_CONNECT_NORMAL)
    {
        m_userName = userName;
        const uint32_t nRet = GVCP_LoginDevice(userName, password, kPrivilegeExclusive);
        if (nRet != 0)
            ZQ_LOG_ERROR(m_deviceTag, "Login device failed, Ret[0x%x]", nRet);
        return nRet;
    }
    if (nLoginType != ZQ_GIGE_CONNECT_PLAIN)
        return ZQ_LYNSOR_E_SUPPORT;

    std::array<uint8_t, sizeof(uint32_t) + sizeof login> block;
    ByteWriter(block)
        .U32Le(kPrivilegeExclusive)
        .Text(userName, sizeof login.chUserName)
        .Text(password, sizeof login.chPassword);
    const uint32_t nRet = GVCP_WriteMem(kRegControlPrivilege, block);
    m_bPrivilegeHeld = MayHold(nRet);
    if (nRet != 0)
    {
        ZQ_LOG_ERROR(m_deviceTag, "Get device control privilege failed, Ret[0x%x]", nRet);
        return nRet;
    }
    m_nPrivilegeValue = kPrivilegeExclusive;
    return 0;
}

uint32_t CGigEVisionGVCP::SetAreaInfo(uint32_t nAddress, uint32_t nValue)
{
    if (nAddress == 0)
        return ZQ_LYNSOR_E_PARAMETER;
    m_nAreaRegAddr = nAddress;
    m_nAreaRegValue = nValue;
    return 0;
}

/// Only a device that belongs to another region fails this; one that has no such register does not.
uint32_t CGigEVisionGVCP::WriteAreaKey()
{
    const uint32_t nRet = m_nAreaRegAddr != 0 ? GVCP_WriteReg(m_nAreaRegAddr, m_nAreaRegValue) : 0;
    if (nRet == ZQ_LYNSOR_E_GEV_8089)
    {
        ZQ_LOG_ERROR(m_deviceTag, "Write region register failed, Ret[0x%x]", nRet);
        return nRet;
    }
    if (nRet != 0)
        ZQ_LOG_ERROR(m_deviceTag, "Record write region register failed, Ret[0x%x]", nRet);
    return 0;
}

uint32_t CGigEVisionGVCP::ReleasePrivilege(bool bTellDevice)
{
    m_bPrivilegeReleased = true;  // First, so that the heartbeat does not take the release for a loss.
    m_nPrivilegeValue = 0;
    if (!std::exchange(m_bPrivilegeHeld, false))
        return 0;
    return bTellDevice ? GVCP_WriteMultiReg({kRegControlPrivilege, 0}) : ZQ_LYNSOR_E_NET_EXCHANGE;
}

/// A changed period ends its thread's pause, which was measured by the old one.
void CGigEVisionGVCP::CacheRegister(Register reg)
{
    const auto store = [](std::atomic<uint32_t>& period, uint32_t nValue, CEvent& wake) {
        if (period.exchange(nValue) != nValue)
            wake.Set();
    };

    if (reg.nAddress == kRegHeartBeatTimeout)
        store(m_nHeartBeatTimeout, std::max(reg.nValue, kMinHeartBeatTimeoutMs), m_heartBeatWake);
    else if (reg.nAddress == kRegCookiePeriod)
        store(m_nCookiePeriod, std::clamp(reg.nValue, kMinCookieMinutes, kMaxCookieMinutes), m_cookieWake);
    else if (reg.nAddress == kRegGvcpConfig)
        m_nGvcpConfig = reg.nValue;
}

void CGigEVisionGVCP::RegisterExceptionCallBack(ZQ_GIGE_ExceptionCallBack pfnCallBack, void* pUser)
{
    std::lock_guard lock(m_callBackMutex);
    m_pfnExceptionCallBack = pfnCallBack;
    m_pExceptionUser = pfnCallBack ? pUser : nullptr;
}

uint32_t CGigEVisionGVCP::StartHeartBeat()
{
    StopHeartBeat();
    for (Register reg : {Register{kRegHeartBeatTimeout, 0}, Register{kRegGvcpConfig, m_nGvcpConfig}})
    {
        GVCP_ReadReg(reg);
        CacheRegister(reg);
    }

    m_nExitedWriteCount = 0;
    m_heartBeatWake.Reset();
    m_heartBeat = HeartBeat::Running;
    if (m_heartBeatWake && m_hHeartBeatThread.Start([this] { GVCP_KeepAliveProc(); }, CThread::Priority::RealTime))
        return 0;
    m_heartBeat = HeartBeat::Stopped;
    return ZQ_LYNSOR_E_RESOURCE;
}

void CGigEVisionGVCP::HoldHeartBeat(HeartBeatHold hold)
{
    if (m_heartBeatHold.exchange(hold) == HeartBeatHold::None && hold != HeartBeatHold::None)
    {
        const std::lock_guard waitForTheCurrentExchange(m_hCmdMutex);  // A heartbeat read among them.
    }
    m_heartBeatWake.Set();
}

void CGigEVisionGVCP::StopHeartBeat()
{
    m_heartBeat = HeartBeat::Stopped;
    m_heartBeatWake.Set();
    m_hHeartBeatThread.Join();
}

void CGigEVisionGVCP::GVCP_KeepAliveProc()
{
    ZQ_LOG_INFO(m_deviceTag, "GVCP HeartBeatThread Start, ThreadId[%d]", ThreadId());
    GVCP_HeartBeatSend();
    ZQ_LOG_INFO(m_deviceTag, "GVCP HeartBeatThread End, ThreadId[%d]", ThreadId());
}

void CGigEVisionGVCP::GVCP_HeartBeatSend()
{
    uint32_t nValue = 0;
    uint32_t nReads = 0;  // Since the last good answer.
    double fSilentSince = 0;

    while (IsHeartBeatRunning())
    {
        const HeartBeatHold hold = m_heartBeatHold;
        const bool bDeviceIsBusy = m_bPending || hold == HeartBeatHold::Teardown;
        if (nReads++ == 0 || bDeviceIsBusy)
            fSilentSince = GetMonotonicMillis();
        if (bDeviceIsBusy)
        {
            m_heartBeatWake.Wait(kRetryPauseMs);
            continue;
        }

        // A silent device is not asked again: the read would hold up the owner's teardown for a whole wait.
        const uint32_t nRet =
            hold == HeartBeatHold::None ? ReadPrivilegeForHeartBeat(nValue) : ZQ_LYNSOR_E_NET_EXCHANGE;
        if (nRet == kHeldBack)
            continue;
        const bool bAnswered = nRet == 0;
        const double fSilentMs = GetMonotonicMillis() - fSilentSince;
        if (bAnswered && !IsRevoked(nValue))
        {
            nReads = 0;
            m_heartBeatWake.Wait(HeartBeatIntervalMs());
        }
        else if (!bAnswered && fSilentMs <= m_nHeartBeatTimeout)
        {
            m_heartBeatWake.Wait(kRetryPauseMs);
        }
        else if (!bAnswered && (m_nGvcpConfig & kConfigHeartBeatDisabled) != 0)
        {
            m_heartBeatWake.Wait(kRetryPauseWhenDisabledMs);
        }
        else
        {
            DeclareLoss(nValue, fSilentMs, nReads);
        }
    }
}

int64_t CGigEVisionGVCP::HeartBeatIntervalMs() const
{
    return std::clamp(ThirdOf(m_nHeartBeatTimeout), kMinHeartBeatIntervalMs, kMaxHeartBeatIntervalMs);
}

/// A value that says the privilege is gone is believed only when a second read repeats it.
uint32_t CGigEVisionGVCP::ReadPrivilegeForHeartBeat(uint32_t& nValue)
{
    m_bHeartBeatWaiting = true;
    std::lock_guard lock(m_hCmdMutex);
    m_bHeartBeatWaiting = false;
    if (m_heartBeatHold != HeartBeatHold::None)
        return kHeldBack;  // The hold came while this read waited for its turn.

    const uint32_t nRet = ReadRegValue(kRegControlPrivilege, &nValue);
    if (nRet != 0 || !IsRevoked(nValue))
        return nRet;
    ZQ_LOG_AS(kLogInfo, "GVCP_HeartBeatSend", m_deviceTag,
              "[HeartBeatSend]Read Control Channel Privilege Failed, Read again, PrivilegeValue[%d]", nValue);
    return ReadRegValue(kRegControlPrivilege, &nValue);
}

bool CGigEVisionGVCP::IsRevoked(uint32_t nValue) const
{
    return (nValue & kControlBits) == 0 && (m_nPrivilegeValue & kControlBits) != 0;
}

void CGigEVisionGVCP::DeclareLoss(uint32_t nLastValue, double fSilentMs, uint32_t nReads)
{
    auto running = HeartBeat::Running;
    if (!m_heartBeat.compare_exchange_strong(running, HeartBeat::DeviceGone))
        return;
    m_bCookieRunning = false;
    m_cookieWake.Set();
    if (m_bPrivilegeReleased)
        return;

    ZQ_LOG_AS(kLogWarning, "GVCP_HeartBeatSend", m_deviceTag,
              "[HeartBeatSend]Device connect timeout! TimeOut[%u], PrivilegeValue[%u], HaveTimeOut[%0.3f], "
              "SendHeartBeatTimes[%u]",
              m_nHeartBeatTimeout.load(), nLastValue, fSilentMs, nReads);
    if (m_onDeviceLost)
        m_onDeviceLost();
    StartExceptionThread();
}

/// The callback gets a thread of its own so that it can disconnect, which joins this one.
void CGigEVisionGVCP::StartExceptionThread()
try
{
    std::unique_lock lock(m_callBackMutex);
    const auto pfnCallBack = m_pfnExceptionCallBack;
    void* const pUser = m_pExceptionUser;
    lock.unlock();
    if (!pfnCallBack)
        return;

    ZQ_LOG_AS(kLogWarning, "GVCP_HeartBeatSend", m_deviceTag, "BeatHeartThread Exception exit!");
    m_exceptionThreads.remove_if([](const ExceptionThread& earlier) { return earlier.pbDone->load(); });
    ExceptionThread& next = m_exceptionThreads.emplace_back();
    const bool bStarted = next.thread.Start([pGate = m_pGate, pfnCallBack, pUser, pbDone = next.pbDone] {
        ExceptionThreadProc(pGate, pfnCallBack, pUser);
        *pbDone = true;
    });
    if (!bStarted)
        m_exceptionThreads.pop_back();
}
catch (const std::bad_alloc&)
{
    // The application still learns of the loss from its next call.
}

uint32_t CGigEVisionGVCP::StartCookieThread()
{
    StopCookieThread();
    Register period{kRegCookiePeriod, 0};
    GVCP_ReadReg(period);
    CacheRegister(period);

    m_cookieWake.Reset();
    m_bCookieRunning = true;
    if (m_cookieWake && m_hCookieThread.Start([this] { GVCP_UpdateCookieProc(); }, CThread::Priority::RealTime))
        return 0;
    m_bCookieRunning = false;
    return ZQ_LYNSOR_E_RESOURCE;
}

void CGigEVisionGVCP::StopCookieThread()
{
    m_bCookieRunning = false;
    m_cookieWake.Set();
    m_hCookieThread.Join();
}

void CGigEVisionGVCP::GVCP_UpdateCookieProc()
{
    ZQ_LOG_INFO(m_deviceTag, "GVCP UpdateCookieThread Start, ThreadId[%d]", ThreadId());
    GVCP_UpdateCookieSend();
    ZQ_LOG_INFO(m_deviceTag, "GVCP UpdateCookieThread End, ThreadId[%d]", ThreadId());
}

void CGigEVisionGVCP::GVCP_UpdateCookieSend()
{
    while (m_bCookieRunning && m_heartBeat != HeartBeat::DeviceGone)
        m_cookieWake.Wait(RenewCookie() ? ThirdOf(m_nCookiePeriod) * kMsPerMinute : kRetryPauseMs);
}

bool CGigEVisionGVCP::RenewCookie()
{
    constexpr const char* kFunction = "GVCP_UpdateCookieSend";

    std::lock_guard renewing(m_renewalMutex);
    std::lock_guard lock(m_hCmdMutex);  // The device remembers only its latest challenge.
    AccountChallenge challenge;
    if (const uint32_t nRet = GVCP_GetRandomStrAndSalt(m_userName, challenge))
    {
        ZQ_LOG_AS(kLogError, kFunction, m_deviceTag, " Get random string failed with [%#x]", nRet);
        return false;
    }
    const uint32_t nRet = GVCP_WriteMem(kRegCookie, AsBytes(challenge.random));
    if (nRet != 0)
        ZQ_LOG_AS(kLogError, kFunction, m_deviceTag, "update cookie failed with [%#x]", nRet);
    return nRet == 0;
}
