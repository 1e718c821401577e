// The road of a frame from the device to a callback or a poll.
#include "Modules/StandardLayer/IDCamera/CodeReader.h"

#include "Modules/ProtocolManager/Base/PMInterface.h"
#include "Modules/StandardLayer/IDCamera/ResultParser.h"
#include "common/Log.h"

#include <cstdio>

namespace {

constexpr uint32_t kReceiveWaitMs = 1000;
constexpr uint32_t kReceiveRetryMs = 10;

/// For the log: each grade with its score, or else where the code was read.
std::array<char, 320> DescribeQuality(const ZQ_LYNSOR_CODE_INFO& code)
{
    const ZQ_LYNSOR_CODE_QUALITY& q = code.stQuality;
    std::array<char, 320> text;
    if (code.bHas2DQuality)
        std::snprintf(text.data(), text.size(),
                      "overQulity[%d] deCode[%d] sc[%d %.2f] mod[%d %.2f] fpd[%d %.2f] an[%d %.2f] gn[%d %.2f] "
                      "uec[%d %.2f] pgh[%d %.2f] pgv[%d %.2f] rm[%d %.2f]",
                      q.nOverallGrade, q.nDecodeGrade, q.nSCGrade, q.fSCScore, q.nModGrade, q.fModScore, q.nFPDGrade,
                      q.fFPDScore, q.nANGrade, q.fANScore, q.nGNGrade, q.fGNScore, q.nUECGrade, q.fUECScore,
                      q.nPGHGrade, q.fPGHScore, q.nPGVGrade, q.fPGVScore, q.nRMGrade, q.fRMScore);
    else if (code.nHas1DQuality == 1)
        std::snprintf(text.data(), text.size(),
                      "overQulity[%d] deCode[%d] sc[%d %.2f] mod[%d %.2f] edge[%d %.2f] minR[%d %.2f] minE[%d %.2f] "
                      "Dcd[%d %.2f] Def[%d %.2f] QZ[%d %.2f]",
                      q.nOverallGrade, q.nDecodeGrade, q.nSCGrade, q.fSCScore, q.nModGrade, q.fModScore, q.n1DEdgeGrade,
                      q.f1DEdgeScore, q.n1DMinRGrade, q.f1DMinRScore, q.n1DMinEGrade, q.f1DMinEScore, q.n1DDcdGrade,
                      q.f1DDcdScore, q.n1DDefGrade, q.f1DDefScore, q.n1DQZGrade, q.f1DQZScore);
    else
        std::snprintf(text.data(), text.size(), "pollingIndex[%d] roiIndex[%d]", code.nPollingIndex, code.nRoiIndex);
    return text;
}

}  // namespace

void CCodeReader::StreamRecvThreadProc(uint32_t nChannel)
{
    ZQ_LOG_INFO(m_strDevID, "StreamRecvThreadProc[%d] begin", nChannel);
    const CHandleGate::InCallback mark(m_gate, kResultCallbacks);

    ZQ_LYNSOR_FRAME_OUT lent{};
    while (m_bGrabbing)
    {
        if (const uint32_t nRet = m_pDevice->GetImageBuffer(&lent, nChannel, kReceiveWaitMs))
        {
            ZQ_LOG_INFO(m_strDevID, "No data and wait continue");
            if (nRet != ZQ_LYNSOR_E_NODATA && m_bGrabbing)
                SleepMs(kReceiveRetryMs);
            continue;
        }
        DeliverFrame(lent, nChannel);
        if (const uint32_t nRet = m_pDevice->FreeImageBuffer(&lent, nChannel))
            ZQ_LOG_WARNING(m_strDevID, "Failed to free image buffer for channel[%d], nRet[%#x]", nChannel, nRet);
    }
    ZQ_LOG_INFO(m_strDevID, "StreamRecvThreadProc[%d] end", nChannel);
}

void CCodeReader::DeliverFrame(const ZQ_LYNSOR_FRAME_OUT& lent, uint32_t nChannel)
{
    CResultBuffer& areas = m_channels[nChannel].workAreas;
    FrameInfo frame{};
    areas.AttachTo(frame);

    // A frame whose result cannot be read is delivered all the same: its image may be all there is of a parcel.
    CResultParser parser(m_strDevID.c_str(), m_strSerialNumber.c_str(), frame);
    if (m_bRawMode)
        parser.ParseGvspData(lent.pBufAddr, lent.stFrameInfo);
    else if (const uint32_t nRet = parser.ParseGvmpData(lent.stFrameInfo))
        ZQ_LOG_AS(kLogError, "StreamRecvThreadProc", m_strDevID, "Failed to parse gvmp data for channel[%d], nRet[%#x]",
                  nChannel, nRet);
    areas.MarkUsed();

    StreamInfoOutput(lent.pBufAddr, frame);
    areas.Clear();  // Now, so that the next frame need not wait for it.
}

void CCodeReader::StreamInfoOutput(unsigned char* pImage, FrameInfo& frame)
{
    if (!pImage)
    {
        ZQ_LOG_ERROR(m_strDevID, "The image or frame info is null");
        return;
    }
    if (HasOutputChannel())
        TrackOutputChannel(frame.nChannelID);

    const auto callback = m_imageCallbacks.For(frame.nChannelID, m_nChannelCount);
    if (!callback)
    {
        AddDataNode(pImage, frame);
        return;
    }
    ZQ_LOG_INFO(m_strDevID,
                "App callback recv: camera[%s] main packageid[%d] trigger index[%d] channelID[%d] framenum[%d] "
                "width[%d] height[%d] imageCost[%d] wholeflag[%d] framelen[%d] barcodenum[%d] ocrallnum[%d] "
                "eventID[%d]",
                m_strSerialNumber.c_str(), frame.pstCodeList->stCode[0].nTriggerIndex, frame.nTriggerIndex,
                frame.nChannelID, frame.nFrameNum, frame.nWidth, frame.nHeight, frame.nImageCost, frame.nWholeFlag,
                frame.nFrameLen, frame.pstCodeList->nCodeNum, frame.pstOcrList->nOcrNum, frame.nEventID);
    if (m_imageCallbackStep.pfnStep)
        m_imageCallbackStep.pfnStep(pImage, &frame, m_imageCallbackStep.pUser);
    callback(pImage, &frame);
}

void CCodeReader::TrackOutputChannel(uint32_t nChannelID)
{
    const int32_t nLast = m_nOutputChannel.exchange(static_cast<int32_t>(nChannelID));
    if (nLast == static_cast<int32_t>(nChannelID))
        return;
    ZQ_LOG_AS(kLogInfo, "StreamInfoOutput", m_strDevID, "Raw mode last channel id[%d], new channel id[%d]", nLast,
              nChannelID);
    m_cbChannelId.Get()(nChannelID);
}

uint32_t CCodeReader::AddDataNode(const unsigned char* pImage, const FrameInfo& frame)
{
    if (frame.nChannelID >= m_nChannelCount)
    {
        WarnOfStrayChannel(frame.nChannelID);
        return ZQ_LYNSOR_OK;
    }

    Channel& channel = m_channels[frame.nChannelID];
    CDataNodeList& queue = channel.cRecvBufList;
    channel.catchUp.AwaitRoom([&] {
        const std::lock_guard lock(channel.mutex);
        return queue.CanWrite();
    });
    std::unique_lock lock(channel.mutex);
    if (!queue.CanWrite())
    {
        ZQ_LOG_WARNING(m_strDevID, "Have no buffer, so drop the early node");
        queue.ReleaseReadNode();
    }

    DATA_NODE& node = *queue.GetWriteNode();
    if (const auto nSize = static_cast<uint32_t>(node.main.Size()); nSize < frame.nFrameLen)
    {
        ZQ_LOG_INFO(m_strDevID, "nChannelID[%d] BufSize[%d], DataLen[%d]", frame.nChannelID, nSize, frame.nFrameLen);
        if (queue.ResizeMainBuffer(&node, frame.nFrameLen) != 0)
        {
            ZQ_LOG_ERROR(m_strDevID, "Failed to relloc node main buf [%d]-->[%d] ", nSize, frame.nFrameLen);
            return ZQ_LYNSOR_E_RESOURCE;
        }
    }
    std::copy_n(pImage, frame.nFrameLen, node.main.Data());
    node.nDataLen = frame.nFrameLen;

    QueuedResult& queued = *node.info.As<QueuedResult>();
    queued.areas.CopyUsed(frame);
    queued.stFrame = frame;
    queued.areas.AttachTo(queued.stFrame);
    node.nInfoLen = sizeof queued;

    queue.CommitWriteNode();
    lock.unlock();
    channel.pGetOneFrameEvent.Signal();
    m_pAllGetOneFrameEvent.Signal();
    return ZQ_LYNSOR_OK;
}

void CCodeReader::WarnOfStrayChannel(uint32_t nChannelID)
{
    // A device that numbers its channels from 1 names one such id, and one that sends garbage might name any: the
    // bound keeps the list small, and the first lines have told the story.
    constexpr size_t kMaxReported = 64;

    const std::lock_guard lock(m_strayChannelMutex);
    if (m_strayChannelIds.size() == kMaxReported || std::ranges::count(m_strayChannelIds, nChannelID) != 0)
        return;
    m_strayChannelIds.push_back(nChannelID);
    ZQ_LOG_AS(kLogWarning, "AddDataNode", m_strDevID,
              "Frames of channel id[%u] are dropped: the device has [%u] channels", nChannelID, m_nChannelCount.load());
}

void CCodeReader::ForgetStrayChannels()
{
    const std::lock_guard lock(m_strayChannelMutex);
    m_strayChannelIds.clear();
}

void CCodeReader::DrainQueues()
{
    for (Channel& channel : m_channels)
    {
        const std::lock_guard lock(channel.mutex);
        while (channel.cRecvBufList.HasData())
            channel.cRecvBufList.ReleaseReadNode();
    }
}

uint32_t CCodeReader::RequireNoCallbackForAll(const char* pFunction, const char* pText) const
{
    if (!m_imageCallbacks.HasOneForAll())
        return ZQ_LYNSOR_OK;
    ZQ_LOG_AS(kLogError, pFunction, m_strDevID, "%s", pText);
    return ZQ_LYNSOR_E_CALLORDER;
}

uint32_t CCodeReader::RequireNoChannelCallback(const char* pFunction) const
{
    const uint32_t nChannelCount = m_nChannelCount;
    const uint32_t nChannel = m_imageCallbacks.FirstChannelWithOne(nChannelCount);
    if (nChannel == nChannelCount)
        return ZQ_LYNSOR_OK;
    ZQ_LOG_AS(kLogError, pFunction, m_strDevID, "The m_cbMSCImageOutput[%d] has registered", nChannel);
    return ZQ_LYNSOR_E_CALLORDER;
}

uint32_t CCodeReader::RequireChannel(const char* pFunction, uint32_t nChannel) const
{
    if (nChannel < m_nChannelCount)
        return ZQ_LYNSOR_OK;
    ZQ_LOG_AS(kLogError, pFunction, m_strDevID, "The channel[%d] is error, and total number of device channel is [%d]",
              nChannel, m_nChannelCount.load());
    return ZQ_LYNSOR_E_PARAMETER;
}

uint32_t CCodeReader::RegisterImageCallBack(ZQ_LYNSOR_ImageCallBack pfnCallBack, void* pUser)
{
    if (const uint32_t nRet = RequireCallback(__func__, pfnCallBack != nullptr))
        return nRet;
    if (const uint32_t nRet = RequireState(__func__, false))
        return nRet;
    if (const uint32_t nRet = RequireNoChannelCallback(__func__))
        return nRet;
    m_imageCallbacks.SetForAll(pfnCallBack, pUser);
    return ZQ_LYNSOR_OK;
}

uint32_t CCodeReader::RegisterImageCallBackByChannel(uint32_t nChannel, ZQ_LYNSOR_ImageCallBack pfnCallBack,
                                                     void* pUser)
{
    if (const uint32_t nRet = RequireCallback(__func__, pfnCallBack != nullptr))
        return nRet;
    if (const uint32_t nRet = RequireState(__func__, false))
        return nRet;
    if (const uint32_t nRet = RequireNoCallbackForAll(__func__, "The m_cbImage has registered"))
        return nRet;
    if (const uint32_t nRet = RequireChannel(__func__, nChannel))
        return nRet;
    if (const uint32_t nRet = IsMultiChannel() ? RequireSelectedChannel(nChannel) : ZQ_LYNSOR_OK)
        return nRet;
    m_imageCallbacks.SetForChannel(nChannel, pfnCallBack, pUser);
    return ZQ_LYNSOR_OK;
}

uint32_t CCodeReader::RequireCallback(const char* pFunction, bool bGiven) const
{
    if (bGiven)
        return ZQ_LYNSOR_OK;
    ZQ_LOG_AS(kLogError, pFunction, m_strDevID, "The parameter is null");
    return ZQ_LYNSOR_E_PARAMETER;
}

/// After a start in raw mode, only the channel that the device has selected can get a callback.
uint32_t CCodeReader::RequireSelectedChannel(uint32_t nChannel)
{
    constexpr const char* kFunction = "RegisterImageCallBackByChannel";

    ZQ_LYNSOR_ENUM_VALUE runningMode{};
    if (const uint32_t nRet = GetEnumValue("RunningMode", &runningMode))
    {
        ZQ_LOG_AS(kLogError, kFunction, m_strDevID, "Failed to get RunningMode, nRet[%#x]", nRet);
        return nRet;
    }
    ReadRawModeEnable(kFunction);  // Only for the log: the mode of the last start decides.
    if (!m_bRawMode)
        return ZQ_LYNSOR_OK;

    if (const uint32_t nRet = ReadOutputChannelSelector())
        return nRet;
    return nChannel == m_nOutputChannelSelector ? ZQ_LYNSOR_OK : RefuseIdleChannel(kFunction, nChannel);
}

uint32_t CCodeReader::RefuseIdleChannel(const char* pFunction, uint32_t nChannel) const
{
    ZQ_LOG_AS(kLogError, pFunction, m_strDevID, "The channel[%d] is not equal GVSPOutChannelID[%d]", nChannel,
              m_nOutputChannel.load());
    return ZQ_LYNSOR_E_PARAMETER;
}

uint32_t CCodeReader::RegisterChannelIdCallBack(ZQ_LYNSOR_ChannelIDCallBack pfnCallBack, void* pUser)
{
    if (const uint32_t nRet = RequireCallback(__func__, pfnCallBack != nullptr))
        return nRet;
    if (!m_bOpened)
    {
        ZQ_LOG_ERROR(m_strDevID, "Failed to register channel id event, the device is not open");
        return ZQ_LYNSOR_E_CALLORDER;
    }
    m_cbChannelId.Set(pfnCallBack, pUser);
    return ZQ_LYNSOR_OK;
}

uint32_t CCodeReader::SetFastQuit(bool bFastQuit)
{
    m_bFastQuit = bFastQuit;
    if (bFastQuit)
        EndWaitingPolls();
    return ZQ_LYNSOR_OK;
}

void CCodeReader::EndWaitingPolls()
{
    ++m_nPollEndings;
    m_pAllGetOneFrameEvent.Signal();
    for (Channel& channel : m_channels)
        channel.pGetOneFrameEvent.Signal();
}

template <typename TryTake>
bool CCodeReader::WaitForFrame(CFrameSignal& signal, std::span<Channel> channels, uint32_t nTimeoutMs, TryTake tryTake)
{
    const auto deadline = Deadline::AfterMs(nTimeoutMs == ZQ_LYNSOR_INFINITE ? kWaitForever : int64_t{nTimeoutMs});
    const uint32_t nEndings = m_nPollEndings;
    for (;;)
    {
        const uint64_t nSignals = signal.Count();
        if (m_bFastQuit || !m_bGrabbing || m_nPollEndings != nEndings)
            return false;
        if (tryTake())
            return true;
        if (deadline.Expired())
            return false;

        for (Channel& channel : channels)
            channel.catchUp.BeginIdle();
        const bool bSignalled = signal.WaitPast(nSignals, deadline);
        for (Channel& channel : channels)
            channel.catchUp.EndIdle();
        if (!bSignalled)
            return false;
    }
}

uint32_t CCodeReader::GetOneFrameTimeout(const FrameTaker& take, uint32_t nTimeoutMs)
{
    if (const uint32_t nRet = RequireState(__func__, true))
        return nRet;
    if (const uint32_t nRet = RequireNoCallbackForAll(__func__, "The image call back has registered"))
        return nRet;
    if (const uint32_t nRet = RequireNoChannelCallback(__func__))
        return nRet;
    if (m_bFastQuit)
        return ZQ_LYNSOR_E_NODATA;  // Without costing a channel its turn.

    // Each poll looks at another channel first, so that a busy one cannot starve the others.
    const uint32_t nChannelCount = m_nChannelCount;
    const uint32_t nFirst = m_nNextPollChannel++ % nChannelCount;
    const auto takeFromAny = [&] {
        for (uint32_t i = 0; i < nChannelCount; ++i)
        {
            if (TakeOldestFrame((nFirst + i) % nChannelCount, take))
                return true;
        }
        return false;
    };
    if (WaitForFrame(m_pAllGetOneFrameEvent, std::span(m_channels).first(nChannelCount), nTimeoutMs, takeFromAny))
        return ZQ_LYNSOR_OK;
    ZQ_LOG_ERROR(m_strDevID, "The bWaitObject0 is false");
    return ZQ_LYNSOR_E_NODATA;
}

uint32_t CCodeReader::GetOneFrameTimeoutByChannel(const FrameTaker& take, uint32_t nChannel, uint32_t nTimeoutMs)
{
    if (const uint32_t nRet = RequireState(__func__, true))
        return nRet;
    if (const uint32_t nRet = RequireNoCallbackForAll(__func__, "The m_cbImage has registered"))
        return nRet;
    if (const uint32_t nRet = RequireNoChannelCallback(__func__))
        return nRet;
    if (const uint32_t nRet = RequireChannel(__func__, nChannel))
        return nRet;

    Channel& channel = m_channels[nChannel];
    if (!CanExpectFrame(nChannel))
        return RefuseIdleChannel(__func__, nChannel);
    if (!channel.bEnabled)
    {
        ZQ_LOG_ERROR(m_strDevID, "The enable of channel[%d] is false", nChannel);
        return ZQ_LYNSOR_E_NODATA;
    }
    if (WaitForFrame(channel.pGetOneFrameEvent, {&channel, 1}, nTimeoutMs,
                     [&] { return TakeOldestFrame(nChannel, take); }))
        return ZQ_LYNSOR_OK;
    ZQ_LOG_ERROR(m_strDevID, "The ZQ_WaitForSingleEvent is not equal 0");
    return ZQ_LYNSOR_E_NODATA;
}

bool CCodeReader::CanExpectFrame(uint32_t nChannel)
{
    if (!HasOutputChannel())
        return true;

    // Until the first frame shows the output channel, it is the one that the device had selected at the start.
    const int32_t nShown = m_nOutputChannel;
    if (nChannel == (nShown == kNoChannel ? m_nOutputChannelSelector.load() : static_cast<uint32_t>(nShown)))
        return true;

    const std::lock_guard lock(m_channels[nChannel].mutex);
    return m_channels[nChannel].cRecvBufList.HasData();
}

bool CCodeReader::TakeOldestFrame(uint32_t nChannel, const FrameTaker& take)
{
    Channel& channel = m_channels[nChannel];
    const std::lock_guard lock(channel.mutex);
    DATA_NODE* pNode = channel.cRecvBufList.GetReadNode();
    if (!pNode)
        return false;

    const FrameInfo& frame = pNode->info.As<QueuedResult>()->stFrame;
    take(pNode->main, frame);
    LogPolledFrame(frame);
    channel.cRecvBufList.ReleaseReadNode();
    channel.catchUp.MadeRoom();
    return true;
}

void CCodeReader::LogPolledFrame(const FrameInfo& frame) const
{
    const auto& codes = *frame.pstCodeList;
    const uint32_t nMainPackage = codes.nCodeNum > 0 ? codes.stCode[0].nTriggerIndex : 0;
    ZQ_LOG_AS(kLogInfo, "GetOneFrameTimeout", m_strDevID,
              "App recv: camera[%s] main packageid[%d] trigger index[%d] channelID[%d] framenum[%d] width[%d] "
              "height[%d] imageCost[%d] wholeflag[%d] framelen[%d] barcodenum[%d] eventID[%d] ocrallnum[%d] "
              "noreade num[%d]",
              m_strSerialNumber.c_str(), nMainPackage, frame.nTriggerIndex, frame.nChannelID, frame.nFrameNum,
              frame.nWidth, frame.nHeight, frame.nImageCost, frame.nWholeFlag, frame.nFrameLen, codes.nCodeNum,
              frame.nEventID, frame.pstOcrList->nOcrNum, codes.nNoReadNum);

    for (uint32_t i = 0; i < codes.nCodeNum; ++i)
        LogPolledCode(frame, i);

    for (uint32_t i = 0; i < frame.pstOcrList->nOcrNum; ++i)
    {
        const ZQ_LYNSOR_OCR_INFO& row = frame.pstOcrList->stOcr[i];
        ZQ_LOG_AS(kLogInfo, "GetOneFrameTimeout", m_strDevID,
                  "App recv: camera[%s] main packageid[%d], trigger index[%d], framenum[%d] index[%d] chOcr[%.*s] "
                  "ocrLen[%d] charCfdence[%.2f] ocrCx[%d] ocrCy[%d] ocrW[%d] ocrH[%d] ocrAngle[%.2f] "
                  "deteCfdence[%.2f] ocrAlgoCost[%d]",
                  m_strSerialNumber.c_str(), nMainPackage, frame.nTriggerIndex, frame.nFrameNum, i,
                  ZQ_LYNSOR_MAX_OCR_LEN, row.chText, row.nLen, row.fCharConfidence, row.nCenterX, row.nCenterY,
                  row.nWidth, row.nHeight, row.fAngle, row.fDetectConfidence, row.nAlgoCost);
    }
}

void CCodeReader::LogPolledCode(const FrameInfo& frame, uint32_t nIndex) const
{
    const ZQ_LYNSOR_CODE_INFO& code = frame.pstCodeList->stCode[nIndex];
    ZQ_LOG_AS(kLogInfo, "GetOneFrameTimeout", m_strDevID,
              "App recv: camera[%s] framenum[%d] index[%d] Tv[%u:%u] Utv[%u:%u] len[%d] ppm[%d] algoCost[%d] "
              "sharpness[%d] idRsocre[%d] %s code[%.*s]",
              m_strSerialNumber.c_str(), frame.nFrameNum, nIndex, code.nTriggerTimeTvHigh, code.nTriggerTimeTvLow,
              code.nTriggerTimeUtvHigh, code.nTriggerTimeUtvLow, code.nLen, code.nPPM, code.nAlgoCost, code.nSharpness,
              code.nScore, DescribeQuality(code).data(), static_cast<int>(code.nLen), code.chCode);
}
