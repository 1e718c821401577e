#include "GvcpModule/GigEVisionGVCP.h"

#include "NetModule/NetUdp.h"
#include "common/Ipv4.h"
#include "common/Log.h"
#include "common/Text.h"

#include <arpa/inet.h>

namespace {

constexpr const char* kEnumTag = "Enum_DevId";
constexpr uint16_t kAckDiscovery = kCmdDiscovery + 1;
constexpr uint16_t kDiscoveryRequestId = 1;
constexpr uint16_t kThirdDiscoveryPort = 8000;
constexpr uint16_t kActionRequestId = 0xFFFF;
constexpr size_t kMaxActionResults = 256;
constexpr int64_t kForceIpWaitMs = 8000;
constexpr uint32_t kIpConfigPauseBits = 0xC0000000;

std::atomic<uint32_t> g_nEnumTimeoutMs{100};
std::atomic<uint32_t> g_nActionTargetIp{0};
std::atomic<uint16_t> g_nActionTargetPort{0};

int SendDiscovery(CNetUdp& netUdp, uint16_t nCode, uint8_t nFlags, uint32_t nIp, uint16_t nPort, uint32_t nInterfaceIp)
{
    CGvcpCommand command(nCode, nFlags);
    const ByteView datagram = command.Finish(kDiscoveryRequestId);
    return netUdp.UDP_BroadcastWriten(datagram.data(), datagram.size(), nIp, nPort, nInterfaceIp);
}

/// False when the time passes in silence.
bool Listen(CNetUdp& netUdp, const Deadline& deadline, GvcpAnswer& answer, uint32_t& nHostIp)
{
    nHostIp = 0;
    answer.nSize = netUdp.UDP_BroadcastReadnTimeout(answer.buffer.data(), answer.buffer.size(), &answer.nSourceIp,
                                                    &answer.nSourcePort, &nHostIp, deadline.RemainingUs());
    return answer.nSize > 0;
}

bool Describe(const GvcpAnswer& answer, uint32_t nHostIp, ZQ_GIGE_DEVICE_INFO& device)
{
    if (answer.Status() != 0 || !ParseDiscoveryAck(answer.Bytes(), device))
        return false;
    device.nSourceIp = answer.nSourceIp;
    device.nSourcePort = answer.nSourcePort;
    device.nHostIp = nHostIp;
    return true;
}

bool IsSameDevice(const ZQ_GIGE_DEVICE_INFO& a, const ZQ_GIGE_DEVICE_INFO& b)
{
    return a.nCurrentIp == b.nCurrentIp && a.nHostIp == b.nHostIp &&
           FieldText(a.chSerialNumber) == FieldText(b.chSerialNumber);
}

}  // namespace

uint32_t CGigEVisionGVCP::GVCP_Discovery(CNetUdp* pNetUdp, int32_t* pnCount, ZQ_GIGE_DEVICE_INFO* pstDevices,
                                         int32_t nMaxCount, uint32_t bBroadcastAck, uint32_t nLayerMask)
{
    if (!pNetUdp || !pnCount)
        return ZQ_LYNSOR_E_PARAMETER;
    *pnCount = 0;

    const uint8_t nFlags = kFlagAcknowledge | (bBroadcastAck == 1 ? kFlagBroadcastAck : 0);
    const uint16_t nCodeForOtherPorts = nLayerMask & ZQ_GIGE_DISCOVER_COMMAND_6 ? kCmdDiscovery6 : kCmdDiscovery;
    const std::tuple<uint32_t, uint16_t, uint16_t> requests[] = {
        {ZQ_GIGE_DISCOVER_STANDARD, kCmdDiscovery, kGvcpPort},
        {ZQ_GIGE_DISCOVER_COMMAND_6, kCmdDiscovery6, kGvcpPort},
        {ZQ_GIGE_DISCOVER_PORT_3966, nCodeForOtherPorts, kGvcpPlainPort},
        {ZQ_GIGE_DISCOVER_PORT_8000, nCodeForOtherPorts, kThirdDiscoveryPort},
        {ZQ_GIGE_DISCOVER_COMMAND_7, kCmdDiscovery7, kGvcpPort},
    };
    for (const auto& [nBit, nCode, nPort] : requests)
    {
        if ((nLayerMask & nBit) == 0)
            continue;
        if (const int nSent = SendDiscovery(*pNetUdp, nCode, nFlags, INADDR_BROADCAST, nPort, 0); nSent <= 0)
        {
            ZQ_LOG_ERROR(kEnumTag, "Udp Write faile nSendLen:[%d]", nSent);
            return ZQ_LYNSOR_E_NET_EXCHANGE;
        }
    }

    // One time-out for the whole enumeration: a device that keeps answering, to us or to other hosts, cannot stretch
    // it.
    const Deadline end = Deadline::AfterMs(g_nEnumTimeoutMs);
    GvcpAnswer answer;
    uint32_t nHostIp = 0;
    while (!end.Expired() && Listen(*pNetUdp, end, answer, nHostIp))
    {
        if (!pstDevices || *pnCount >= nMaxCount || answer.Code() != kAckDiscovery)
            continue;
        ZQ_GIGE_DEVICE_INFO* pNext = pstDevices + *pnCount;
        const auto isRepeat = [&](const ZQ_GIGE_DEVICE_INFO& known) { return IsSameDevice(known, *pNext); };
        if (Describe(answer, nHostIp, *pNext) && std::none_of(pstDevices, pNext, isRepeat))
            ++*pnCount;
    }
    return 0;
}

uint32_t CGigEVisionGVCP::GVCP_SetEnumDevTimeout(uint32_t nTimeoutMs)
{
    if (nTimeoutMs == 0 || nTimeoutMs == UINT32_MAX)
    {
        ZQ_LOG_ERROR(kEnumTag, "GVCP_SetEnumDevTimeout param error,nMilTimeout:[%d]", nTimeoutMs);
        return ZQ_LYNSOR_E_PARAMETER;
    }
    g_nEnumTimeoutMs = nTimeoutMs;
    ZQ_LOG_INFO(kEnumTag, "GVCP_SetEnumDevTimeout:[%d]", nTimeoutMs);
    return 0;
}

uint32_t CGigEVisionGVCP::GVCP_GetDeviceInfo(CNetUdp* pNetUdp, uint32_t nHostIp, uint32_t nDeviceIp, uint16_t nPort,
                                             ZQ_GIGE_DEVICE_INFO* pstDevice)
{
    if (!pNetUdp)
        return ZQ_LYNSOR_E_PARAMETER;

    // A device may answer all three, and what an earlier query left unread says nothing about it now.
    GvcpAnswer answer;
    uint32_t nHeardOn = 0;
    while (Listen(*pNetUdp, Deadline::AfterMs(0), answer, nHeardOn))
        continue;
    for (const uint16_t nCode : {kCmdDiscovery, kCmdDiscovery6, kCmdDiscovery7})
        SendDiscovery(*pNetUdp, nCode, kFlagAcknowledge, nDeviceIp, nPort, nHostIp);

    // The device refuses the variants of other families, so only its acknowledge describes it; a refusal still shows
    // that it is there.
    const Deadline end = Deadline::AfterMs(g_nEnumTimeoutMs);
    while (!end.Expired() && Listen(*pNetUdp, end, answer, nHeardOn))
    {
        if (answer.nSourceIp != nDeviceIp || !Concludes(answer, kCmdDiscovery))
            continue;
        if (!pstDevice || (answer.Status() == 0 && Describe(answer, nHeardOn, *pstDevice)))
            return 0;
    }
    return ZQ_LYNSOR_E_NET_EXCHANGE;
}

uint32_t CGigEVisionGVCP::GVCP_ActionCommand(CNetUdp& netUdp, const char* pBroadcastAddress, const Action& action,
                                             uint32_t nWaitMs, std::vector<ActionResult>& results)
{
    in_addr destination{};
    if (!pBroadcastAddress || inet_pton(AF_INET, pBroadcastAddress, &destination) != 1)
        return ZQ_LYNSOR_E_PARAMETER;

    CGvcpCommand command(kCmdAction, (nWaitMs != 0 ? kFlagAcknowledge : 0) | (action.time ? kFlagScheduledAction : 0));
    command.U32Be(action.nDeviceKey).U32Be(action.nGroupKey).U32Be(action.nGroupMask);
    if (action.time)
        command.U64Be(*action.time);
    const ByteView datagram = command.Finish(kActionRequestId);
    if (netUdp.UDP_BroadcastWriten(datagram.data(), datagram.size(), ntohl(destination.s_addr), kGvcpPort) <= 0)
        return ZQ_LYNSOR_E_NET_EXCHANGE;

    results.clear();
    const Deadline deadline = Deadline::AfterMs(nWaitMs);
    GvcpAnswer answer;
    uint32_t nHostIp = 0;
    while (!deadline.Expired() && results.size() < kMaxActionResults && Listen(netUdp, deadline, answer, nHostIp))
    {
        if (answer.Code() == kCmdAction + 1)
            results.push_back({FormatAddress(answer.nSourceIp), answer.Status()});
    }
    return 0;
}

void CGigEVisionGVCP::SetActionTarget(uint32_t nIp, uint16_t nPort)
{
    g_nActionTargetIp = nIp;
    g_nActionTargetPort = nPort;
}

uint32_t CGigEVisionGVCP::GVCP_ForceIp(uint16_t nMacHigh, uint32_t nMacLow, uint32_t nNewIp, uint32_t nSubnetMask,
                                       uint32_t nGateway, uint32_t nCurrentIp)
{
    if (nNewIp == INADDR_BROADCAST)
        return ZQ_LYNSOR_E_PARAMETER;

    CGvcpCommand command(kCmdForceIp);
    command.U16Be(0).U16Be(nMacHigh).U32Be(nMacLow);
    for (const uint32_t nAddress : {nNewIp, nSubnetMask, nGateway})
        command.Zeros(12).U32Be(nAddress);

    std::lock_guard lock(m_hCmdMutex);
    if (!Broadcast(command))
        return ZQ_LYNSOR_E_NET_EXCHANGE;

    const Deadline deadline = Deadline::AfterMs(kForceIpWaitMs);
    GvcpAnswer answer;
    for (; ReadBroadcastAnswer(__func__, "Read forceip ack timeout, nRet [0x%x]", deadline, answer); TakeRequestId())
    {
        if (!Concludes(answer, kCmdForceIp))
        {
            ZQ_LOG_ERROR(m_deviceTag, "The result is not forceip ack, nRet [0x%x]", ZQ_LYNSOR_E_BAD_PACKET);
            continue;
        }

        const uint32_t nRet = GVCP_StatusToError(false, answer.Status());
        if (answer.nSourceIp == nNewIp)
            return nRet;
        if (nRet == 0)
        {
            ZQ_LOG_ERROR(m_deviceTag, "The result of forceip ack abnormal, ExpectedIP [0x%x], ActualIP [0x%x]", nNewIp,
                         answer.nSourceIp);
            return ZQ_LYNSOR_E_PARAMETER;
        }
        if (answer.nSourceIp == nCurrentIp)
        {
            ZQ_LOG_ERROR(m_deviceTag, "Force IP error, nRet [0x%x]", nRet);
            return nRet;
        }
    }
    return ZQ_LYNSOR_E_GEV_BUSY;
}

uint32_t CGigEVisionGVCP::SetIpConfig(uint32_t nIpConfig)
{
    if (nIpConfig != ZQ_GIGE_IP_CONFIG_DHCP && nIpConfig != ZQ_GIGE_IP_CONFIG_PERSISTENT &&
        nIpConfig != ZQ_GIGE_IP_CONFIG_LINK_LOCAL)
        return ZQ_LYNSOR_E_PARAMETER;

    Register old{kRegIpConfig, 0};
    GVCP_ReadReg(old);
    return GVCP_WriteMultiReg({kRegIpConfig, __builtin_bswap32(nIpConfig) | (old.nValue & kIpConfigPauseBits)});
}
