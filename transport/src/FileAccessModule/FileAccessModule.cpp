#include "FileAccessModule/FileAccessModule.h"

#include "GvcpModule/GigEVisionGVCP.h"
#include "common/ByteWriter.h"
#include "common/Ipv4.h"
#include "common/Log.h"

#include <array>

namespace {

constexpr size_t kHeaderSize = 12;  // GVCP's, with a 32-bit length.
constexpr uint32_t kWordSize = 4;

constexpr uint32_t kMaxBlockSize = 0xF00000;
constexpr int kConnectRetries = 10;
constexpr int kMaxWaits = 14;
constexpr int kMaxForeignAnswers = 14;
constexpr int64_t kMaxPendingMs = 300'000;  // A device that says "pending" for longer is stuck.
constexpr uint32_t kLongestAnswer = kWordSize + kMaxBlockSize;

ByteWriter& WriteHeader(ByteWriter& out, uint16_t nCommand, uint32_t nPayloadLength, uint16_t nRequestId)
{
    return out.U8(kGvcpKey).U8(kFlagAcknowledge).U16Be(nCommand).U32Be(nPayloadLength).Zeros(2).U16Be(nRequestId);
}

}  // namespace

uint32_t CFileAccessModule::SetFileAccessBlockSize(uint32_t nBytes)
{
    if (nBytes == 0 || nBytes > kMaxBlockSize)
        return ZQ_LYNSOR_E_PARAMETER;
    m_nFileAccessBlockSize = nBytes;
    ZQ_LOG_INFO(m_deviceTag, "m_nFileAccessBlockSize[%d]", nBytes);
    return 0;
}

uint32_t CFileAccessModule::Start(uint32_t nServerIp, uint16_t nServerPort)
{
    if (nServerIp == INADDR_NONE || nServerPort == 0)
        return ZQ_LYNSOR_E_PARAMETER;

    if (m_pTcpClient)
        Stop();
    {
        std::lock_guard lock(m_clientMutex);
        m_bAborted = false;
    }
    m_nServerIp = nServerIp;
    m_nServerPort = nServerPort;
    const uint32_t nRet = Connect();
    if (nRet != 0)
        m_nServerPort = 0;
    return nRet;
}

uint32_t CFileAccessModule::Stop(bool bAwaitDevice)
{
    ReplaceClient(nullptr, bAwaitDevice);
    m_bStart = false;
    ZQ_LOG_INFO(m_deviceTag, "CloseSocket success, m_bStart[%d]", m_bStart);
    return 0;
}

void CFileAccessModule::Abort()
{
    std::lock_guard lock(m_clientMutex);
    m_bAborted = true;
    if (m_pTcpClient)
        m_pTcpClient->Shutdown();
}

void CFileAccessModule::ReplaceClient(std::unique_ptr<CZqTcpClientModule> pClient, bool bAwaitDevice)
{
    {
        std::lock_guard lock(m_clientMutex);
        m_pTcpClient.swap(pClient);
        if (m_bAborted)
            Abort();
    }
    // Outside the lock: the close may linger.
    if (pClient && !bAwaitDevice)
        pClient->StopLingering();
    if (pClient)
        pClient->ReleaseSocket(CZqTcpClientModule::kOwnSocket);
}

uint32_t CFileAccessModule::Connect()
{
    m_bStart = false;
    std::unique_ptr<CZqTcpClientModule> pClient(new (std::nothrow) CZqTcpClientModule);
    if (!pClient)
    {
        ZQ_LOG_ERROR(m_deviceTag, "new CZqTcpClientModule failed");
        return ZQ_LYNSOR_E_RESOURCE;
    }
    if (const int nRet = pClient->TCP_InitSocket(false, 0))
    {
        ZQ_LOG_ERROR(m_deviceTag, "TCP_InitSocket failed, nRet[%d]", nRet);
        return ZQ_LYNSOR_E_NET_EXCHANGE;
    }
    ReplaceClient(std::move(pClient));
    if (const int nRet = m_pTcpClient->TCP_ConnectSeverTimeout(ToSockaddr(m_nServerIp, m_nServerPort), kConnectRetries))
    {
        ZQ_LOG_ERROR(m_deviceTag, "TCP_ConnectSeverTimeout failed, nRet[%d]", nRet);
        return ZQ_LYNSOR_E_NET_EXCHANGE;
    }

    m_bStart = true;
    m_bOutOfStep = false;
    m_nUnread = 0;
    ZQ_LOG_INFO(m_deviceTag, "m_nServerIp[0x%x] m_nServerPort[0x%x] m_bStart[%d]", m_nServerIp, m_nServerPort,
                m_bStart);
    return 0;
}

bool CFileAccessModule::Reconnect()
{
    if (m_nServerPort == 0)
        return false;
    ZQ_LOG_ERROR(m_deviceTag, "Reconnect FileAccess Server");
    return Connect() == 0;
}

uint32_t CFileAccessModule::GVCP_ReadMem(uint32_t nAddress, uint32_t nLength, void* pBuffer, uint32_t nBufferSize,
                                         uint32_t& nDone)
{
    nDone = 0;
    if (nBufferSize < nLength)
        return ZQ_LYNSOR_E_BUFSMALL;
    if (!pBuffer)
        return ZQ_LYNSOR_E_PARAMETER;

    const std::span buffer(static_cast<uint8_t*>(pBuffer), nLength);
    while (nDone < nLength)
    {
        const auto block = buffer.subspan(nDone, std::min(m_nFileAccessBlockSize, nLength - nDone));
        Answer answer;
        if (const uint32_t nRet = Transaction(nAddress + nDone, block, answer))
            return nRet;
        if (answer.nStatus != 0)
        {
            ZQ_LOG_ERROR(m_deviceTag, "[GVCP_ReadMem]ACK Status Error! status[0x%0x]", answer.nStatus);
            return CGigEVisionGVCP::GVCP_StatusToError(false, answer.nStatus);
        }
        if (answer.nCount == 0)
            return ZQ_LYNSOR_E_GEV_BUSY;
        nDone += answer.nCount;
    }
    return 0;
}

uint32_t CFileAccessModule::GVCP_WriteMem(uint32_t nAddress, const void* pData, uint32_t nLength, uint32_t& nDone)
{
    nDone = 0;
    if (!pData)
        return ZQ_LYNSOR_E_PARAMETER;

    while (nDone < nLength)
    {
        const auto block = AsBytes(pData, nLength).subspan(nDone, std::min(m_nFileAccessBlockSize, nLength - nDone));
        Answer answer;
        uint32_t nRet = GVCP_Write(nAddress + nDone, block, answer);
        if (nRet == 0 && answer.nStatus != 0)
        {
            ZQ_LOG_ERROR(m_deviceTag, "[GVCP_WriteMem]ACK Status Error! status[0x%0x]", answer.nStatus);
            return CGigEVisionGVCP::GVCP_StatusToError(false, answer.nStatus);
        }
        if (nRet == 0 && answer.nCount != block.size())
            nRet = ZQ_LYNSOR_E_GEV_WRITE_PROTECT;
        if (nRet != 0)
        {
            ZQ_LOG_ERROR(m_deviceTag, "[GVCP_WriteMem] Err[%x]", nRet);
            return nRet;
        }
        nDone += answer.nCount;
    }
    return 0;
}

/// A read changes nothing on the device, so one that met a stream out of step is asked again on a new connection.
uint32_t CFileAccessModule::Transaction(uint32_t nAddress, std::span<uint8_t> reply, Answer& answer)
{
    const uint32_t nRet = ReadOnce(nAddress, reply, answer);
    if (nRet == 0 || !m_bOutOfStep)
        return nRet;
    answer = {};
    return ReadOnce(nAddress, reply, answer);
}

uint32_t CFileAccessModule::ReadOnce(uint32_t nAddress, std::span<uint8_t> reply, Answer& answer)
{
    std::array<uint8_t, kHeaderSize + 2 * kWordSize> request;
    ByteWriter out(request);
    WriteHeader(out, kCmdReadMem, 2 * kWordSize, NextRequestId()).U32Be(nAddress).U32Be(reply.size());
    if (const uint32_t nRet = SendData(request, {}))
        return nRet;
    if (const uint32_t nRet = AwaitAnswer(kCmdReadMem, answer.nStatus))
        return nRet;

    if (answer.nStatus == 0 && m_nUnread >= kWordSize)
    {
        uint32_t nEchoedAddress = 0;
        if (const uint32_t nRet = ReceiveWord(nEchoedAddress))
            return nRet;
        answer.nCount = std::min<size_t>(reply.size(), m_nUnread);
        if (const uint32_t nRet = ReceiveData(reply.first(answer.nCount)))
            return nRet;
    }
    return ReceiveInvalidData();
}

uint32_t CFileAccessModule::GVCP_Write(uint32_t nAddress, ByteView data, Answer& answer)
{
    std::array<uint8_t, kHeaderSize + kWordSize> head;
    ByteWriter out(head);
    WriteHeader(out, kCmdWriteMem, kWordSize + data.size(), NextRequestId()).U32Be(nAddress);
    if (const uint32_t nRet = SendData(head, data))
        return nRet;

    uint32_t nRet = AwaitAnswer(kCmdWriteMem, answer.nStatus);
    if (nRet == 0)
        nRet = answer.nStatus == 0 && m_nUnread == kWordSize ? ReceiveWord(answer.nCount) : ReceiveInvalidData();
    if (nRet != 0)
        ZQ_LOG_ERROR(m_deviceTag, "[GVCP_Write] Err[%x]", nRet);
    return nRet;
}

uint16_t CFileAccessModule::NextRequestId()
{
    m_nRequestId = m_nRequestId == UINT16_MAX ? 1 : m_nRequestId + 1;
    if (m_nIdsUsed < UINT16_MAX)
        ++m_nIdsUsed;
    return m_nRequestId;
}

/// A request goes out whole on one connection. One that was sent is never repeated: the device may have acted on it.
uint32_t CFileAccessModule::SendData(ByteView head, ByteView data)
{
    if (!m_pTcpClient)
        return ZQ_LYNSOR_E_PARAMETER;

    const bool bUsable = m_bStart && m_nUnread == 0 && !m_pTcpClient->HasEnded() && !StrayBytesWait();
    int nSent = bUsable ? SendOnce(head, data) : kTcpSocketError;
    if (nSent == kTcpSocketError && Reconnect())
        nSent = SendOnce(head, data);
    if (nSent >= 0)
        return 0;

    m_bStart = false;
    ZQ_LOG_ERROR(m_deviceTag, "TCP_Writen send len[%d], IP[0x%x], Port[%d], return[%d]!",
                 static_cast<int>(head.size() + data.size()), m_nServerIp, m_nServerPort, nSent);
    return ZQ_LYNSOR_E_NET_EXCHANGE;
}

int CFileAccessModule::SendOnce(ByteView head, ByteView data)
{
    const int64_t nPatienceUs = kMaxWaits * AnswerTimeoutUs();
    const int nSent = m_pTcpClient->TCP_Writen(head, nPatienceUs);
    return nSent < 0 ? nSent : m_pTcpClient->TCP_Writen(data, nPatienceUs);
}

/// Reads up to the payload of the request's answer, whose length is then in m_nUnread.
uint32_t CFileAccessModule::AwaitAnswer(uint16_t nCommand, uint16_t& nStatus)
{
    m_nWaitUs = AnswerTimeoutUs();
    const auto pendingLimit = Deadline::AfterMs(kMaxPendingMs);
    for (int nForeign = 0; nForeign < kMaxForeignAnswers;)
    {
        AnswerHeader header;
        if (const uint32_t nRet = ReceiveHeader(header))
            return nRet;
        if (IsOutOfStep(header, m_nUnread))
            return DropOutOfStep(header);

        const bool bOurs = header.nAckId == m_nRequestId;
        if (bOurs && header.nCommand != kAckPending)
        {
            nStatus = header.nStatus;
            return 0;
        }
        if (bOurs && m_nUnread == kWordSize)
        {
            if (const uint32_t nRet = ExtendWait(nCommand))
                return nRet;
            if (pendingLimit.Expired())
                return ZQ_LYNSOR_E_INTER_EVENT_TIMEOUT;
            continue;
        }

        if (nCommand == kCmdWriteMem && header.nCommand == kAckPending && m_nUnread != kWordSize)
            ZQ_LOG_ERROR(m_deviceTag, "[GVCP_Write] Pending  1");
        if (const uint32_t nRet = ReceiveInvalidData())
            return nRet;
        ++nForeign;
    }
    return 0;
}

uint32_t CFileAccessModule::ExtendWait(uint16_t nCommand)
{
    uint32_t nPending = 0;
    if (const uint32_t nRet = ReceiveWord(nPending))
        return nRet;
    const int nAnnouncedUs = static_cast<uint16_t>(nPending) * 1000;
    if (nCommand == kCmdWriteMem)
        ZQ_LOG_ERROR(m_deviceTag, "[GVCP_Write] Pending  2 time [%d]", nAnnouncedUs);
    m_nWaitUs = std::max<int64_t>(nAnnouncedUs, AnswerTimeoutUs());
    return 0;
}

uint32_t CFileAccessModule::ReceiveHeader(AnswerHeader& header)
{
    std::array<uint8_t, kHeaderSize> bytes;
    m_nUnread = bytes.size();
    if (const uint32_t nRet = ReceiveData(bytes))
    {
        if (m_nUnread == bytes.size())
            m_nUnread = 0;  // Still in step: an answer that comes late is told by its id.
        return nRet;
    }

    m_nUnread = ParseHeader(bytes, header);
    return 0;
}

/// Gives the length of the payload that follows.
uint32_t CFileAccessModule::ParseHeader(ByteView bytes, AnswerHeader& header)
{
    ByteReader in(bytes);
    header.nStatus = in.U16Be();
    header.nCommand = in.U16Be();
    const uint32_t nLength = in.U32Be();
    header.nAckId = in.Skip(2).U16Be();
    return nLength;
}

/// A late or odd answer is read past by its length. Bytes that answer none of our requests, or announce more than any
/// request could draw, come from the middle of something else, and nothing behind them can be told from an answer.
bool CFileAccessModule::IsOutOfStep(const AnswerHeader& header, uint32_t nLength) const
{
    constexpr int kIds = UINT16_MAX;  // Ids run from 1 to 0xFFFF.
    const int nAge = (m_nRequestId - header.nAckId + kIds) % kIds;
    const bool bOneOfOurs = header.nAckId != 0 && nAge < m_nIdsUsed;
    return !bOneOfOurs || nLength > kLongestAnswer;
}

/// Before a request goes out, only a late answer may wait, to be read past by its id. Anything else would be taken for
/// the start of the coming answer.
bool CFileAccessModule::StrayBytesWait() const
{
    std::array<uint8_t, kHeaderSize> bytes;
    const size_t nWaiting = m_pTcpClient->Peek(bytes);
    if (nWaiting == 0)
        return false;
    AnswerHeader header;
    const uint32_t nLength = ParseHeader(bytes, header);
    if (nWaiting == bytes.size() && !IsOutOfStep(header, nLength))
        return false;
    ZQ_LOG_ERROR(m_deviceTag, "Stray bytes wait on the connection; opening a new one");
    return true;
}

/// Draining the announced length would wait out every time-out for bytes that never come, so the connection goes at
/// once, and a new one carries the next request.
uint32_t CFileAccessModule::DropOutOfStep(const AnswerHeader& header)
{
    ZQ_LOG_ERROR(m_deviceTag, "Stream out of step, answer id[%u] length[%u] fits no request; dropping the connection",
                 header.nAckId, m_nUnread);
    m_bStart = false;
    m_bOutOfStep = true;
    m_pTcpClient->Shutdown();
    return ZQ_LYNSOR_E_NET_EXCHANGE;
}

uint32_t CFileAccessModule::ReceiveWord(uint32_t& nWord)
{
    std::array<uint8_t, kWordSize> bytes{};
    const uint32_t nRet = ReceiveData(bytes);
    nWord = ByteReader(bytes).U32Be();
    return nRet;
}

uint32_t CFileAccessModule::ReceiveData(std::span<uint8_t> buffer, bool bWanted)
{
    for (int nWaits = 0; nWaits < kMaxWaits && !buffer.empty(); ++nWaits)
    {
        const int nRead = bWanted ? m_pTcpClient->TCP_RecvTimeout(buffer, m_nWaitUs)
                                  : m_pTcpClient->TCP_ReadnTimeout(buffer, m_nWaitUs);
        if (nRead < 0)
        {
            m_bStart = false;
            ZQ_LOG_ERROR(m_deviceTag, "TCP_ReadnTimeout len[%d], IP[0x%x], Port[%d], return[%d]!",
                         static_cast<int>(buffer.size()), m_nServerIp, m_nServerPort, nRead);
            return ZQ_LYNSOR_E_NET_EXCHANGE;
        }
        buffer = buffer.subspan(nRead);
        m_nUnread -= nRead;
    }
    return buffer.empty() ? 0 : ZQ_LYNSOR_E_INTER_EVENT_TIMEOUT;
}

/// Drops what is left of the current answer.
uint32_t CFileAccessModule::ReceiveInvalidData()
{
    std::array<uint8_t, 16384> scratch;
    while (m_nUnread > 0)
    {
        const auto piece = std::span(scratch).first(std::min<size_t>(m_nUnread, scratch.size()));
        if (const uint32_t nRet = ReceiveData(piece, false))
            return nRet;
    }
    return 0;
}

int64_t CFileAccessModule::AnswerTimeoutUs() const
{
    const int64_t nThirdMs = m_nHeartBeatTimeout / 3;
    return (nThirdMs == 0 ? 500 : std::clamp<int64_t>(nThirdMs, 200, 500)) * 1000;
}
