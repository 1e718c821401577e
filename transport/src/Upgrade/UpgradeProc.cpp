#include "Upgrade/UpgradeProc.h"

#include "NetModule/NetUdp.h"
#include "ZqLynsor.h"
#include "common/ByteWriter.h"
#include "common/Log.h"

#include <array>
#include <cstdio>

namespace {

constexpr uint16_t kUpgradePort = 8000;
constexpr uint8_t kMagic = 0x40;
constexpr size_t kHeaderSize = 8;
constexpr size_t kPieceSize = 540;

constexpr uint16_t kStatusAccepted = 0;
constexpr uint16_t kStatusProgress = 1;
constexpr uint16_t kStatusBusy = 2;
constexpr uint16_t kStatusUnavailable = 3;
constexpr uint16_t kStatusRefused = 4;

constexpr uint32_t kProgressNearlyDone = 81;
constexpr uint32_t kProgressDone = 100;
constexpr uint32_t kProgressFailed = 111;

constexpr uint32_t kPacketWaitUs = 1'000'000;
constexpr uint32_t kPacketTries = 10;
constexpr uint32_t kEndWaitUs = 500'000;
constexpr uint32_t kEndTries = 3;
constexpr int64_t kBusyPauseMs = 1000;
constexpr int64_t kCancelCheckUs = 100'000;
constexpr uint16_t kMaxAnswerAge = 16;  // In sequence numbers; an answer with any other number is a wrong one.

constexpr uint32_t kQueryWaitUs = 500'000;
constexpr int64_t kQueryPauseMs = 500;
constexpr int64_t kUnansweredQueryPauseMs = 5000;  // Each such query has held the upload up for its whole wait.
constexpr int kMaxFruitlessQueries = 239;

uint32_t RefusalToError(uint16_t nStatus)
{
    if (nStatus == kStatusUnavailable)
        return ZQ_LYNSOR_E_GEV_BUSY;
    return nStatus == kStatusRefused ? ZQ_LYNSOR_E_UPGRADE_REFUSED : ZQ_LYNSOR_E_UNKNOWN;
}

}  // namespace

CUpgradeProc::CUpgradeProc(std::string_view deviceTag) : m_deviceTag(deviceTag) {}

CUpgradeProc::~CUpgradeProc()
{
    Reset();
}

uint32_t CUpgradeProc::Start(const char* pFilePathName, uint32_t nHostIp, uint32_t nDeviceIp)
{
    if (m_bUpgrading)
    {
        ZQ_LOG_ERROR(m_deviceTag, "Upgrading failed, Ret[0x%x]", ZQ_LYNSOR_E_GEV_BUSY);
        return ZQ_LYNSOR_E_GEV_BUSY;
    }
    if (!pFilePathName)
    {
        ZQ_LOG_ERROR(m_deviceTag, "pFilePathName is NULL");
        return ZQ_LYNSOR_E_PARAMETER;
    }

    Reset();
    SetUpgFilePathName(pFilePathName);
    if (const uint32_t nRet = ReadUpgFile())
        return nRet;

    m_nDeviceIp = nDeviceIp;
    m_bUpgrading = true;
    if (m_hUpgradeThread.Start([this, nHostIp] { UpgradeThread(nHostIp); }))
        return 0;
    Reset();
    return ZQ_LYNSOR_E_RESOURCE;
}

uint32_t CUpgradeProc::GetUpgradeProcess(uint32_t& nProgress)
{
    std::lock_guard lock(m_stateMutex);
    nProgress = m_nUpgradeProgress;
    return m_nUpgradeResult;
}

void CUpgradeProc::Cancel()
{
    m_bUpgrading = false;
    m_wakeUpload.Set();
    m_wakeQuery.Set();
}

void CUpgradeProc::Stop()
{
    const bool bWasUpgrading = m_bUpgrading;
    Cancel();
    m_hUpgradeThread.Join();  // First: it starts the other.
    m_hQueryThread.Join();
    m_pUpgNet.reset();

    // Or a caller would wait for ever for a progress that nobody asks for any more.
    if (bWasUpgrading && m_nUpgradeProgress != kProgressDone)
        Publish(m_nUpgradeProgress, ZQ_LYNSOR_E_UPGRADE_FAILED);
}

void CUpgradeProc::Reset()
{
    Stop();
    m_wakeUpload.Reset();
    m_wakeQuery.Reset();
    m_pFileData.Release();
    m_nSeq = 1;
    m_bQueryUnanswered = false;
    m_bFileSent = false;
    m_nUpgradeProgress = 0;
    m_nUpgradeResult = 0;
}

void CUpgradeProc::SetUpgFilePathName(const char* pFilePathName)
{
    m_strFilePathName = pFilePathName;
    ZQ_LOG_INFO(m_deviceTag, "SetUpgFilePathName pFilePathName[%s]", pFilePathName);
}

uint32_t CUpgradeProc::ReadUpgFile()
{
    if (m_strFilePathName.empty())
    {
        ZQ_LOG_ERROR(m_deviceTag, "File name is null");
        return ZQ_LYNSOR_E_CALLORDER;
    }

    const char* pFilePathName = m_strFilePathName.c_str();
    const std::unique_ptr<FILE, int (*)(FILE*)> pFile(std::fopen(pFilePathName, "rbe"), std::fclose);
    if (!pFile || std::fgetc(pFile.get()) == EOF)
    {
        ZQ_LOG_ERROR(m_deviceTag, "Open file failed, FilePathName[%s], Ret[0x%x]", pFilePathName,
                     ZQ_LYNSOR_E_LOCAL_FILE);
        return ZQ_LYNSOR_E_LOCAL_FILE;
    }

    const long nSize = std::fseek(pFile.get(), 0, SEEK_END) == 0 ? std::ftell(pFile.get()) : -1;
    if (nSize <= 0)
    {
        ZQ_LOG_ERROR(m_deviceTag, "ftell get the file length failed, FilePathName[%s], Ret[0x%x]", pFilePathName,
                     ZQ_LYNSOR_E_NODATA);
        return ZQ_LYNSOR_E_NODATA;
    }

    std::rewind(pFile.get());
    const bool bRead =
        nSize <= INT32_MAX && m_pFileData.Allocate(nSize) && std::fread(m_pFileData.Data(), nSize, 1, pFile.get()) == 1;
    return bRead ? 0 : ZQ_LYNSOR_E_RESOURCE;
}

void CUpgradeProc::UpgradeThread(uint32_t nHostIp)
{
    ZQ_LOG_INFO(m_deviceTag, "GEV UpgradeThread Start, ThreadId[%lu]", pthread_self());
    uint32_t nRet = InitUpgNetObject(nHostIp);
    if (nRet == 0)
        nRet = UpgProc();
    m_pFileData.Release();

    if (nRet != 0)
    {
        // The result comes last: a caller who sees it may start again at once.
        Cancel();
        m_hQueryThread.Join();
        m_pUpgNet.reset();
        Publish(0, nRet);
    }
    ZQ_LOG_INFO(m_deviceTag, "GEV UpgradeThread End, ThreadId[%lu]", pthread_self());
}

uint32_t CUpgradeProc::InitUpgNetObject(uint32_t nHostIp)
{
    m_pUpgNet.reset(new (std::nothrow) CNetUdp(m_deviceTag));
    if (!m_pUpgNet || m_pUpgNet->UDP_CreateSocket(false, 0) < 0)
    {
        ZQ_LOG_ERROR(m_deviceTag, "Init UpgNet Socket failed, Ret[0x%x]", ZQ_LYNSOR_E_NET_EXCHANGE);
        return ZQ_LYNSOR_E_NET_EXCHANGE;
    }
    if (m_pUpgNet->SetConnect(nHostIp, 0, m_nDeviceIp, 0) != 0)
    {
        ZQ_LOG_ERROR(m_deviceTag, "[SetConnect]UpgNet connect failed! HostIP[%d.%d.%d.%d], DeviceIP[%d.%d.%d.%d]",
                     ZQ_OCTETS(nHostIp), ZQ_OCTETS(m_nDeviceIp));
        return ZQ_LYNSOR_E_NET_EXCHANGE;
    }
    return 0;
}

uint32_t CUpgradeProc::UpgProc()
{
    if (const uint32_t nRet = UpgSend(kStart, {}, kPacketWaitUs, kPacketTries))
        return nRet;
    // Not sooner: until the start packet, the device's progress is that of its last upgrade.
    if (!m_hQueryThread.Start([this] { QueryProcessProcThread(); }))
        return ZQ_LYNSOR_E_RESOURCE;

    for (ByteReader file(m_pFileData.Bytes()); file.Remaining() > 0;)
    {
        const ByteView piece = file.Bytes(std::min(kPieceSize, file.Remaining()));
        if (const uint32_t nRet = UpgSend(kData, piece, kPacketWaitUs, kPacketTries))
            return nRet;
    }

    if (UpgSend(kEnd, {}, kEndWaitUs, kEndTries) != 0)
        ZQ_LOG_WARNING(m_deviceTag, "Send end packet failed");
    m_bFileSent = true;
    m_wakeQuery.Set();
    return 0;
}

uint32_t CUpgradeProc::UpgSend(PacketType eType, ByteView data, uint32_t nTimeoutUs, uint32_t nTries)
{
    const auto turn = TakeTurn();
    const uint32_t nRet = SendUntilAnswered(eType, data, nTimeoutUs, nTries);
    // Also after a failure: the queries that follow an unanswered end packet have a number of their own.
    ++m_nSeq;
    m_bQueryUnanswered = false;
    return nRet;
}

uint32_t CUpgradeProc::SendUntilAnswered(PacketType eType, ByteView data, uint32_t nTimeoutUs, uint32_t nTries)
{
    for (uint32_t nAttempts = 0; nAttempts < nTries && m_bUpgrading; ++nAttempts)
    {
        std::optional<Answer> answer;
        if (const uint32_t nRet = Exchange(eType, data, nTimeoutUs, answer))
            return nRet;
        if (!answer)
            ZQ_LOG_ERROR(m_deviceTag, "Read upgrade ack timeout, Timeout[%d]ms", nTimeoutUs);
        if (!answer || !answer->bMatches)
            continue;
        if (answer->nStatus == kStatusAccepted)
            return 0;

        ZQ_LOG_ERROR(m_deviceTag, "Recv upgrade status error, Status[0x%x]", answer->nStatus);
        if (answer->nStatus != kStatusBusy)
            return RefusalToError(answer->nStatus);
        m_wakeUpload.Wait(kBusyPauseMs);
        nAttempts = 0;  // The device lives, so the count starts again with this send.
    }
    if (!m_bUpgrading)
        return ZQ_LYNSOR_E_UPGRADE_FAILED;
    ZQ_LOG_ERROR(m_deviceTag, "[Upgrade]Send count, TryCount[%d]", nTries);
    return ZQ_LYNSOR_E_GEV_BUSY;
}

void CUpgradeProc::QueryProcessProcThread()
{
    const auto nThreadId = static_cast<int>(pthread_self());
    ZQ_LOG_INFO(m_deviceTag, "GigE Upgrade QueryProcess Thread Start, ThreadId[%d]", nThreadId);
    uint32_t nProgress = 0;
    const uint32_t nRet = QueryProcess(nProgress);

    // A device restarts near the end of its installation, so its last report is often short of 100.
    if (nProgress >= kProgressNearlyDone && nProgress <= kProgressDone)
    {
        // Whatever the device says, a caller who saw 100 now would close the handle and cut the upload off.
        while (m_bUpgrading && !m_bFileSent)
            m_wakeQuery.Wait(kWaitForever);
        if (m_bFileSent)
            Publish(kProgressDone, 0);
    }
    else
        Publish(nProgress, nRet);
    ZQ_LOG_INFO(m_deviceTag, "GigE Upgrade QueryProcess Thread End, ThreadId[%d]", nThreadId);
}

uint32_t CUpgradeProc::QueryProcess(uint32_t& nProgress)
{
    for (int nFruitless = 0; m_bUpgrading;)
    {
        // A device need not report while it takes the file; the upload notices its silence by itself.
        const bool bFileSent = m_bFileSent;
        if (bFileSent && ++nFruitless > kMaxFruitlessQueries)
            return ZQ_LYNSOR_E_UPGRADE_FAILED;

        std::optional<Answer> answer;
        if (const uint32_t nRet = Query(answer))
            return nRet;

        if (answer && answer->IsProgress())
        {
            if (answer->nProgress == 0 && nProgress > 0)
                return ZQ_LYNSOR_E_UPGRADE_FAILED;
            nFruitless = 0;
            nProgress = answer->nProgress;
            if (nProgress == kProgressDone || nProgress == kProgressFailed)
                return nProgress == kProgressDone ? 0 : ZQ_LYNSOR_E_UPGRADE_FAILED;
            Publish(nProgress, 0);
        }

        if (answer || !bFileSent)
            m_wakeQuery.Wait(answer ? kQueryPauseMs : kUnansweredQueryPauseMs);
    }
    return 0;
}

uint32_t CUpgradeProc::Query(std::optional<Answer>& answer)
{
    const auto turn = TakeTurn();
    const uint32_t nRet = Exchange(kQuery, {}, kQueryWaitUs, answer);
    m_bQueryUnanswered = !answer || !answer->bMatches;
    if (answer && answer->IsProgress())
        ++m_nSeq;
    return nRet;
}

/// The first failure stands.
void CUpgradeProc::Publish(uint32_t nProgress, uint32_t nResult)
{
    std::lock_guard lock(m_stateMutex);
    m_nUpgradeProgress = nProgress;
    if (m_nUpgradeResult == 0)
        m_nUpgradeResult = nResult;
}

/// A mutex alone is not fair: the thread that has just let go would take it again before the other has woken.
std::unique_lock<CMutex> CUpgradeProc::TakeTurn()
{
    std::lock_guard queue(m_turnstile);
    return std::unique_lock(m_hUpgMutex);
}

/// Sends one packet and waits for its answer; none is no failure.
uint32_t CUpgradeProc::Exchange(PacketType eType, ByteView data, uint32_t nTimeoutUs, std::optional<Answer>& answer)
{
    std::array<uint8_t, 1024> buffer;
    ByteWriter out(buffer);
    out.U8(kMagic).U8(0).U16Be(eType).U16Be(kHeaderSize + data.size()).U16Be(m_nSeq).Bytes(data);
    if (const int nSent = m_pUpgNet->UDP_Writen(buffer.data(), out.Position(), m_nDeviceIp, kUpgradePort); nSent <= 0)
    {
        ZQ_LOG_ERROR(m_deviceTag, "Send upgrade packet failed! SendLen[%d], ActuallyLen[%d], CameraIP[%d.%d.%d.%d]",
                     static_cast<int>(out.Position()), nSent, ZQ_OCTETS(m_nDeviceIp));
        return ZQ_LYNSOR_E_NET_EXCHANGE;
    }

    for (const auto deadline = Deadline::AfterUs(nTimeoutUs); !answer && m_bUpgrading && !deadline.Expired();)
    {
        const int64_t nWaitUs = std::min(deadline.RemainingMs() * int64_t{1000}, kCancelCheckUs);
        const int nLength = m_pUpgNet->UDP_ReadnTimeout(buffer.data(), buffer.size(), nullptr, nullptr, nWaitUs);
        if (nLength < 0)
            return ZQ_LYNSOR_E_NET_EXCHANGE;
        if (nLength > 0)
            answer = ParseAnswer(std::span(buffer).first(nLength), eType);
    }
    return 0;
}

/// Nothing for a late or repeated answer to an earlier packet: a resend for each would bring ever more of them.
std::optional<CUpgradeProc::Answer> CUpgradeProc::ParseAnswer(ByteView datagram, PacketType eType) const
{
    ByteReader in(datagram);
    const uint8_t nMagic = in.U8();
    Answer answer{.nProgress = in.U8(), .nStatus = in.U16Be()};
    const uint16_t nSeq = in.Skip(2).U16Be();
    const bool bWellFormed = !in.Overrun() && nMagic == kMagic;
    answer.bMatches = bWellFormed && nSeq == m_nSeq;
    if (!answer.bMatches)
        ZQ_LOG_ERROR(m_deviceTag, "Packet type[0x%x] error, Or SendSeq[%d] != RecvSeq[%d]", nMagic, m_nSeq, nSeq);

    const uint16_t nAge = m_nSeq - nSeq;
    const bool bForEarlierPacket = bWellFormed && nAge > 0 && nAge <= kMaxAnswerAge;
    const bool bForEarlierQuery = answer.IsProgress() && eType != kQuery && m_bQueryUnanswered;
    return bForEarlierPacket || bForEarlierQuery ? std::nullopt : std::optional(answer);
}

bool CUpgradeProc::Answer::IsProgress() const
{
    return bMatches && nStatus == kStatusProgress;
}
