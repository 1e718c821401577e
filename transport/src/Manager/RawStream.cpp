// Start, stop and the frame buffers.

#include "Manager/RawStream.h"

#include "CallbackKinds.h"
#include "common/Log.h"

#include <new>

namespace {

constexpr uint32_t kGrowthSlack = 2048;

}  // namespace

uint32_t CRawStream::Prepare(const Format& format, uint32_t nImageNodeNum)
{
    const std::lock_guard lock(m_hBufListMutex);
    const size_t nCount = size_t{nImageNodeNum} + 2;  // One to write into while the queue is full, and the spare.
    const bool bFit = m_gvspBufNodes.size() == nCount && m_nGvspBufNodeSize == format.nImageSize &&
                      m_format.nChunkCount == format.nChunkCount;
    m_format = format;
    m_nWantedSize = 0;
    if (const uint32_t nRet = bFit ? 0 : InitBufList(nCount))
    {
        m_gvspBufNodes.clear();
        return nRet;
    }
    return m_receiver.SetBufferNode({std::span(m_gvspBufNodes).first(nCount - 1), &m_gvspBufNodes.back()});
}

uint32_t CRawStream::InitBufList(size_t nCount)
{
    m_gvspBufNodes.clear();
    try
    {
        m_gvspBufNodes.resize(nCount);
        for (GVSP_FRAME_STORAGE& storage : m_gvspBufNodes)
        {
            storage.chunkList.resize(m_format.nChunkCount);
            if (!storage.buffer.Allocate(m_format.nImageSize, CAlignedBuffer::Fill::Zero))
                return ZQ_LYNSOR_E_RESOURCE;
            storage.buffer.MakeResident();  // Left to the receive thread, this would overflow the socket.
        }
    }
    catch (const std::bad_alloc&)
    {
        ZQ_LOG_ERROR(m_deviceTag, "malloc failed, nChunkCount[%d]", m_format.nChunkCount);
        return ZQ_LYNSOR_E_RESOURCE;
    }
    m_nGvspBufNodeSize = m_format.nImageSize;
    return 0;
}

uint32_t CRawStream::Start()
{
    m_receiver.ResetImageEvent();  // Not at the stop, whose signal must still reach every waiting frame call.
    m_receiver.ResetInterEvent();
    m_receiver.SetInterEventSwitch({.bBufferTooSmall = true});
    if (const uint32_t nRet = m_receiver.Start())
        return nRet;
    m_bStreamStarted = true;
    return m_hInterEventThread.Start([this] { StreamInterEventThread(); }, CThread::Priority::RealTime)
               ? 0
               : ZQ_LYNSOR_E_RESOURCE;
}

void CRawStream::Abort()
{
    m_bStreamStarted = false;
    m_receiver.StopRecv();
    m_receiver.SetImageEvent();
    m_receiver.SetInterEvent();
}

void CRawStream::Stop()
{
    Abort();
    m_hInterEventThread.Join();
    m_receiver.Stop();
}

void CRawStream::SetBufferTooSmallCallBack(ZQ_GIGE_StreamInterEventCallBack pfnCallBack, void* pUser)
{
    m_cbBufferTooSmall = pfnCallBack;
    m_pBufferTooSmallUser = pUser;
}

void CRawStream::StreamInterEventThread()
{
    ZQ_LOG_INFO(m_deviceTag, "GigE StreamInterEventThread Start, ThreadId[%d]", static_cast<int>(pthread_self()));
    InterEventProc();
    ZQ_LOG_INFO(m_deviceTag, "GigE StreamInterEventThread End, ThreadId[%d]", static_cast<int>(pthread_self()));
}

void CRawStream::InterEventProc()
{
    while (m_bStreamStarted)
    {
        GVSP_INTER_EVENT event;
        if (m_receiver.PopInterEvent(event) != 0)
        {
            m_receiver.WaitInterEvent(kWaitForever);
        }
        else if (event.nType == GVSP_INTER_EVENT::kBufferTooSmall)
        {
            OnBufferTooSmall(event);
            m_receiver.ClearBufferTooSmallFlag();
        }
    }
}

void CRawStream::OnBufferTooSmall(const GVSP_INTER_EVENT& event)
{
    const uint32_t nSize = event.nNeededSize + kGrowthSlack;
    if (const std::lock_guard lock(m_hBufListMutex); nSize <= m_nGvspBufNodeSize)
        return;
    if (m_cbBufferTooSmall)
    {
        ZQ_GIGE_STREAM_INTER_EVENT_INFO info{event.nType, {}, event.nBufferSize, event.nNeededSize};
        const CHandleGate::InCallback inCallback(m_gate, kStreamCallback);
        m_cbBufferTooSmall(&info, m_pBufferTooSmallUser, event.nNeededSize, 0);
    }

    const std::lock_guard lock(m_hBufListMutex);
    m_nWantedSize = std::max(m_nWantedSize, nSize);
    GrowBuffers();
}

/// Buffers that are lent cannot grow; this runs again when one comes back.
void CRawStream::GrowBuffers()
{
    bool bAllGrown = true;
    for (GVSP_FRAME_STORAGE& storage : m_gvspBufNodes)
    {
        if (storage.buffer.Size() >= m_nWantedSize)
            continue;
        CAlignedBuffer larger;
        if (!larger.Allocate(m_nWantedSize))
        {
            ZQ_LOG_ERROR(m_deviceTag, "[BufferToSmall]Malloc Buffer Error, Size[%d]", m_nWantedSize);
            m_nWantedSize = 0;  // The next report tries again.
            return;
        }
        bAllGrown &= m_receiver.RemapNodeBuffer(storage, larger) == 0;
    }
    if (bAllGrown)
        m_nGvspBufNodeSize = std::exchange(m_nWantedSize, 0);
}
