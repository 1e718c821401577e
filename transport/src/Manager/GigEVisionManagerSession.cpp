#include "Manager/GigEVisionManager.h"

#include "common/Log.h"

namespace {

constexpr uint16_t kProbeRequestId = 12345;
constexpr int64_t kProbeWaitUs = 500'000;

struct Argument
{
    const void* pValue;
    const char* pLineWhenNull;
};

bool AllGiven(const char* pFunction, const std::string& deviceTag, std::initializer_list<Argument> arguments)
{
    const auto* pMissing = std::ranges::find(arguments, nullptr, &Argument::pValue);
    if (pMissing != arguments.end())
        ZQ_LOG_AS(kLogError, pFunction, deviceTag, "%s", pMissing->pLineWhenNull);
    return pMissing == arguments.end();
}

/// Passes a command's status on; the line has a placeholder for it.
uint32_t Logged(const char* pFunction, const std::string& deviceTag, const char* pFailureLine, uint32_t nRet)
{
    if (nRet != 0)
        ZQ_LOG_AS(kLogError, pFunction, deviceTag, pFailureLine, nRet);
    return nRet;
}

/// Reads past what does not answer the probe; false when its time passes first.
bool AwaitProbeAnswer(CNetUdp& netUdp, GvcpAnswer& answer)
{
    const Deadline end = Deadline::AfterUs(kProbeWaitUs);
    while (!end.Expired())
    {
        const int nRead =
            netUdp.UDP_ReadnTimeout(answer.buffer.data(), answer.buffer.size(), nullptr, nullptr, end.RemainingUs());
        if (nRead <= 0)
            return false;
        answer.nSize = nRead;
        if (RoleOf(answer, kProbeRequestId, kCmdReadReg) == AnswerRole::Final)
            return true;
    }
    return false;
}

}  // namespace

uint32_t CGigEVisionManager::IsDeviceAccessible(uint32_t nHostIp, uint32_t nDeviceIp, uint16_t nPort,
                                                uint32_t nAccessMode)
{
    uint32_t nHolder = 0;
    if (const uint32_t nRet = ReadRegByTempSocket(nHostIp, 0, nDeviceIp, nPort, kRegControlPrivilege, nHolder))
        return nRet;
    const bool bMayWatch = nHolder == kPrivilegeControl && nAccessMode == ZQ_GIGE_ACCESS_MONITOR;
    return nHolder == 0 || bMayWatch ? 0 : ZQ_LYNSOR_E_GEV_ACCESS_DENIED;
}

uint32_t CGigEVisionManager::ReadRegByTempSocket(uint32_t nHostIp, uint16_t nLocalPort, uint32_t nDeviceIp,
                                                 uint16_t nPort, uint32_t nAddress, uint32_t& nValue)
{
    CNetUdp netUdp;
    if (netUdp.UDP_CreateSocket(false, nLocalPort) != 0 ||
        netUdp.SetConnect(nHostIp, nLocalPort, nDeviceIp, nPort) != 0)
        return ZQ_LYNSOR_E_NET_EXCHANGE;

    CGvcpCommand command(kCmdReadReg);
    command.U32Be(nAddress);
    const ByteView datagram = command.Finish(kProbeRequestId);
    if (netUdp.UDP_Writen(datagram.data(), datagram.size(), nDeviceIp, nPort) <= 0)
        return ZQ_LYNSOR_E_NET_EXCHANGE;

    GvcpAnswer answer;
    if (!AwaitProbeAnswer(netUdp, answer))
        return ZQ_LYNSOR_E_NET_EXCHANGE;
    if (CGigEVisionGVCP::GVCP_StatusToError(false, answer.Status()) == ZQ_LYNSOR_E_GEV_ACCESS_DENIED)
        return ZQ_LYNSOR_E_GEV_ACCESS_DENIED;

    ByteReader in = answer.At(kGvcpHeaderSize);
    nValue = in.U32Be();
    return answer.Status() != 0 || in.Overrun() ? ZQ_LYNSOR_E_NET_EXCHANGE : 0;
}

void CGigEVisionManager::BindTempSession(CGigEVisionGVCP& gvcp, CNetUdp& netUdp, const ZQ_GIGE_DEVICE_IP_INFO& ipInfo)
{
    if (std::ranges::count(netUdp.GetInterfaceList(), ipInfo.nHostIp) != 0)
        netUdp.SelectInterface(ipInfo.nHostIp);
    gvcp.SetDeviceIpInfo(ipInfo);
    gvcp.SetNetModule(&netUdp);
}

/// Runs a call on a client that is pointed at the given device.
uint32_t CGigEVisionManager::InTempSession(const ZQ_GIGE_DEVICE_IP_INFO& ipInfo, const SessionCall& call)
{
    if (!m_bConnected)
    {
        BindTempSession(*m_pGvcp, *m_pGvcpNet, ipInfo);
        return call(*m_pGvcp);
    }

    // The connection's client stays as it is. The device knows its controller by that socket, and these calls can take
    // longer than the heartbeat may wait.
    CNetUdp netUdp(m_deviceTag);
    if (netUdp.UDP_CreateSocket(true, 0) != 0)
        return ZQ_LYNSOR_E_NET_EXCHANGE;
    CGigEVisionGVCP gvcp(m_deviceTag);
    gvcp.SetGvcpTimeout(m_pGvcp->GetGvcpTimeout());
    gvcp.SetRetryTimes(m_pGvcp->GetRetryTimes());
    BindTempSession(gvcp, netUdp, ipInfo);
    const auto paused = m_pGvcp->PauseCookieRenewal();
    return call(gvcp);
}

bool CGigEVisionManager::IsInState(const char* pFunction, bool bConnected) const
{
    if (m_bConnected != bConnected)
        ZQ_LOG_AS(kLogError, pFunction, m_deviceTag,
                  m_bConnected ? "Device has been opened" : "Device has been closed");
    return m_bConnected == bConnected;
}

uint32_t CGigEVisionManager::GiGEVision_ForceIp(uint16_t nMacHigh, uint32_t nMacLow, uint32_t nNewIp,
                                                uint32_t nSubnetMask, uint32_t nGateway, uint32_t nHostIp,
                                                uint32_t nCurrentIp)
{
    return InTempSession({nCurrentIp, nMacHigh, nMacLow, kGvcpPort, nHostIp}, [&](CGigEVisionGVCP& gvcp) {
        return gvcp.GVCP_ForceIp(nMacHigh, nMacLow, nNewIp, nSubnetMask, nGateway, nCurrentIp);
    });
}

uint32_t CGigEVisionManager::GiGEVision_SetIpConfig(uint32_t nIpConfig, uint32_t nConnectMode,
                                                    const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo, uint32_t nPrivilegeMode,
                                                    const void* pPrivilegeArg)
{
    if (!pstIpInfo)
        return ZQ_LYNSOR_E_PARAMETER;
    if (m_bConnected)
        return m_pGvcp->SetIpConfig(nIpConfig);

    BindTempSession(*m_pGvcp, *m_pGvcpNet, *pstIpInfo);
    if (const uint32_t nRet = m_pGvcp->GVCP_SetModulePrivilege(nConnectMode, nPrivilegeMode, pPrivilegeArg))
        return Logged(__func__, m_deviceTag, "Set Ip Config failed! Ret[0x%x]", nRet);
    const uint32_t nRet = m_pGvcp->SetIpConfig(nIpConfig);
    m_pGvcp->ReleasePrivilege();
    return nRet;
}

uint32_t CGigEVisionManager::GiGEVision_ActivateDevice(const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo, const char* pUserName,
                                                       const char* pPassword)
{
    if (!pstIpInfo ||
        !AllGiven(__func__, m_deviceTag, {{pUserName, "pUserName is NULL"}, {pPassword, "pPassword is NULL"}}))
        return ZQ_LYNSOR_E_PARAMETER;
    const auto activate = [&](CGigEVisionGVCP& gvcp) { return gvcp.GVCP_ActivateDevice(pUserName, pPassword); };
    return Logged(__func__, m_deviceTag, " GVCP_ActiveDevice failed  return[0x%x]",
                  InTempSession(*pstIpInfo, activate));
}

uint32_t CGigEVisionManager::GiGEVision_DeactivateDevice(const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo, const char* pUserName,
                                                         const char* pPassword)
{
    if (!pstIpInfo ||
        !AllGiven(__func__, m_deviceTag, {{pUserName, "pUserName is NULL"}, {pPassword, "pPassword is NULL"}}))
        return ZQ_LYNSOR_E_PARAMETER;
    const auto deactivate = [&](CGigEVisionGVCP& gvcp) { return gvcp.GVCP_DeactivateDevice(pUserName, pPassword); };
    return Logged(__func__, m_deviceTag, " GVCP_DeactivateDevice failed  return[0x%x]",
                  InTempSession(*pstIpInfo, deactivate));
}

uint32_t CGigEVisionManager::GiGEVision_DeviceAuthorization(const ZQ_GIGE_DEVICE_IP_INFO* pDeviceIpInfo, uint32_t nMode,
                                                            const char* pUserName, const char* pPassword)
{
    if (!AllGiven(__func__, m_deviceTag,
                  {{pDeviceIpInfo, "pDeviceIpInfo is NULL"},
                   {pUserName, "pUserName is NULL"},
                   {pPassword, "pPassword is NULL"}}))
        return ZQ_LYNSOR_E_PARAMETER;
    if (!IsInState(__func__, nMode == ZQ_GIGE_AUTH_CONNECTED))
        return ZQ_LYNSOR_E_CALLORDER;

    if (nMode == ZQ_GIGE_AUTH_CONNECTED)
    {
        return Logged(__func__, m_deviceTag, " GVCP_AuthDevice failed  return[0x%x]",
                      m_pGvcp->GVCP_AuthDevice(pUserName, pPassword));
    }
    BindTempSession(*m_pGvcp, *m_pGvcpNet, *pDeviceIpInfo);
    if (nMode == ZQ_GIGE_AUTH_BROADCAST)
    {
        return Logged(__func__, m_deviceTag, " GVCP_AuthDeviceByBroadcast failed  return[0x%x]",
                      m_pGvcp->GVCP_AuthDeviceByBroadcast(pUserName, pPassword));
    }
    return Logged(__func__, m_deviceTag, " GVCP_UpgradeReq failed  return[0x%x]",
                  m_pGvcp->GVCP_UpgradeReq(pUserName, pPassword));
}

uint32_t CGigEVisionManager::GiGEVision_ChangePassword(const char* pUserName, const char* pOldPassword,
                                                       const char* pNewPassword)
{
    if (!IsInState(__func__, true))
        return ZQ_LYNSOR_E_CALLORDER;
    if (!AllGiven(__func__, m_deviceTag,
                  {{pUserName, "pUserName is NULL"},
                   {pOldPassword, "pOldPassword is NULL"},
                   {pNewPassword, "pNewPassword is NULL"}}))
        return ZQ_LYNSOR_E_PARAMETER;
    return m_pGvcp->GVCP_ChangePassword(pUserName, pOldPassword, pNewPassword);
}

uint32_t CGigEVisionManager::GiGEVision_GetDeviceCode(const ZQ_GIGE_DEVICE_IP_INFO* pDeviceIpInfo,
                                                      const char* pSerialNum, char* chDeviceCode, uint64_t nBufferSize,
                                                      uint64_t* pnDevCodeLen)
{
    if (!AllGiven(__func__, m_deviceTag,
                  {{pDeviceIpInfo, "pDeviceIpInfo is NULL"},
                   {pSerialNum, "pSerialNum is NULL"},
                   {pnDevCodeLen, "pnDevCodeLen is NULL"},
                   {chDeviceCode, "chDeviceCode is NULL"}}))
        return ZQ_LYNSOR_E_PARAMETER;
    const auto getCode = [&](CGigEVisionGVCP& gvcp) {
        return gvcp.GVCP_GetDeviceCode(pSerialNum, {chDeviceCode, nBufferSize}, *pnDevCodeLen);
    };
    return Logged(__func__, m_deviceTag, " GVCP_GetDeviceCode failed  return[0x%x]",
                  InTempSession(*pDeviceIpInfo, getCode));
}

uint32_t CGigEVisionManager::GiGEVision_ResetPassword(const ZQ_GIGE_DEVICE_IP_INFO* pDeviceIpInfo,
                                                      const char* pNewPassword, const char* pResetWord)
{
    if (!AllGiven(__func__, m_deviceTag,
                  {{pDeviceIpInfo, "pDeviceIpInfo is NULL"},
                   {pNewPassword, "pNewPassword is NULL"},
                   {pResetWord, "pResetWord is NULL"}}))
        return ZQ_LYNSOR_E_PARAMETER;
    const auto reset = [&](CGigEVisionGVCP& gvcp) { return gvcp.GVCP_ResetPassword(pNewPassword, pResetWord); };
    return Logged(__func__, m_deviceTag, " GVCP_ResetPassword failed  return[0x%x]",
                  InTempSession(*pDeviceIpInfo, reset));
}

uint32_t CGigEVisionManager::GiGEVision_GetDeviceAuthFailedInfo(const ZQ_GIGE_DEVICE_IP_INFO* pDeviceIpInfo,
                                                                ZQ_GIGE_AUTH_FAILED_INFO* pstAuthFailedInfo)
{
    if (!AllGiven(__func__, m_deviceTag,
                  {{pDeviceIpInfo, "pDeviceIpInfo is NULL"}, {pstAuthFailedInfo, "pstAuthFailedInfo is NULL"}}))
        return ZQ_LYNSOR_E_PARAMETER;
    if (!m_bConnected)
        BindTempSession(*m_pGvcp, *m_pGvcpNet, *pDeviceIpInfo);
    return Logged(__func__, m_deviceTag, " GVCP_GetAuthFailedInfoByBroadcast failed  return[0x%x]",
                  m_pGvcp->GVCP_GetAuthFailedInfoByBroadcast(*pstAuthFailedInfo));
}

uint32_t CGigEVisionManager::GiGEVision_SetAreaInfoConfig(uint32_t nAreaAddress, uint32_t nValue)
{
    const uint32_t nRet = m_pGvcp->SetAreaInfo(nAreaAddress, nValue);
    if (nRet != 0)
        ZQ_LOG_ERROR(m_deviceTag, "nAreaAddress is NULL");
    return nRet;
}
