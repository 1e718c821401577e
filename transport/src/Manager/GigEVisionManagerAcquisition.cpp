/*
 * Runs image acquisition for a device handle, from the result channels to the final stream
 * summary. GiGEVision_SetAcquisitionInfo creates the result channels, and a start passes over
 * slots that are still empty, so it has to come first. A start works out the frame size, settles
 * the packet size with the device, and then runs either the raw stream or the result channels. The
 * channel slots and the trigger callback share m_channelMutex, which is held only to read or
 * replace them, not while a channel or the application is called.
 */
#include "Manager/GigEVisionManager.h"

#include "GvmpModule/GigEVisionGVMP.h"
#include "Manager/RawStream.h"
#include "common/Log.h"

namespace {

// Added to the frame size once per chunk, so 2 chunks add 32 bytes.
constexpr uint64_t kBytesPerChunkEntry = 16;
constexpr uint64_t kFrameSlack = 2048;
// Waited between closing the stream at the device and stopping the raw stream, so that packets
// already under way can still arrive.
constexpr uint32_t kStreamDrainMs = 10;

/// Above 32 bits the result only tells that it is too large.
uint64_t PayloadSize(const ZQ_GIGE_START_PARAM& param)
{
    // A size given by the caller wins; the calculation below is only the fallback.
    if (param.nPayloadSize != 0)
        return param.nPayloadSize;
    // The cap leaves the top 8 bits free, so multiplying by a pixel depth of up to 255 cannot
    // overflow 64 bits.
    const uint64_t nPixels = std::min<uint64_t>(uint64_t{param.nWidth} * param.nHeight, UINT64_MAX >> 8);
    // Bits 16 to 23 of the pixel format are the bits per pixel. 1920 x 1080 with 0x0C there gives
    // 2073600 * 12 / 8 = 3110400 bytes. A remainder of less than a byte is dropped.
    return nPixels * ((param.nPixelFormat >> 16) & 0xFF) / 8;
}

}  // namespace

uint32_t CGigEVisionManager::GiGEVision_SetAcquisitionInfo(const ZQ_GIGE_ACQUISITION_PARAM* pstParam)
{
    if (!pstParam || pstParam->nAllChannelCount > ZQ_GIGE_MAX_CHANNELS)
        return ZQ_LYNSOR_E_PARAMETER;

    // Stored before the channels exist. If a creation fails, the later slots stay empty: a start
    // skips them and FindResultChannel answers with a call order error.
    m_nAllChannelCount = pstParam->nAllChannelCount;
    for (uint32_t nChannel = 0; nChannel < m_nAllChannelCount; ++nChannel)
    {
        // A channel that already exists is kept, so calling this again does not change the port it
        // has been given.
        if (const uint32_t nRet = ResultChannel(nChannel) ? 0 : CreateResultChannel(nChannel))
            return nRet;
    }
    ZQ_LOG_INFO(m_deviceTag, "SetAcquisitionInfo bMultiChannelCamera[%d] nAllChannelCount[%d]",
                pstParam->bMultiChannelCamera == 1, pstParam->nAllChannelCount);
    return 0;
}

// Builds a channel completely before putting it in its slot. On an early return the unique_ptr
// destroys the half-built channel and the slot stays as it was.
uint32_t CGigEVisionManager::CreateResultChannel(uint32_t nChannel)
{
    std::unique_ptr<CGigEVisionGVMP> pChannel(new (std::nothrow) CGigEVisionGVMP);
    if (!pChannel)
    {
        ZQ_LOG_ERROR(m_deviceTag, "new CGigEVisionGVMP[%d] failed", nChannel);
        return ZQ_LYNSOR_E_RESOURCE;
    }
    if (pChannel->Init(m_deviceTag) != 0)
    {
        ZQ_LOG_ERROR(m_deviceTag, "Init GvmpModule[%d] failed", nChannel);
        return ZQ_LYNSOR_E_RESOURCE;
    }

    // The lambda holds a bare this, so the manager must outlive the channel's last trigger.
    pChannel->SetTriggerCallBack([this](GVMP_TRIGGER_INFO& trigger) { GvmpTriggerCallBack(trigger); });
    pChannel->SetDeviceIp(m_nDeviceIp);
    pChannel->SetFastQuit(m_bFastQuit != 0);
    if (const uint32_t nRet = pChannel->SetServerIp(m_nHostIp, 0))
    {
        ZQ_LOG_ERROR(m_deviceTag, "m_pcGvmpModule[%d] set server ip fail[%#x]", nChannel, nRet);
        return nRet;
    }
    // GiGEVision_GetStreamChannelDestinationPort hands this port out, so a channel without one is
    // a failure.
    if (pChannel->GetServerPort() == 0)
    {
        ZQ_LOG_ERROR(m_deviceTag, "Get server ip and server port failed, error code[%#x]", ZQ_LYNSOR_E_RESOURCE);
        return ZQ_LYNSOR_E_RESOURCE;
    }

    ZQ_LOG_INFO(m_deviceTag, "m_pcGvmpModule[%d] init success, m_nGvmpHostIp[%x] m_nGvmpHostPort[%d]", nChannel,
                pChannel->GetServerIp(), pChannel->GetServerPort());
    std::lock_guard lock(m_channelMutex);
    m_pcGvmpModule[nChannel] = std::move(pChannel);
    return 0;
}

// The index is not checked here and must be below ZQ_GIGE_MAX_CHANNELS. The lock covers the read
// of the slot, not the use of the returned pointer, which the manager still owns.
CGigEVisionGVMP* CGigEVisionManager::ResultChannel(uint32_t nChannel) const
{
    std::lock_guard lock(m_channelMutex);
    return m_pcGvmpModule[nChannel].get();
}

void CGigEVisionManager::ForEachResultChannel(const std::function<void(CGigEVisionGVMP&)>& visit) const
{
    // Goes over every slot rather than m_nAllChannelCount, so channels left from an earlier,
    // larger count are reached too. The visitor runs without m_channelMutex, so it may wait for a
    // trigger that needs that mutex.
    for (uint32_t nChannel = 0; nChannel < ZQ_GIGE_MAX_CHANNELS; ++nChannel)
    {
        if (CGigEVisionGVMP* pChannel = ResultChannel(nChannel))
            visit(*pChannel);
    }
}

// Tells a bad index from a missing channel: with a count of 2, index 2 is a parameter error, while
// index 1 with an empty slot is a call order error.
uint32_t CGigEVisionManager::FindResultChannel(uint32_t nChannel, CGigEVisionGVMP*& pChannel) const
{
    if (const uint32_t nCount = m_nAllChannelCount; nChannel >= nCount)
    {
        ZQ_LOG_ERROR(m_deviceTag, "ChannelID[%d] is error, device ChannelNum[%d]!", nChannel, nCount);
        return ZQ_LYNSOR_E_PARAMETER;
    }
    pChannel = ResultChannel(nChannel);
    if (pChannel)
        return 0;
    ZQ_LOG_ERROR(m_deviceTag, "m_pcGvmpModule[%d] is NULL", nChannel);
    return ZQ_LYNSOR_E_CALLORDER;
}

uint32_t CGigEVisionManager::GiGEVision_GetStreamChannelDestinationPort(uint32_t nChannel, uint16_t* pnPort) const
{
    CGigEVisionGVMP* pChannel = nullptr;
    // The output pointer is tested before the lookup, and on any error *pnPort is left untouched.
    if (const uint32_t nRet = pnPort ? FindResultChannel(nChannel, pChannel) : ZQ_LYNSOR_E_PARAMETER)
        return nRet;
    *pnPort = pChannel->GetServerPort();
    ZQ_LOG_INFO(m_deviceTag, "Get Stream Channel[%d] DestinationPort[%d] success", nChannel, *pnPort);
    return 0;
}

uint32_t CGigEVisionManager::GiGEVision_GetStreamChannelDestinationAddress(uint32_t nChannel, uint32_t* pnAddress) const
{
    CGigEVisionGVMP* pChannel = nullptr;
    // Fails in the same ways as the port query, leaving *pnAddress untouched.
    if (const uint32_t nRet = pnAddress ? FindResultChannel(nChannel, pChannel) : ZQ_LYNSOR_E_PARAMETER)
        return nRet;
    *pnAddress = pChannel->GetServerIp();
    ZQ_LOG_INFO(m_deviceTag, "Get Stream Channel[%d] DestinationAddress[%d] success", nChannel, *pnAddress);
    return 0;
}

uint32_t CGigEVisionManager::GiGEVision_StartAcquisition(const ZQ_GIGE_START_PARAM* pstParam)
{
    if (!pstParam)
        return ZQ_LYNSOR_E_PARAMETER;
    // A second start is refused until GiGEVision_StopAcquisition has cleared the flag.
    if (m_bStartAcquisition)
        return ZQ_LYNSOR_E_CALLORDER;

    m_pRawStream->ResetCounters();
    if (const uint32_t nRet = GetStartAcquisitionInfo(*pstParam))
        return nRet;
    // Set once the parameters are accepted and not cleared by a stop, so GetNetTransInfo can still
    // report on a finished acquisition.
    m_bHasStatistics = true;
    if (const uint32_t nRet = ReadStreamPacketSettings())
        return nRet;

    const uint32_t nRet = m_bRawRunMode ? StartRawStream() : StartAcquisitionGvmpModule();
    // Stays false after a failed start, so the caller can try again without a stop.
    m_bStartAcquisition = nRet == 0;
    return nRet;
}

uint32_t CGigEVisionManager::GetStartAcquisitionInfo(const ZQ_GIGE_START_PARAM& param)
{
    const uint64_t nPayloadSize = PayloadSize(param);
    // For 2073600 payload bytes and 2 chunks this is 2073600 + 32 + 2048 = 2075680.
    const uint64_t nImageSize = nPayloadSize + kBytesPerChunkEntry * param.nChunkCount + kFrameSlack;
    // Checked before any member is written, so a refused start keeps the earlier settings. Past
    // this point the casts to 32 bits lose nothing.
    if (nImageSize > UINT32_MAX)
    {
        ZQ_LOG_ERROR(m_deviceTag, "A frame of %lu bytes is too large.", nImageSize);
        return ZQ_LYNSOR_E_PARAMETER;
    }

    m_nWidth = param.nWidth;
    m_nHeight = param.nHeight;
    m_nPixelFormat = param.nPixelFormat;
    m_nCompressMode = param.nCompressMode;
    m_nPayloadSize = static_cast<uint32_t>(nPayloadSize);
    m_nImageSize = static_cast<uint32_t>(nImageSize);
    m_nChunkCount = param.nChunkCount;
    // Any nonzero mode turns the extended ids on, while raw run mode needs exactly 1.
    m_bGvspExtendIdEnable = param.nGvspExtendIdMode != 0;
    m_bRawRunMode = param.nRawRunMode == 1;
    ZQ_LOG_INFO(m_deviceTag,
                "nWidth[%d] nHeight[%d] m_nPayloadSize[%d] m_nChunkCount[%d] m_nImageSize[%d] m_nCompressMode[%d] "
                "m_bGvspExtendIdEnable[%d] m_bRawRunMode[%d]",
                param.nWidth, param.nHeight, m_nPayloadSize, m_nChunkCount, m_nImageSize, param.nCompressMode,
                param.nGvspExtendIdMode, m_bRawRunMode.load());
    return 0;
}

uint32_t CGigEVisionManager::ReadStreamPacketSettings()
{
    uint32_t nPacketSize = 0;
    if (const uint32_t nRet = GetStreamPacketSize(&nPacketSize))
        return nRet;
    // A register below the minimum, zero included, is replaced and written back, so that device
    // and receiver agree on the size.
    if (nPacketSize < gvsp::kMinPacketSize)
    {
        // A monitor's optimum is no better than the register that it was read from.
        nPacketSize = std::max(m_nOptimalPacketSize, gvsp::kMinPacketSize);
        if (const uint32_t nRet = SetStreamPacketSize(static_cast<uint16_t>(nPacketSize)))
            return nRet;
    }
    m_nPacketSize = nPacketSize;

    // The delay is optional. A failed read, a zero or a value with the top bit set leaves
    // m_nPacketDelay as it was and does not fail the start.
    if (uint32_t nDelay = 0; GetStreamPacketDelay(&nDelay) == 0 && static_cast<int32_t>(nDelay) > 0)
        m_nPacketDelay = nDelay;
    return 0;
}

uint32_t CGigEVisionManager::StartAcquisitionGvmpModule()
{
    for (uint32_t nChannel = 0; nChannel < m_nAllChannelCount; ++nChannel)
    {
        // Empty slots count as success, so a device without result channels starts too.
        if (const uint32_t nRet = ResultChannel(nChannel) ? StartResultChannel(nChannel) : 0)
        {
            ZQ_LOG_ERROR(m_deviceTag, "StartAcquisitionGvmpModule failed");
            // Stops the channels that had already started, so a failed start leaves none
            // receiving.
            StoptAcquisitionGvmpModule();
            return nRet;
        }
    }
    ZQ_LOG_INFO(m_deviceTag, "StartAcquisitionGvmpModule success, RawRunMode[%d] ImageSize[%d] ChunkCount[%d]",
                m_bRawRunMode.load(), m_nImageSize, m_nChunkCount);
    return 0;
}

// The caller has checked that the slot is filled. The buffers take their size from
// GetStartAcquisitionInfo and must exist before Start lets data in.
uint32_t CGigEVisionManager::StartResultChannel(uint32_t nChannel)
{
    CGigEVisionGVMP& channel = *ResultChannel(nChannel);
    if (channel.InitBufCtrlList(m_nImageNodeNum, m_nImageSize, m_nChunkCount) != 0)
    {
        ZQ_LOG_ERROR(m_deviceTag, "GvmpModule[%d] InitBufList failed, nBufNodeNum[%d], nImageSize[%d], nChunkCount[%d]",
                     nChannel, m_nImageNodeNum, m_nImageSize, m_nChunkCount);
        return ZQ_LYNSOR_E_RESOURCE;
    }
    channel.SetImageParam(m_nWidth, m_nHeight);
    if (const uint32_t nRet = channel.Start())
    {
        ZQ_LOG_ERROR(m_deviceTag, "GvmpModule[%d] Recvive Start failed. [%#x]", nChannel, nRet);
        return ZQ_LYNSOR_E_RESOURCE;
    }
    return 0;
}

void CGigEVisionManager::StoptAcquisitionGvmpModule()
{
    // Also runs after a partly failed start and from OnDeviceLost, so StopRecv can reach channels
    // that are not receiving.
    ForEachResultChannel(&CGigEVisionGVMP::StopRecv);
}

uint32_t CGigEVisionManager::GiGEVision_StopAcquisition()
{
    // A stream callback may not stop the stream it is running in; it gets the same error as a stop
    // without a start.
    if (!m_bStartAcquisition || m_gate.CallerIsIn(kStreamCallback))
        return ZQ_LYNSOR_E_CALLORDER;

    ZQ_LOG_INFO(m_deviceTag, "StopAcquisition start");
    StoptAcquisitionGvmpModule();
    // Port 0 closes the stream channel at the device. A monitor does not control the device, so it
    // skips the write and only stops its own side.
    const uint32_t nRet =
        m_nPrivilegeMode == ZQ_GIGE_ACCESS_MONITOR ? 0 : DeviceCommand([this] { return SetStreamDestinationPort(0); });
    if (nRet == 0)
        SleepMs(kStreamDrainMs);
    // The local side is stopped even if the device command failed. The error is still returned,
    // but a second stop would then be a call order error.
    m_bStartAcquisition = false;
    StopRawStream();

    m_pRawStream->LogSummary();
    return nRet;
}

uint32_t CGigEVisionManager::GetNetTransInfo(ZQ_GIGE_NET_TRANS_INFO* pstInfo) const
{
    if (!pstInfo)
        return ZQ_LYNSOR_E_PARAMETER;
    // Before the first accepted start the call succeeds and leaves the caller's structure
    // unchanged.
    if (m_bHasStatistics)
        *pstInfo = m_pRawStream->GetNetTransInfo();
    return 0;
}

// Each call sets both options: a bit that is missing from nFastQuit switches its option off.
uint32_t CGigEVisionManager::SetFastQuit(uint32_t nFastQuit)
{
    const bool bFrames = (nFastQuit & ZQ_GIGE_FAST_QUIT_FRAMES) != 0;
    // Kept for channels made later, which read it in CreateResultChannel.
    m_bFastQuit = bFrames;
    m_pRawStream->SetFastQuit(bFrames);
    ForEachResultChannel([&](CGigEVisionGVMP& channel) { channel.SetFastQuit(bFrames); });
    SetTeardown((nFastQuit & ZQ_GIGE_FAST_QUIT_TEARDOWN) != 0);
    return 0;
}

uint32_t CGigEVisionManager::RegisterTriggerCallback(ZQ_GIGE_TriggerCallBack pfnCallBack, void* pUser)
{
    // Function and user pointer change together under the lock, so a trigger cannot pair a new
    // function with an old user pointer. A null function ends the reports.
    std::lock_guard lock(m_channelMutex);
    m_pfnTriggerCallBack = pfnCallBack;
    m_pTriggerUser = pUser;
    return 0;
}

void CGigEVisionManager::GvmpTriggerCallBack(GVMP_TRIGGER_INFO& trigger)
{
    std::unique_lock lock(m_channelMutex);
    const auto [pfnCallBack, pUser] = std::pair(m_pfnTriggerCallBack, m_pTriggerUser);
    // Released before the application is called, so that its callback can register another one
    // without a deadlock.
    lock.unlock();
    if (!pfnCallBack)
        return;

    ZQ_LOG_INFO(m_deviceTag,
                "GvmpTriggerCallBack recv: nTriggerIndex[%d] nTriggerFlag[%d] nTriggerTimeHigh[%d] nTriggerTimeLow[%d] "
                "nOriginalTrigger[%d] nIsMainCam[%d] nllTriggerStartTimeStamp[%dld]",
                trigger.nTriggerIndex, trigger.nTriggerFlag, trigger.nTriggerTimeHigh, trigger.nTriggerTimeLow,
                trigger.nOriginalTrigger, trigger.nIsMainCam, static_cast<int>(trigger.nllTriggerStartTimeStamp));
    // Marks this thread as inside a trigger callback until the function returns, also if the
    // callback throws.
    const CHandleGate::InCallback inCallback(m_gate, kTriggerCallback);
    pfnCallBack(&trigger, pUser);
}
