/*
 * Runs the life of a device's stream. Init creates the transport object, OpenStream gives it a
 * handle, SetAcquisitionInfo builds a queue for each channel, and StartGrabbing starts a receive
 * thread per channel that moves frames from the transport into those queues, where GetImageBuffer
 * fetches them. Stopping goes the other way: the threads are joined first, and then the device and
 * the transport are stopped. Opening, starting and stopping hold the stream mutex; fetching does
 * not, and follows the atomic flags and the channel count instead.
 */
#include "Modules/ProtocolManager/Stream/StreamGrab.h"

#include "Modules/ProtocolManager/Base/DeviceRecords.h"
#include "Modules/ProtocolManager/GenlCam/GenICamImpl.h"
#include "Modules/ProtocolManager/Stream/GigEStream.h"
#include "common/Log.h"

namespace nsZqLynsor {
namespace {

constexpr uint32_t kTransportWaitMs = 100;
constexpr uint32_t kPauseAfterErrorMs = 10;
constexpr uint32_t kTransmissionMulticast = 1;

/// For a device that does not tell its payload size. A buffer grows with the frames.
constexpr uint32_t kFallbackBufferSize = 64 * 1024;

}  // namespace

// genICam is kept as a pointer and is still used by StopGrabbing, so it has to live until Destroy
// has run.
uint32_t CStreamGrab::Init(const std::string& deviceId, const ZQ_JT_DEVICE_INFO& device, CGenICam& genICam)
{
    const std::lock_guard lock(m_mutex);
    if (device.nTLayerType != kTransportLayerGigE)
        return ZQ_LYNSOR_E_SUPPORT;

    m_deviceId = deviceId;
    m_pGenICam = &genICam;
    m_pStream.reset(new (std::nothrow) CGigEStream(deviceId));
    return m_pStream ? ZQ_LYNSOR_OK : ZQ_LYNSOR_E_RESOURCE;
}

void CStreamGrab::Destroy()
{
    const std::lock_guard lock(m_mutex);
    // CloseStream and StopGrabbing lock m_mutex again on this thread, so CMutex has to be
    // recursive. The stream object goes last, since the receive threads use it until they are
    // joined.
    CloseStream();
    m_nChannelCount = 0;
    m_pStream.reset();
}

void CStreamGrab::OpenStream(void* hTransport, bool bTransportNodeNumSet)
{
    const std::lock_guard lock(m_mutex);
    m_pStream->SetHandle(hTransport);
    m_bOpen = true;
    if (m_bImageNodeNumSet || !bTransportNodeNumSet)
        m_pStream->SetImageNodeNum(m_nImageNodeNum);
}

uint32_t CStreamGrab::CloseStream()
{
    const std::lock_guard lock(m_mutex);
    if (!std::exchange(m_bOpen, false))
        return ZQ_LYNSOR_E_CALLORDER;
    StopGrabbing(true);
    return ZQ_LYNSOR_OK;
}

uint32_t CStreamGrab::SetImageNodeNum(uint32_t nCount)
{
    const std::lock_guard lock(m_mutex);
    m_nImageNodeNum = nCount;
    m_bImageNodeNumSet = true;
    return ZQ_LYNSOR_OK;
}

uint32_t CStreamGrab::SetAcquisitionInfo(const ZQ_LYNSOR_ACQUISITION_INFO* pInfo)
{
    if (!pInfo || pInfo->nChannelCount < 1 || pInfo->nChannelCount > kMaxStreamChannels)
        return ZQ_LYNSOR_E_PARAMETER;

    const std::lock_guard lock(m_mutex);
    // Refused while grabbing, because CreateChannels rebuilds queues that the receive threads
    // would be storing into.
    if (!m_pStream || m_bGrabbing)
        return ZQ_LYNSOR_E_CALLORDER;
    if (const uint32_t nRet = CreateChannels(pInfo->nChannelCount))
        return nRet;
    return m_pStream->SetAcquisitionInfo(*pInfo);
}

uint32_t CStreamGrab::CreateChannels(uint32_t nCount)
{
    constexpr const char* kCaller = "SetAcquisitionInfo";

    int64_t nPayloadSize = 0;
    m_pGenICam->ReadInt("PayloadSize", nPayloadSize);
    // A size that is missing, negative or beyond 32 bits gives 64 KiB: 5000000 is taken as it is,
    // 0 becomes 65536.
    const uint32_t nBufferSize = nPayloadSize > 0 && nPayloadSize <= UINT32_MAX ? nPayloadSize : kFallbackBufferSize;

    ZQ_LOG_AS(kLogInfo, kCaller, m_deviceId, "this Init BufList nImageNodeNum[%d]", m_nImageNodeNum);
    // Readers see no channels until every queue is ready. On a failure the count stays 0, and
    // StartGrabbing refuses to run.
    m_nChannelCount = 0;
    for (CStreamChannel& channel : std::span(m_channels).first(nCount))
    {
        if (!channel.Create(m_nImageNodeNum, nBufferSize))
        {
            ZQ_LOG_AS(kLogError, kCaller, m_deviceId, "this 0x%p Init BufList failed! Ret[0x%x]", this,
                      ZQ_LYNSOR_E_RESOURCE);
            return ZQ_LYNSOR_E_RESOURCE;
        }
        if (!channel.FrameEvent())
        {
            ZQ_LOG_AS(kLogError, kCaller, m_deviceId, "ZQ_CreateEvent GetFrameEvent failed, nRet[0x%x]",
                      ZQ_LYNSOR_E_RESOURCE);
            return ZQ_LYNSOR_E_RESOURCE;
        }
    }
    m_nChannelCount = nCount;
    return ZQ_LYNSOR_OK;
}

uint32_t CStreamGrab::StartGrabbing(bool bSendStart)
{
    const std::lock_guard lock(m_mutex);
    ZQ_LOG_INFO(m_deviceId, "StartGrabbing start");
    if (!m_bOpen || m_bGrabbing || m_nChannelCount == 0)
    {
        ZQ_LOG_ERROR(m_deviceId, "IsOpen[%d], IsGrabbing[%d], Ret[0x%x]", m_bOpen, IsGrabbing(), ZQ_LYNSOR_E_CALLORDER);
        return ZQ_LYNSOR_E_CALLORDER;
    }

    ZQ_LOG_DEBUG(m_deviceId, "this [0x%p] Start grabbing begin", this);
    const ZQ_LYNSOR_STREAM_KEY_PARAM key = GetDeviceKeyParam(true);
    for (CStreamChannel& channel : Channels())
    {
        channel.Reset();  // While fast quit still holds, so that no frame of the last run is handed out.
        if (key.nRawRunMode == 1)
            channel.MakeResident();  // Raw frames fill their buffers, and the device does not wait for a slow copy.
    }
    SetFastQuit(false);
    if (const uint32_t nRet = m_pStream->StartGrabbing(key))
    {
        ZQ_LOG_ERROR(m_deviceId, "this 0x%p Start grabbing failed! Ret[0x%x]", this, nRet);
        SetFastQuit(true);
        return nRet;
    }
    if (const uint32_t nRet = StartReceiving(bSendStart))
    {
        CloseThreads();
        m_pStream->StopAcquisition();
        return nRet;
    }

    m_bGrabbing = true;
    m_pGenICam->SetGrabbing(true);
    ZQ_LOG_INFO(m_deviceId, "StartGrabbing end");
    return ZQ_LYNSOR_OK;
}

uint32_t CStreamGrab::StartReceiving(bool bSendStart)
{
    constexpr const char* kCaller = "StartGrabbing";

    // Set before the first thread starts, as RecvThreadProcess leaves its loop when it finds this
    // false.
    m_bRun = true;
    for (uint32_t nChannel = 0; nChannel < m_nChannelCount; ++nChannel)
    {
        if (!m_hRecvThread[nChannel].Start([=, this] { RecvThread(nChannel); }, CThread::Priority::RealTime))
        {
            ZQ_LOG_AS(kLogError, kCaller, m_deviceId, "Start RecvThread failed! Ret[0x%x]", ZQ_LYNSOR_E_RESOURCE);
            return ZQ_LYNSOR_E_RESOURCE;
        }
    }

    // A monitor listens to the multicast stream that the controlling host starts.
    if (!bSendStart || (m_nAccessMode == ZQ_GIGE_ACCESS_MONITOR && m_nTransmissionType == kTransmissionMulticast))
        return ZQ_LYNSOR_OK;
    // The start command goes out last, when the receive threads are already there to take the
    // first frames.
    const uint32_t nRet = m_pGenICam->SetAcquisitionStart();
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_AS(kLogError, kCaller, m_deviceId, "SetAcquisitionStart fail, nRet[0x%x]", nRet);
    return nRet;
}

uint32_t CStreamGrab::StopGrabbing(bool bSendStop)
{
    const std::lock_guard lock(m_mutex);
    if (!m_bGrabbing)
        return ZQ_LYNSOR_E_CALLORDER;

    // From here a new GetImageBuffer call gets ZQ_LYNSOR_E_CALLORDER, while one already waiting is
    // woken by CloseThreads to end with ZQ_LYNSOR_E_NODATA.
    m_bStopping = true;
    CloseThreads();
    // Lives to the end of the method, so the DeviceUptime read is a teardown command too and is
    // not repeated to a silent device.
    const CTeardown teardown(*this);
    if (bSendStop)
        m_pGenICam->SetAcquisitionStop();
    const uint32_t nStopRet = m_pStream->StopAcquisition();
    // Cleared before the status is looked at, so a failed stop can still be followed by a new
    // start.
    m_bGrabbing = false;
    m_pGenICam->SetGrabbing(false);
    m_bStopping = false;
    if (nStopRet != ZQ_LYNSOR_OK)
    {
        ZQ_LOG_WARNING(m_deviceId, "Stop grabbing failed! Ret[0x%x]", nStopRet);
        return nStopRet;
    }

    int64_t nUptime = 0;
    if (const uint32_t nRet = m_pGenICam->ReadInt("DeviceUptime", nUptime))
        ZQ_LOG_WARNING(m_deviceId, "Get DeviceUptime failed! Ret[0x%x]", nRet);
    ZQ_LOG_INFO(m_deviceId, "Stop grabbing success! DeviceUptime[%ld]", nUptime);
    return ZQ_LYNSOR_OK;
}

// Only the outermost teardown switches the transport: with one held around a StopGrabbing call,
// the count goes 1, 2, 1, 0, and SetTeardown is called at the first and the last step.
CStreamGrab::CTeardown::CTeardown(CStreamGrab& grab) : m_grab(grab)
{
    if (m_grab.m_nTeardowns++ == 0 && m_grab.m_pStream)
        m_grab.m_pStream->SetTeardown(true);
}

CStreamGrab::CTeardown::~CTeardown()
{
    if (--m_grab.m_nTeardowns == 0 && m_grab.m_pStream)
        m_grab.m_pStream->SetTeardown(false);
}

void CStreamGrab::SetFastQuit(bool bFastQuit)
{
    // The flag goes first: a GetImageBuffer call that resets its event after the Set below still
    // sees the flag before it waits.
    m_bFastQuit = bFastQuit;
    if (bFastQuit)
        for (CStreamChannel& channel : Channels())
            channel.FrameEvent().Set();
    m_pStream->SetFastQuit(bFastQuit);
}

void CStreamGrab::CloseThreads()
{
    // Cleared before the waits are ended, so that a woken receive thread leaves instead of asking
    // for another frame. After the joins no Store is running, which the Reset in the next
    // StartGrabbing relies on.
    m_bRun = false;
    SetFastQuit(true);
    for (CThread& thread : m_hRecvThread)
    {
        if (!thread.Joinable())
            continue;
        ZQ_LOG_INFO(m_deviceId, "Close device m_hRecvThread begin !");
        // The stream mutex is held here, so a receive thread that tried to take it would never be
        // joined.
        thread.Join();
        ZQ_LOG_INFO(m_deviceId, "Close device m_hRecvThread end !");
    }
}

void CStreamGrab::RecvThread(uint32_t nChannel)
{
    const auto nThreadId = static_cast<int32_t>(pthread_self());
    ZQ_LOG_INFO(m_deviceId, "Pravel RecvThread Start, ThreadId[%d]", nThreadId);
    RecvThreadProcess(nChannel);
    ZQ_LOG_INFO(m_deviceId, "Pravel RecvThread End, ThreadId[%d]", nThreadId);
}

void CStreamGrab::RecvThreadProcess(uint32_t nChannel)
{
    while (m_bRun)
    {
        // Cleared for each frame: one with fewer chunks would keep the entries of the last behind its own.
        ZQ_LYNSOR_FRAME_OUT frame{};
        const ZQ_LYNSOR_FRAME_OUT_INFO& info = frame.stFrameInfo;
        if (const uint32_t nRet = m_pStream->MSC_GetImageBuffer(frame, nChannel, kTransportWaitMs))
        {
            // No data is the ordinary end of a quiet wait. Other errors may return at once, and
            // the pause keeps them from spinning the thread.
            if (nRet != ZQ_LYNSOR_E_NODATA)
                SleepMs(kPauseAfterErrorMs);
            continue;
        }

        const auto result = m_channels[nChannel].Store(frame);
        // Store has taken its copy or given up, so the buffer goes back either way. After this the
        // chunk pointers in frame are no longer valid, and the log reads only ids and lengths.
        m_pStream->MSC_FreeImageBuffer(frame, nChannel);

        // The log comes last, so that it does not delay the frame.
        if (result == CStreamChannel::StoreResult::NoSpareNode)
            ZQ_LOG_ERROR(m_deviceId, "Get Spare Node is null");
        if (result != CStreamChannel::StoreResult::Queued)
            continue;
        for (const ZQ_LYNSOR_CHUNK_ENTRY& chunk : std::span(info.stChunks, info.nChunkNum))
            ZQ_LOG_INFO(m_deviceId, "[RecvThreadProcess]nChunkID[%d]", chunk.nChunkID);
        ZQ_LOG_DEBUG(m_deviceId, "After GetOneFrame, FrameLen[%u]", info.nFrameLen);
    }
}

uint32_t CStreamGrab::GetImageBuffer(ZQ_LYNSOR_FRAME_OUT* pFrame, uint32_t nChannel, uint32_t nTimeoutMs)
{
    const uint32_t nChannelCount = m_nChannelCount;
    if (m_bStopping || nChannelCount == 0)
        return ZQ_LYNSOR_E_CALLORDER;
    if (!pFrame || nChannel >= nChannelCount)
        return ZQ_LYNSOR_E_PARAMETER;

    CStreamChannel& channel = m_channels[nChannel];
    // One deadline covers all rounds: with 500 ms, a wake-up after 200 without a frame leaves 300.
    const auto deadline = Deadline::AfterMs(nTimeoutMs == ZQ_LYNSOR_INFINITE ? kWaitForever : int64_t{nTimeoutMs});
    ZQ_LOG_INFO(m_deviceId, "GetImageBuffer start nRemainMillsec[%d]  nChannelID[%d]", nTimeoutMs, nChannel);

    // The flag and the queue are looked at after the reset, so neither a stop nor a frame is missed.
    channel.FrameEvent().Reset();
    while (!m_bFastQuit)
    {
        // ZQ_LYNSOR_E_NOBUFFER ends the call as well, since waiting does not help until the caller
        // gives a frame back.
        if (const uint32_t nRet = channel.Lend(*pFrame); nRet != ZQ_LYNSOR_E_NODATA)
            return nRet;
        ZQ_LOG_ERROR(m_deviceId, "WaitFrame  nRemainMillsec[%d]  nChannelID[%d]", deadline.RemainingMs(), nChannel);
        if (!WaitFrame(nChannel, deadline))
            break;
    }
    return ZQ_LYNSOR_E_NODATA;
}

uint32_t CStreamGrab::FreeImageBuffer(ZQ_LYNSOR_FRAME_OUT* pFrame, uint32_t nChannel)
{
    return pFrame && nChannel < m_nChannelCount ? m_channels[nChannel].Return(*pFrame) : ZQ_LYNSOR_E_PARAMETER;
}

// True does not promise a frame, because SetFastQuit signals the same event; HasFrame tells.
bool CStreamGrab::WaitFrame(uint32_t nChannel, const Deadline& deadline)
{
    if (nChannel < m_nChannelCount)
        return m_channels[nChannel].WaitFrame(deadline);
    ZQ_LOG_ERROR(m_deviceId, "ZQ_NULL == m_hGetFrameEvent");
    return false;
}

bool CStreamGrab::HasFrame(uint32_t nChannel)
{
    return nChannel < m_nChannelCount && m_channels[nChannel].HasFrame();
}

// Five queued frames and nKeep 2 give 3, with the newest two left.
int32_t CStreamGrab::DropOldestFrames(uint32_t nChannel, int32_t nKeep)
{
    return nChannel < m_nChannelCount ? m_channels[nChannel].Trim(nKeep) : 0;
}

}  // namespace nsZqLynsor
