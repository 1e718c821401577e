#include "GvcpModule/GigEVisionGVCP.h"

#include "NetModule/NetUdp.h"
#include "common/Ipv4.h"
#include "common/Log.h"

namespace {

constexpr uint32_t kMaxCmdTimeoutMs = 10000;
constexpr uint32_t kMaxRetries = 100;
constexpr uint32_t kMinDerivedTimeoutMs = 200;
constexpr uint32_t kMaxDerivedTimeoutMs = 500;
constexpr int kMaxReadsPerTry = 4;
constexpr int64_t kMinCommandBoundMs = 10000;  // However long a device keeps announcing that it needs more time.
constexpr int kMaxHeartBeatRepeats = 2;  // A slow device answers each, and the next command has to read past them.
// With the first send, the four tries that a command has by default: on a line that loses one answer in twenty, one
// command in 160000 then goes unanswered.
constexpr uint32_t kMaxRepeatsWhileHeld = 3;

constexpr size_t kMaxMemoryChunk = 536;
constexpr size_t kUrlSize = 512;
constexpr size_t kAckIndexOffset = 10;
constexpr uint32_t kShortPacketIdMask = 0x00FFFFFF;

constexpr uint16_t kFirstDeviceStatus = 0x8601;
constexpr uint16_t kLastDeviceStatus = 0x8613;
constexpr uint32_t kUnknownStatusBase = 0xA0000000;

constexpr std::pair<uint16_t, uint32_t> kStatuses[] = {
    {0x0000, 0},
    {0x8001, ZQ_LYNSOR_E_GEV_NOT_IMPLEMENTED},
    {0x8003, ZQ_LYNSOR_E_GEV_INVALID_ADDRESS},
    {0x8004, ZQ_LYNSOR_E_GEV_WRITE_PROTECT},
    {0x8006, ZQ_LYNSOR_E_GEV_ACCESS_DENIED},
    {0x8007, ZQ_LYNSOR_E_GEV_BUSY},
    {0x8009, ZQ_LYNSOR_E_GEV_REFUSED},
    {0x8088, ZQ_LYNSOR_E_GEV_8088},
    {0x8089, ZQ_LYNSOR_E_GEV_8089},
    {0x80FE, ZQ_LYNSOR_E_GEV_80FE},
    {0x80FF, ZQ_LYNSOR_E_GEV_REFUSED},
};

/// A read's wait, cut short by the end of its command.
Deadline ReadDeadline(uint32_t nWaitMs, const Deadline& bound)
{
    return Deadline::AfterUs(std::min(int64_t{nWaitMs} * 1000, bound.RemainingUs()));
}

}  // namespace

CGigEVisionGVCP::CGigEVisionGVCP(std::string deviceTag, const CHandleGate* pGate)
    : m_deviceTag(std::move(deviceTag)), m_pGate(pGate)
{}

void CGigEVisionGVCP::DeInit()
{
    StopCookieThread();
    StopHeartBeat();
    m_exceptionThreads.clear();
    SetNetModule(nullptr);
}

void CGigEVisionGVCP::SetDeviceIpInfo(const ZQ_GIGE_DEVICE_IP_INFO& ipInfo)
{
    std::lock_guard lock(m_hCmdMutex);
    m_stDeviceIpInfo = ipInfo;
}

void CGigEVisionGVCP::SetNetModule(CNetUdp* pNetUdp)
{
    std::lock_guard lock(m_hCmdMutex);
    m_pNetUdp = pNetUdp;
}

uint32_t CGigEVisionGVCP::SetGvcpTimeout(uint32_t nTimeoutMs)
{
    if (nTimeoutMs > kMaxCmdTimeoutMs)
        return ZQ_LYNSOR_E_PARAMETER;
    m_nCmdTimeout = nTimeoutMs;
    return 0;
}

uint32_t CGigEVisionGVCP::SetRetryTimes(uint32_t nRetries)
{
    if (nRetries > kMaxRetries)
        return ZQ_LYNSOR_E_PARAMETER;
    m_nRetryTimes = nRetries;
    return 0;
}

uint32_t CGigEVisionGVCP::GVCP_StatusToError(bool bPassUnknown, uint16_t nStatus)
{
    for (const auto& [nKnown, nError] : kStatuses)
    {
        if (nKnown == nStatus)
            return nError;
    }
    if (nStatus >= kFirstDeviceStatus && nStatus <= kLastDeviceStatus)
        return ZQ_LYNSOR_E_DEVICE_8601 + (nStatus - kFirstDeviceStatus);
    return bPassUnknown ? kUnknownStatusBase + nStatus : ZQ_LYNSOR_E_PARAMETER;
}

uint32_t CGigEVisionGVCP::GVCP_WriteCmd(CGvcpCommand& command, GvcpAnswer& answer)
{
    return Exchange(__func__, command, &answer);
}

uint32_t CGigEVisionGVCP::GVCP_WriteCmdNoAck(CGvcpCommand& command)
{
    return Exchange(__func__, command, nullptr);
}

uint32_t CGigEVisionGVCP::Exchange(const char* pFunction, CGvcpCommand& command, GvcpAnswer* pAnswer)
{
    if (m_heartBeat == HeartBeat::DeviceGone)
    {
        if (m_nExitedWriteCount++ == 0)
        {
            ZQ_LOG_AS(kLogError, pFunction, m_deviceTag, "Write Failed, because has been exited! Ret[0x%x], ",
                      ZQ_LYNSOR_E_NET_EXCHANGE);
        }
        return ZQ_LYNSOR_E_NET_EXCHANGE;
    }

    // The mutex is not fair. A caller that polls a silent device would keep it, and the loss would never be noticed.
    if (m_bHeartBeatWaiting)
        SleepMs(1);

    std::lock_guard lock(m_hCmdMutex);
    if (!m_pNetUdp || command.Overrun())
        return ZQ_LYNSOR_E_PARAMETER;

    command.Finish(TakeRequestId());

    // The heartbeat repeats its reads by its own clock, and a grant of the privilege must not take effect twice. Only
    // a release goes out again, and only within its wait while retries are held.
    const uint32_t nCount = m_nRetryTimes;
    const bool bPrivilege = command.Address() == kRegControlPrivilege;
    const uint32_t nRetries = bPrivilege ? 0 : nCount;
    const uint32_t nSpares = bPrivilege && !ReleasesPrivilege(command) ? 0 : nCount;
    // Pending acknowledges and strays would otherwise hold the mutex, and with it the heartbeat, for as long as they
    // come.
    const Deadline bound = Deadline::AfterMs(std::max(kMinCommandBoundMs, (nRetries + int64_t{1}) * AnswerWaitMs()));
    for (uint32_t nTry = 0; nTry <= nRetries && !bound.Expired(); ++nTry)
    {
        if (nTry > 0 && m_bRetriesHeld)
            break;
        if (!Send(pFunction, command))
            continue;
        const uint32_t nRet = pAnswer ? AwaitAnswer(command, *pAnswer, nSpares - nTry, bound) : 0;
        if (nRet != ZQ_LYNSOR_E_NET_EXCHANGE)
            return nRet;
    }
    return ZQ_LYNSOR_E_NET_EXCHANGE;
}

bool CGigEVisionGVCP::Send(const char* pFunction, const CGvcpCommand& command)
{
    const ByteView datagram = command.Written();
    const uint32_t nIp = m_stDeviceIpInfo.nDeviceIp;
    const uint16_t nPort = command.bToSecondPort ? kGvcpPlainSecondPort : uint16_t(m_stDeviceIpInfo.nGvcpPort);
    const int nSent = m_pNetUdp->UDP_Writen(datagram.data(), datagram.size(), nIp, nPort);
    if (nSent <= 0)
    {
        ZQ_LOG_AS(kLogError, pFunction, m_deviceTag,
                  "Write Failed, Address[0x%x], LenIn[%d], IP[%d.%d.%d.%d], Port[%d], Ret[0x%x]", command.Address(),
                  int(datagram.size()), ZQ_OCTETS(nIp), nPort, nSent);
    }
    return nSent > 0;
}

uint16_t CGigEVisionGVCP::TakeRequestId()
{
    return std::exchange(m_nRequestId, m_nRequestId == UINT16_MAX ? 1 : m_nRequestId + 1);
}

uint32_t CGigEVisionGVCP::AwaitAnswer(const CGvcpCommand& command, GvcpAnswer& answer, uint32_t nSpares,
                                      const Deadline& bound)
{
    Repeats repeats = m_hHeartBeatThread.IsCurrent() && WaitOutlastsPrivilege()
                          ? Repeats{kMaxHeartBeatRepeats, DerivedTimeoutMs(), false}
                          : RepeatsWhileHeld(nSpares);
    int nRead = 0;
    AnswerRole role = AnswerRole::Foreign;
    for (int nReads = 1; (nRead = ReadRepeating(command, repeats, answer, bound)) > 0 &&
                         (role = RoleOf(answer, command.Id(), command.Code())) == AnswerRole::Foreign;
         ++nReads)
    {
        if (nReads == kMaxReadsPerTry)
            return ZQ_LYNSOR_E_NET_EXCHANGE;
    }

    uint32_t nRet = nRead > 0 ? 0 : ZQ_LYNSOR_E_NET_EXCHANGE;
    if (nRet == 0 && role == AnswerRole::Pending)
    {
        m_bPending = true;
        nRet = AwaitAfterPending(command, answer, bound);
        m_bPending = false;
    }
    if (nRet == ZQ_LYNSOR_E_NET_EXCHANGE)
    {
        ZQ_LOG_AS(kLogError, "GVCP_WriteCmd", m_deviceTag,
                  "Read Timeout! Address[0x%x], CmdTimeout[%d], RequestTimeOut[%d], Len[%d], Source IP[%d.%d.%d.%d], "
                  "Source Port[%d]",
                  command.Address(), m_nCmdTimeout.load(), DerivedTimeoutMs() * 1000, std::min(nRead, 0),
                  ZQ_OCTETS(m_stDeviceIpInfo.nDeviceIp), m_stDeviceIpInfo.nGvcpPort);
    }
    return nRet;
}

/// The answer holds a pending acknowledge. Each one announces how long the device may take from then on.
uint32_t CGigEVisionGVCP::AwaitAfterPending(const CGvcpCommand& command, GvcpAnswer& answer, const Deadline& bound)
{
    constexpr const char* kFunction = "GVCP_WriteCmd";
    const auto read = [&] { return ReadFromDevice(answer, ReadDeadline(AnswerWaitMs(), bound)); };
    for (;;)
    {
        const std::optional<uint16_t> announcedMs = ParsePendingMs(answer);
        if (!announcedMs)
            return ZQ_LYNSOR_E_BAD_PACKET;
        if (bound.Expired())
            return ZQ_LYNSOR_E_NET_EXCHANGE;

        const Deadline deadline = Deadline::AfterMs(*announcedMs);
        AnswerRole role = AnswerRole::Foreign;
        for (int nRead = 0;
             (nRead = read()) <= 0 || (role = RoleOf(answer, command.Id(), command.Code())) == AnswerRole::Foreign;)
        {
            ZQ_LOG_AS(kLogError, kFunction, m_deviceTag, nRead <= 0 ? "No package!" : "AckId error");
            if (deadline.Expired() || bound.Expired())
                return ZQ_LYNSOR_E_NET_EXCHANGE;
        }
        if (role == AnswerRole::Final)
            return 0;
        ZQ_LOG_AS(kLogError, kFunction, m_deviceTag, "Pending package");
    }
}

uint32_t CGigEVisionGVCP::AnswerWaitMs() const
{
    const uint32_t nTimeoutMs = m_nCmdTimeout;
    return nTimeoutMs != 0 ? nTimeoutMs : DerivedTimeoutMs();
}

uint32_t CGigEVisionGVCP::DerivedTimeoutMs() const
{
    const uint32_t nThird = m_nHeartBeatTimeout / 3;
    return nThird == 0 ? kMaxDerivedTimeoutMs : std::clamp(nThird, kMinDerivedTimeoutMs, kMaxDerivedTimeoutMs);
}

/// True when the wait has been raised so far that the device would drop the privilege during one unanswered heartbeat.
bool CGigEVisionGVCP::WaitOutlastsPrivilege() const
{
    const uint32_t nWaitMs = AnswerWaitMs();
    return nWaitMs > kMaxDerivedTimeoutMs && HeartBeatIntervalMs() + nWaitMs >= m_nHeartBeatTimeout;
}

/// The spares spread evenly over the wait. They are read for in slices even while nothing is held, so that a hold that
/// comes during the wait is seen at the next slice.
CGigEVisionGVCP::Repeats CGigEVisionGVCP::RepeatsWhileHeld(uint32_t nSpares) const
{
    const auto nLeft = static_cast<int>(std::min(nSpares, kMaxRepeatsWhileHeld));
    return {nLeft, std::max(AnswerWaitMs() / (nLeft + 1), uint32_t{1}), true};
}

/// One read's wait, early in which an unanswered command goes out again. It keeps its id, so the late answer of a slow
/// device counts as well as the answer to a repeat. Any datagram from the device ends the read, and the slices of the
/// next begin afresh, so a device that is busy answering is not sent more.
int CGigEVisionGVCP::ReadRepeating(const CGvcpCommand& command, Repeats& repeats, GvcpAnswer& answer,
                                   const Deadline& bound)
{
    const Deadline end = ReadDeadline(AnswerWaitMs(), bound);
    while (repeats.nLeft > 0 && end.RemainingMs() > int64_t{repeats.nEveryMs})
    {
        if (const int nRead = ReadFromDevice(answer, Deadline::AfterMs(repeats.nEveryMs)))
            return nRead;
        if (repeats.bOnlyWhileHeld && !m_bRetriesHeld)
            continue;
        Send("GVCP_WriteCmd", command);
        --repeats.nLeft;
    }
    return ReadFromDevice(answer, end);
}

/// The sockets of an interface are not connected, so there any host can get a datagram in.
int CGigEVisionGVCP::ReadFromDevice(GvcpAnswer& answer, const Deadline& deadline)
{
    do
    {
        const int nRead = Read(answer, deadline);
        if (nRead < 0 || (nRead > 0 && answer.nSourceIp == m_stDeviceIpInfo.nDeviceIp))
            return nRead;
    } while (!deadline.Expired());
    return 0;
}

int CGigEVisionGVCP::Read(GvcpAnswer& answer, const Deadline& deadline)
{
    const int nRead = m_pNetUdp->UDP_ReadnTimeout(answer.buffer.data(), answer.buffer.size(), &answer.nSourceIp,
                                                  &answer.nSourcePort, deadline.RemainingUs());
    answer.nSize = std::max(nRead, 0);
    return nRead;
}

/// The caller holds the command mutex until it has its answer.
bool CGigEVisionGVCP::Broadcast(CGvcpCommand& command)
{
    if (!m_pNetUdp)
        return false;
    m_pNetUdp->Drain();  // Answers to a broadcast are not told apart by their id, so none of an earlier one may wait.
    const ByteView datagram = command.Finish(TakeRequestId());
    return m_pNetUdp->UDP_Writen(datagram.data(), datagram.size(), INADDR_BROADCAST, kGvcpPort) > 0;
}

bool CGigEVisionGVCP::ReadBroadcastAnswer(const char* pFunction, const char* pTimeoutLine, const Deadline& deadline,
                                          GvcpAnswer& answer)
{
    if (deadline.Expired())
    {
        ZQ_LOG_AS(kLogError, pFunction, m_deviceTag, "The SelectTimeOut invalid, nSelectTimeOut [%d], Ret[0x%x]", 0,
                  ZQ_LYNSOR_E_GEV_BUSY);
        return false;
    }
    if (Read(answer, deadline) > 0)
        return true;
    ZQ_LOG_AS(kLogError, pFunction, m_deviceTag, pTimeoutLine, ZQ_LYNSOR_E_GEV_BUSY);
    return false;
}

/// An exchange in which the device's refusal is a failure too.
uint32_t CGigEVisionGVCP::Request(CGvcpCommand& command, GvcpAnswer& answer)
{
    const uint32_t nRet = GVCP_WriteCmd(command, answer);
    return nRet != 0 ? nRet : GVCP_StatusToError(false, answer.Status());
}

uint32_t CGigEVisionGVCP::GVCP_ReadMultiReg(std::span<Register> registers)
{
    CGvcpCommand command(kCmdReadReg);
    for (const Register& reg : registers)
        command.U32Be(reg.nAddress);

    GvcpAnswer answer;
    if (const uint32_t nRet = Request(command, answer))
        return nRet;

    ByteReader in = answer.At(kGvcpHeaderSize);
    if (in.Remaining() < registers.size() * sizeof(uint32_t))
        return ZQ_LYNSOR_E_BAD_PACKET;
    for (Register& reg : registers)
        reg.nValue = in.U32Be();
    return 0;
}

uint32_t CGigEVisionGVCP::ReadRegValue(uint32_t nAddress, uint32_t* pnValue)
{
    if (!pnValue)
        return ZQ_LYNSOR_E_PARAMETER;
    Register reg{nAddress};
    const uint32_t nRet = GVCP_ReadReg(reg);
    if (nRet == 0)
        *pnValue = reg.nValue;
    return nRet;
}

uint32_t CGigEVisionGVCP::GVCP_WriteMultiRegList(std::span<const Register> registers, uint16_t* pnIndex)
{
    CGvcpCommand command(kCmdWriteReg);
    for (const Register& reg : registers)
        command.U32Be(reg.nAddress).U32Be(reg.nValue);

    GvcpAnswer answer;
    if (const uint32_t nRet = GVCP_WriteCmd(command, answer))
        return nRet;

    ByteReader in = answer.At(kAckIndexOffset);
    if (pnIndex)
        *pnIndex = in.U16Be();
    if (const uint32_t nRet = GVCP_StatusToError(false, answer.Status()))
    {
        ZQ_LOG_AS(kLogError, "GVCP_WriteMultiReg", m_deviceTag, "GVCP_WriteCmd failed nStatus[%x], nRet[%x]",
                  answer.Status(), nRet);
        return nRet;
    }
    return pnIndex && in.Overrun() ? ZQ_LYNSOR_E_BAD_PACKET : 0;
}

uint32_t CGigEVisionGVCP::GVCP_WriteReg(uint32_t nAddress, uint32_t nValue)
{
    const uint32_t nRet = GVCP_WriteMultiReg({nAddress, nValue});
    if (nRet == 0)
        CacheRegister({nAddress, nValue});
    return nRet;
}

uint32_t CGigEVisionGVCP::GVCP_ReadMem(uint32_t nAddress, std::span<uint8_t> buffer)
{
    while (!buffer.empty())
    {
        const size_t nWholeWords = (std::min(buffer.size(), kMaxMemoryChunk) + 3) / 4 * 4;
        CGvcpCommand command(kCmdReadMem);
        command.U32Be(nAddress).U16Be(0).U16Be(static_cast<uint16_t>(nWholeWords));

        GvcpAnswer answer;
        if (const uint32_t nRet = GVCP_WriteCmd(command, answer))
        {
            ZQ_LOG_ERROR(m_deviceTag, "GVCP_WriteCmd failed, Ret[%#x]", nRet);
            return nRet;
        }

        const ByteView data = ParseReadMemAck(answer.Bytes());
        const uint32_t nRefusal = GVCP_StatusToError(false, answer.Status());
        if (const uint32_t nRet = nRefusal == 0 && data.empty() ? ZQ_LYNSOR_E_BAD_PACKET : nRefusal)
        {
            ZQ_LOG_ERROR(m_deviceTag, "Read memory failed, Ret[%#x]", nRet);
            return nRet;
        }

        const size_t nTaken = std::min(data.size(), buffer.size());
        std::copy_n(data.begin(), nTaken, buffer.begin());
        buffer = buffer.subspan(nTaken);
        nAddress += static_cast<uint32_t>(nTaken);
    }
    return 0;
}

uint32_t CGigEVisionGVCP::GVCP_WriteMem(uint32_t nAddress, ByteView data)
{
    while (!data.empty())
    {
        const ByteView chunk = data.first(std::min(data.size(), kMaxMemoryChunk));
        CGvcpCommand command(kCmdWriteMem);
        command.U32Be(nAddress).Bytes(chunk);

        GvcpAnswer answer;
        if (const uint32_t nRet = GVCP_WriteCmd(command, answer))
        {
            ZQ_LOG_ERROR(m_deviceTag, "GVCP_WriteCmd failed, Ret[%#x]", nRet);
            return nRet;
        }
        if (const uint32_t nRet = GVCP_StatusToError(false, answer.Status()))
        {
            ZQ_LOG_ERROR(m_deviceTag, "Write memory failed, Ret[%#x]", nRet);
            return nRet;
        }

        ByteReader in = answer.At(kAckIndexOffset);
        if (in.U16Be() != chunk.size())
            return in.Overrun() ? ZQ_LYNSOR_E_BAD_PACKET : ZQ_LYNSOR_E_GEV_WRITE_PROTECT;
        data = data.subspan(chunk.size());
        nAddress += static_cast<uint32_t>(chunk.size());
    }
    return 0;
}

uint32_t CGigEVisionGVCP::GetXmlInfo(XmlInfo& info)
{
    std::array<uint8_t, kUrlSize> url;
    if (const uint32_t nRet = GVCP_ReadMem(kRegFirstUrl, url))
        return nRet;
    return ParseFirstUrl(ByteReader(url).Text(url.size()), info);
}

void CGigEVisionGVCP::GVCP_PacketResend(uint16_t nChannel, uint16_t nBlockId, uint32_t nFirstPacket,
                                        uint32_t nLastPacket)
{
    CGvcpCommand command(kCmdPacketResend, 0);
    command.U16Be(nChannel).U16Be(nBlockId);
    command.U32Be(nFirstPacket & kShortPacketIdMask).U32Be(nLastPacket & kShortPacketIdMask);
    GVCP_WriteCmdNoAck(command);
}

void CGigEVisionGVCP::GVCP_PacketResendEx(uint16_t nChannel, uint64_t nBlockId, uint32_t nFirstPacket,
                                          uint32_t nLastPacket)
{
    CGvcpCommand command(kCmdPacketResend, kFlagExtendedId);
    command.U16Be(nChannel).U16Be(0).U32Be(nFirstPacket).U32Be(nLastPacket).U64Be(nBlockId);
    GVCP_WriteCmdNoAck(command);
}

uint32_t CGigEVisionGVCP::GVCP_Event(uint16_t nEventId, uint16_t nChannel, uint64_t nBlockId, uint64_t nTimeStamp)
{
    CGvcpCommand command(kCmdEvent);
    command.U16Be(0).U16Be(nEventId).U16Be(nChannel).U16Be(0).U64Be(nBlockId).U64Be(nTimeStamp);
    GvcpAnswer answer;
    return Request(command, answer);
}
