// The receiver's life cycle, its receive thread and its inter events.

#include "GvspModule/GigEVisionGVSP.h"

#include "NetModule/NetUdp.h"
#include "common/Log.h"
#include "common/Text.h"

#include <new>

namespace {

/// Bounds how late a time-out is noticed, and how long a stop takes.
constexpr int kReadTimeoutMs = 10;

/// Datagrams up to this size are wake-up calls, not packets.
constexpr size_t kMaxWakeUpSize = 5;

/// Growing takes well under a millisecond. This only keeps a callback that hangs from stopping the stream.
constexpr int kGrowthTimeoutMs = 1000;

constexpr size_t kMaxInterEvents = 64;

bool EndsSmallFrame(std::span<const uint8_t> datagram)
{
    gvsp::Header header;
    return gvsp::ParseHeader(datagram, header) == 0 && header.nFormat == gvsp::kFormatTrailer &&
           header.nPacketId < CDatagramBatch::kCapacity;
}

}  // namespace

uint32_t CGigEVisionGVSP::Init(const char* pDevID)
{
    CopyText(m_chDevID, TextOrEmpty(pDevID));
    try
    {
        m_lstInterEvent.reserve(kMaxInterEvents);
    }
    catch (const std::bad_alloc&)
    {
        return ZQ_LYNSOR_E_RESOURCE;
    }
    if (!m_hImageEvent || !m_hInterEvent || !m_hResendEvent || !m_hGrownEvent)
    {
        ZQ_LOG_ERROR(m_chDevID, "CreateEvent error: %#x", ZQ_GetLastError());
        return ZQ_LYNSOR_E_RESOURCE;
    }
    m_bInit = true;
    return 0;
}

uint32_t CGigEVisionGVSP::Start()
{
    if (!m_bInit || !m_pNetUdp || m_bRunning)
        return ZQ_LYNSOR_E_CALLORDER;
    if (!m_recvBatch.Allocate())
        return ZQ_LYNSOR_E_RESOURCE;

    m_recvBatch.Drain(m_pNetUdp->GetSocket());
    ResetStatistics();
    m_bRunning = true;
    if (!m_hRecvThread.Start([this] { GVSPThread(); }, CThread::Priority::RealTime) ||
        !m_hResendThread.Start([this] { GVSPResendThread(); }, CThread::Priority::RealTime))
    {
        Stop();
        return ZQ_LYNSOR_E_RESOURCE;
    }
    return 0;
}

void CGigEVisionGVSP::StopRecv()
{
    m_bRunning = false;
    m_hResendEvent.Set();
    m_hGrownEvent.Set();
}

void CGigEVisionGVSP::Stop()
{
    StopRecv();
    m_hRecvThread.Join();
    m_hResendThread.Join();

    const std::lock_guard lock(m_hNodeMutex);
    ForgetNodes();
    m_nBlockIdHigh = 0;
    m_nCurBlockId = 0;
    m_bIdle = false;
    m_askedBlocks.Clear();
    m_closedBlocks.Clear();
    m_stLastBlock = {};
    m_lstInterEvent.clear();
    m_bBufferTooSmallReported = false;
}

void CGigEVisionGVSP::SetJpgMaxLen(uint32_t nLength)
{
    m_nMaxJpgLen = std::max(nLength, kMinJpgMaxLen);
    ZQ_LOG_INFO(m_chDevID, "m_nMaxJpgLen[%d]", m_nMaxJpgLen);
}

void CGigEVisionGVSP::SetResendParam(bool bEnable, uint32_t nMaxResendPacketNum, uint32_t nTimeoutMs)
{
    m_bResendEnable = bEnable;
    m_nMaxResendPacketNum = nMaxResendPacketNum;
    m_nResendTimeout = nTimeoutMs;
}

void CGigEVisionGVSP::SetLostPacketCallback(LostPacketCallback pfnCallback, void* pUser)
{
    m_pfnLostCallback = pfnCallback;
    m_pLostCallbackUser = pUser;
}

ZQ_GIGE_NET_TRANS_INFO CGigEVisionGVSP::GetStatisticsInfo() const
{
    const std::lock_guard lock(m_hNodeMutex);
    return m_stStatistics;
}

void CGigEVisionGVSP::ResetStatistics()
{
    const std::lock_guard lock(m_hNodeMutex);
    m_stStatistics = {};
}

void CGigEVisionGVSP::GVSPThread()
{
    ZQ_LOG_INFO(m_chDevID, "GVSPThread Start, ThreadId[%u]", static_cast<uint32_t>(pthread_self()));
    GVSPThreadProc();
    ZQ_LOG_INFO(m_chDevID, "GVSPThread End, ThreadId[%u]", static_cast<uint32_t>(pthread_self()));
}

void CGigEVisionGVSP::GVSPThreadProc()
{
    ZQ_LOG_INFO(m_chDevID,
                "GvspTimeout[%d], ResendEnable[%d], ResendTimeInterval[%d], ResendRetryTimes[%d], ResendTimeout[%d], "
                "MaxResendPktsNum[%d]",
                m_nGvspTimeout, m_bResendEnable, m_nResendTimeInterval, m_nResendMaxRetryTimes, m_nResendTimeout,
                m_nMaxResendPacketNum);
    while (m_bRunning)
    {
        const int nCount = m_recvBatch.Receive(m_pNetUdp->GetSocket(), kReadTimeoutMs);
        if (nCount < 0)
        {
            ZQ_LOG_ERROR(m_chDevID, "[UDP_ReadnTimeout]recvfrom failed! LastError[%d]!", ZQ_GetLastError());
            SleepMs(kReadTimeoutMs);  // A broken socket must not make a real-time thread spin.
        }
        ProcessDatagrams(nCount);
    }
}

void CGigEVisionGVSP::ProcessDatagrams(int nCount)
{
    double fNow = GetMonotonicMillis();
    std::unique_lock lock(m_hNodeMutex);
    for (int i = 0; i < nCount; ++i)
    {
        const auto datagram = m_recvBatch.Datagram(i);
        if (datagram.size() <= kMaxWakeUpSize || m_recvBatch.SourcePort(i) == ZQ_GIGE_GVCP_PORT)
            continue;

        if (m_nReadableNum != 0 && EndsSmallFrame(datagram) && IsQueueFull())
        {
            AwaitRoom(lock);
            fNow = GetMonotonicMillis();
        }
        const bool bWasReported = m_bBufferTooSmallReported;
        if (const uint32_t nRet = ParseGvspPacket(datagram, fNow))
            ZQ_LOG_AS(kLogError, "GVSPThreadProc", m_chDevID, "ParseGvspPacket error, nRet[%#x]", nRet);
        if (m_bBufferTooSmallReported && !bWasReported)
        {
            AwaitLargerBuffers(lock);
            fNow = GetMonotonicMillis();
        }
    }
    ProcessTimeouts(fNow);
}

/// One batch can hold more small frames than the queue, and no frame call gets in while it is parsed. Large frames
/// are not waited with: they would overflow the socket meanwhile.
void CGigEVisionGVSP::AwaitRoom(std::unique_lock<CMutex>& lock)
{
    lock.unlock();
    m_catchUp.AwaitRoom([this] { return !IsQueueFull(); });
    lock.lock();
}

/// The packets that follow are safe in the socket meanwhile; read now, they would overflow the old buffers.
void CGigEVisionGVSP::AwaitLargerBuffers(std::unique_lock<CMutex>& lock)
{
    m_hGrownEvent.Reset();
    lock.unlock();
    if (m_bRunning)
        m_hGrownEvent.Wait(kGrowthTimeoutMs);
    lock.lock();
}

bool CGigEVisionGVSP::WaitImageEvent(const Deadline& deadline)
{
    return m_catchUp.Idle([&] { return m_hImageEvent.Wait(deadline); });
}

void CGigEVisionGVSP::PushInterEvent(const GVSP_INTER_EVENT& event)
{
    if (m_lstInterEvent.size() < kMaxInterEvents)
        m_lstInterEvent.push_back(event);
    SetInterEvent();
}

uint32_t CGigEVisionGVSP::PopInterEvent(GVSP_INTER_EVENT& event)
{
    const std::lock_guard lock(m_hNodeMutex);
    if (m_lstInterEvent.empty())
        return ZQ_LYNSOR_E_NODATA;
    event = m_lstInterEvent.front();
    m_lstInterEvent.erase(m_lstInterEvent.begin());
    return 0;
}

void CGigEVisionGVSP::ReportBufferTooSmall(GVSP_BUFFER_NODE& node, uint32_t nNeededSize)
{
    if (!m_stInterEventSwitch.bBufferTooSmall || m_bBufferTooSmallReported)
        return;
    // A report that found the queue full would never be answered, and so never be re-armed.
    m_bBufferTooSmallReported = m_lstInterEvent.size() < kMaxInterEvents;
    const GVSP_FRAME_INFO& info = node.FrameInfo();
    PushInterEvent({GVSP_INTER_EVENT::kBufferTooSmall, m_stPacket.nFormat, node.block.nBlockId, info.nWidth,
                    info.nHeight, info.nPixelFormat, node.BufferSize(), nNeededSize});
}

void CGigEVisionGVSP::ClearBufferTooSmallFlag()
{
    const std::lock_guard lock(m_hNodeMutex);
    m_bBufferTooSmallReported = false;
    m_hGrownEvent.Set();
}
