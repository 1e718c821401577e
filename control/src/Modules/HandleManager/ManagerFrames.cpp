// The two roads on which frames reach the application: polls and callbacks.
#include "Modules/HandleManager/Manager.h"

#include "common/Log.h"

uint32_t Manager::PreparePollBuffers()
{
    // A poll trades its buffer for that of a queue's node, where a smaller one would be replaced frame after frame.
    const uint32_t nImageSize = std::max(m_nFrameBufferSize, kQueuedImageSize);

    for (PollBuffer& buffer : std::span(m_pollBuffers).first(m_pBusiness->GetChannelCount()))
    {
        const std::lock_guard lock(buffer.mutex);
        if (!buffer.image.Reserve(nImageSize))
        {
            ZQ_LOG_AS(kLogError, "StartGrabbing", m_strDevID, "Malloc Frame Buffer Error");
            return ZQ_LYNSOR_E_RESOURCE;
        }
        if (!buffer.results.Allocate())
        {
            ZQ_LOG_AS(kLogError, "StartGrabbing", m_strDevID, "Malloc OutputInfo Buffer Error");
            return ZQ_LYNSOR_E_RESOURCE;
        }
    }
    return ZQ_LYNSOR_OK;
}

uint32_t Manager::GetOneFrameTimeoutForCodeReader(unsigned char** ppImage, FrameInfo* pstFrame, uint32_t nTimeoutMs)
{
    const auto entered = EnterUngated(State::Grabbing, __func__);
    return entered ? Poll(__func__, std::nullopt, *ppImage, *pstFrame, nTimeoutMs) : ZQ_LYNSOR_E_CALLORDER;
}

uint32_t Manager::MSC_GetOneFrameTimeoutForCodeReader(unsigned char** ppImage, FrameInfo* pstFrame, uint32_t nChannel,
                                                      uint32_t nTimeoutMs)
{
    const auto entered = EnterUngated(State::Grabbing, __func__);
    if (!entered)
        return ZQ_LYNSOR_E_CALLORDER;
    if (nChannel >= m_pBusiness->GetChannelCount())
    {
        ZQ_LOG_ERROR(m_strDevID, "MSC_GetOneFrameTimeoutForCodeReader Param Error");
        return ZQ_LYNSOR_E_PARAMETER;
    }
    return Poll(__func__, nChannel, *ppImage, *pstFrame, nTimeoutMs);
}

uint32_t Manager::Poll(const char* pFunction, std::optional<uint32_t> channel, unsigned char*& pImage, FrameInfo& frame,
                       uint32_t nTimeoutMs)
{
    // The buffer is chosen and locked only once there is a frame: a poll that waits holds up no other, and one that
    // times out costs no earlier frame its buffer.
    PollBuffer* pBuffer = nullptr;
    std::unique_lock<std::mutex> bufferLock;
    const auto take = [&](CAlignedBuffer& image, const FrameInfo& queued) {
        pBuffer = &m_pollBuffers[channel ? *channel : m_nNextPollBuffer++ % m_pBusiness->GetChannelCount()];
        bufferLock = std::unique_lock(pBuffer->mutex);
        pBuffer->image.Swap(image);
        pImage = pBuffer->image.Data();
        frame = queued;
        pBuffer->results.Adopt(frame);
    };

    uint32_t nRet = channel ? m_pBusiness->GetOneFrameTimeoutByChannel(std::ref(take), *channel, nTimeoutMs)
                            : m_pBusiness->GetOneFrameTimeout(std::ref(take), nTimeoutMs);
    if (nRet != ZQ_LYNSOR_OK)
    {
        ZQ_LOG_AS(kLogError, pFunction, m_strDevID, "%s Error, Ret[0x%x]",
                  channel ? "GetOneFrameTimeoutByChannel" : "GetOneFrameTimeout", nRet);
        return nRet;
    }

    nRet = RunWaybillStep(pImage, frame, pBuffer->waybillImages);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_AS(kLogError, pFunction, m_strDevID, "Waybill Process Error, Ret[0x%x]", nRet);
    return nRet;
}

uint32_t Manager::RegisterImageCallBackForCodeReader(ZQ_LYNSOR_ImageCallBack pfnCallBack, void* pUser)
{
    if (const uint32_t nRet = Require(State::OpenIdle, __func__))
        return nRet;
    if (!pfnCallBack)
        return ZQ_LYNSOR_E_PARAMETER;

    return m_pBusiness->RegisterImageCallBack(pfnCallBack, pUser);
}

uint32_t Manager::MSC_RegisterImageCallBackForCodeReader(uint32_t nChannel, ZQ_LYNSOR_ImageCallBack pfnCallBack,
                                                         void* pUser)
{
    if (const uint32_t nRet = Require(State::OpenIdle, __func__))
        return nRet;
    if (!pfnCallBack || nChannel >= ZQ_LYNSOR_MAX_CHANNELS)
        return ZQ_LYNSOR_E_PARAMETER;

    return m_pBusiness->RegisterImageCallBackByChannel(nChannel, pfnCallBack, pUser);
}

void Manager::ImageCallBackForCodeReader(unsigned char* pImage, FrameInfo* pstFrame, void* pUser)
{
    static_cast<Manager*>(pUser)->DealImageCallBackForCodeReader(pImage, *pstFrame);
}

void Manager::DealImageCallBackForCodeReader(unsigned char* pImage, FrameInfo& frame)
{
    // The thread's rather than the channel's, since two threads can meet frames that name the same channel.
    thread_local WaybillOutImages waybillImages;

    if (RunWaybillStep(pImage, frame, waybillImages) != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_strDevID, "CodeReaderWaybill Process Error");
}
