// The caller's side of a result channel: its life cycle and the hand-out of frames.
#include "GvmpModule/GigEVisionGVMP.h"

#include "common/Log.h"

#include <cstring>

namespace {

/// Room for the result beside the image.
constexpr uint64_t kResultRoom = 0x400000;

/// A lost device stops its channels while their callers still poll; these must not spin.
constexpr uint32_t kStoppedPollMs = 10;

uint32_t LowBits(const void* pAddress)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pAddress));
}

ZQ_GIGE_FRAME_OUT_INFO Describe(GVMP_FRAME_INFO& frame)
{
    return {.nWidth = frame.nWidth,
            .nHeight = frame.nHeight,
            .nPixelFormat = frame.nPixelFormat,
            .nFrameNum = frame.nFrameNum,
            .nDevTimeStampHigh = frame.nDevTimeStampHigh,
            .nDevTimeStampLow = frame.nDevTimeStampLow,
            .nHostTimeStamp = frame.nHostTimeStamp,
            .nFrameLen = frame.nFrameLen,
            .nEventID = frame.nEventID,
            .nPackageIndex = frame.nPackageIndex,
            .nChannelID = frame.nChannelID,
            .nImageCost = frame.nImageCost,
            .nWholeFlag = frame.nWholeFlag,
            .nFlaseTrigger = frame.nFlaseTrigger,
            .nNoReadNum = frame.nNoReadNum,
            .nUnparsedChunkNum = 1,
            .pChunkList = &frame.stChunk};
}

}  // namespace

uint32_t CGigEVisionGVMP::Init(std::string_view deviceTag)
{
    m_deviceTag = deviceTag;
    if (m_hImageEvent)
        return 0;
    ZQ_LOG_ERROR(m_deviceTag, "[Init] Create ImageEvent Failed!");
    return ZQ_LYNSOR_E_RESOURCE;
}

void CGigEVisionGVMP::DeInit()
{
    m_bClosing = true;
    StopRecv();
    m_pServer.reset();  // First, so that no new connection takes a slot.
    for (Slot& slot : m_slots)
    {
        StopSlot(slot);
        slot.buffer.Release();
    }

    std::lock_guard lock(m_poolMutex);
    m_frames.Clear();
    m_nBufNodeNum = 0;
}

uint32_t CGigEVisionGVMP::InitBufCtrlList(uint32_t nNodeNum, uint32_t nNodeSize, uint32_t nChunkCount)
{
    std::lock_guard lock(m_poolMutex);
    if (nNodeNum == m_nBufNodeNum && nNodeSize == m_nBufNodeSize)
        return 0;

    if (nNodeSize + kResultRoom > UINT32_MAX)
        return ZQ_LYNSOR_E_RESOURCE;

    m_nBufNodeNum = 0;
    const auto nMainSize = static_cast<uint32_t>(std::min<uint64_t>(nNodeSize + kResultRoom, kGvmpMaxPayload));
    if (!m_frames.Create(nNodeNum, nMainSize, sizeof(GVMP_FRAME_INFO)))
        return ZQ_LYNSOR_E_RESOURCE;

    m_nBufNodeNum = nNodeNum;
    m_nBufNodeSize = nNodeSize;
    ZQ_LOG_INFO(m_deviceTag, "m_nBufNodeNum[%d] m_nBufNodeSize[%d] m_nChunkCount[%d]", nNodeNum, nNodeSize,
                nChunkCount);
    return 0;
}

void CGigEVisionGVMP::SetImageParam(uint32_t nWidth, uint32_t nHeight)
{
    m_imageSize.nWidth = nWidth;
    m_imageSize.nHeight = nHeight;
}

uint32_t CGigEVisionGVMP::Start()
{
    std::lock_guard lock(m_poolMutex);
    if (m_bStarted)
        return ZQ_LYNSOR_E_CALLORDER;
    m_bStarted = true;
    ClearImageBuffer();
    return 0;
}

void CGigEVisionGVMP::StopRecv()
{
    std::lock_guard lock(m_poolMutex);
    m_bStarted = false;
    UpdateImageEvent();
}

void CGigEVisionGVMP::SetFastQuit(bool bFastQuit)
{
    std::lock_guard lock(m_poolMutex);
    m_bFastQuit = bFastQuit;
    UpdateImageEvent();
}

/// Leaves a signal pending for as long as a waiter has reason to return. Each waiter that takes the signal calls this
/// again, so all of them get it.
void CGigEVisionGVMP::UpdateImageEvent()
{
    if (m_bFastQuit || !m_bStarted || HasFrame())
        m_hImageEvent.Set();
    else
        m_hImageEvent.Reset();
}

uint32_t CGigEVisionGVMP::GetImageBuffer(uint8_t** ppBuffer, ZQ_GIGE_FRAME_OUT_INFO* pInfo, uint32_t nTimeoutMs)
{
    if (!ppBuffer || !pInfo)
    {
        ZQ_LOG_ERROR(m_deviceTag, "pFrameData or pFrameInfo is NULL");
        return ZQ_LYNSOR_E_PARAMETER;
    }

    const auto deadline = Deadline::AfterMs(nTimeoutMs == ZQ_GIGE_INFINITE ? kWaitForever : int64_t{nTimeoutMs});
    for (bool bWoken = false;; bWoken = true)
    {
        std::unique_lock lock(m_poolMutex);
        if (m_bFastQuit)
        {
            UpdateImageEvent();
            ZQ_LOG_WARNING(m_deviceTag, "Stop fetching streams and return NODATA!");
            return ZQ_LYNSOR_E_NODATA;
        }
        if (HasFrame())
        {
            const uint32_t nRet = GetFrame(*ppBuffer, *pInfo);
            UpdateImageEvent();
            return nRet;
        }

        const bool bStarted = m_bStarted;
        UpdateImageEvent();
        lock.unlock();
        if (bWoken)
            ZQ_LOG_WARNING(m_deviceTag, "WaitFrame Is Set, But Data Is Already Delete!");
        if (!bStarted && !bWoken)
            SleepMs(std::min(nTimeoutMs, kStoppedPollMs));
        if (!bStarted || !m_catchUp.Idle([&] { return WaitFrame(deadline); }))
            return ZQ_LYNSOR_E_NODATA;
    }
}

uint32_t CGigEVisionGVMP::GetFrame(uint8_t*& pBuffer, ZQ_GIGE_FRAME_OUT_INFO& info)
{
    std::lock_guard lock(m_poolMutex);
    if (!m_frames.CanLend())
    {
        ZQ_LOG_ERROR(m_deviceTag, "User Buffer Queue Is Full");
        return ZQ_LYNSOR_E_NOBUFFER;
    }
    const BUF_LIST_NODE* pNode = m_frames.Lend();
    if (!pNode)
    {
        ZQ_LOG_INFO(m_deviceTag, "RecvBufList Is Empty");
        return ZQ_LYNSOR_E_NODATA;
    }

    m_catchUp.MadeRoom();
    pBuffer = pNode->main.Data();
    info = Describe(*pNode->info.As<GVMP_FRAME_INFO>());
    ZQ_LOG_TRACE(m_deviceTag,
                 "app: GetFrame[%X] nEventID[%d] nPackageIndex[%d]  nWidth[%d] nHeight[%d] nFrameNum[%lu] "
                 "nFrameLen[%d] nPixelFormat[%x] nUnparsedChunkNum[%d]",
                 LowBits(pBuffer), info.nEventID, info.nPackageIndex, info.nWidth, info.nHeight, info.nFrameNum,
                 info.nFrameLen, info.nPixelFormat, info.nUnparsedChunkNum);
    return 0;
}

uint32_t CGigEVisionGVMP::GetOneFrameTimeout(uint8_t* pBuffer, uint32_t nBufferSize, ZQ_GIGE_FRAME_OUT_INFO* pInfo)
{
    if (!pBuffer || !pInfo || nBufferSize == 0)
        return ZQ_LYNSOR_E_PARAMETER;

    std::lock_guard lock(m_poolMutex);  // A clear must not take the frame back under the copy.
    uint8_t* pFrame = nullptr;
    if (const uint32_t nRet = GetFrame(pFrame, *pInfo))
        return nRet;

    pInfo->nFlaseTrigger = 0;
    pInfo->nNoReadNum = 0;
    if (nBufferSize < pInfo->nFrameLen)
        return ZQ_LYNSOR_E_BUFSMALL;
    std::memcpy(pBuffer, pFrame, pInfo->nFrameLen);
    return 0;
}

uint32_t CGigEVisionGVMP::FreeImageBuffer(const uint8_t* pBuffer)
{
    std::lock_guard lock(m_poolMutex);
    if (!m_frames.Return(pBuffer))
    {
        ZQ_LOG_INFO(m_deviceTag, "No such User Node, ReleaseFrame Failed, Mark[%x]", LowBits(pBuffer));
        return ZQ_LYNSOR_E_PARAMETER;
    }
    m_catchUp.MadeRoom();
    ZQ_LOG_TRACE(m_deviceTag, "ReleaseFrame[%X]", LowBits(pBuffer));
    return 0;
}

void CGigEVisionGVMP::ClearImageBuffer()
{
    std::lock_guard lock(m_poolMutex);
    m_frames.ReturnAll();
    TrimQueue(0);
}

int32_t CGigEVisionGVMP::TrimQueue(int32_t nKeep)
{
    std::lock_guard lock(m_poolMutex);
    const int32_t nDropped = m_frames.Trim(nKeep);
    UpdateImageEvent();
    return nDropped;
}

bool CGigEVisionGVMP::HasFrame()
{
    std::lock_guard lock(m_poolMutex);
    return m_frames.QueuedCount() > 0;
}

bool CGigEVisionGVMP::HasFreeNode()
{
    std::lock_guard lock(m_poolMutex);
    return m_frames.HasFreeNode();
}
