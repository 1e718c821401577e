// From the receiver's frames to the caller's records.

#include "Manager/RawStream.h"

#include "common/Log.h"

namespace {

/// In this compress mode a frame has the configured pixel format, marked with the bit.
constexpr uint32_t kCompressModeMarked = 2;
constexpr uint32_t kCompressedFormatBit = 0x80000000;

/// Callers poll in a loop on real-time threads, which a stream that has ended must not set spinning.
constexpr uint32_t kClosedStreamPauseMs = 10;

uint32_t FirstNonZero(uint32_t nFirst, uint32_t nSecond, uint32_t nThird)
{
    return nFirst ? nFirst : nSecond ? nSecond : nThird;
}

}  // namespace

void CRawStream::SetFastQuit(bool bFastQuit)
{
    m_bFastQuit = bFastQuit;
    m_receiver.SetImageEvent();
}

void CRawStream::SetThrowAbnormalImage(bool bThrow)
{
    const std::lock_guard lock(m_hBufListMutex);
    m_bThrowAbnormalImage = bThrow;
    m_receiver.SetThrowAbnormalImage(bThrow);
}

template <typename Take>
uint32_t CRawStream::AwaitFrame(uint32_t nTimeoutMs, Take take)
{
    ++m_nGetCount;
    const auto isOpen = [this] { return m_bStreamStarted && !m_bFastQuit; };
    if (!isOpen())
    {
        SleepMs(std::min(nTimeoutMs, kClosedStreamPauseMs));
        return ZQ_LYNSOR_E_NODATA;
    }

    // The image event wakes one waiter, who passes on what also concerns the others.
    const Deadline deadline = Deadline::AfterMs(nTimeoutMs == ZQ_GIGE_INFINITE ? kWaitForever : int64_t{nTimeoutMs});
    while (isOpen())
    {
        if (const std::lock_guard lock(m_hBufListMutex); m_receiver.HasReadableNode())
        {
            const uint32_t nRet = take();
            if (m_receiver.HasReadableNode())
                m_receiver.SetImageEvent();
            if (nRet != ZQ_LYNSOR_E_NODATA)
                return nRet;
        }
        if (!m_receiver.WaitImageEvent(deadline))
            return ZQ_LYNSOR_E_NODATA;
    }
    m_receiver.SetImageEvent();
    return ZQ_LYNSOR_E_NODATA;
}

uint32_t CRawStream::GetOneFrameTimeout(std::span<uint8_t> buffer, ZQ_GIGE_FRAME_OUT_INFO& out, uint32_t nTimeoutMs)
{
    return AwaitFrame(nTimeoutMs, [&] { return CopyFrame(buffer, out); });
}

uint32_t CRawStream::GetImageBuffer(uint8_t*& pBuffer, ZQ_GIGE_FRAME_OUT_INFO& out, uint32_t nTimeoutMs)
{
    return AwaitFrame(nTimeoutMs, [&] { return LendFrame(pBuffer, out); });
}

uint32_t CRawStream::FreeImageBuffer(const uint8_t* pBuffer)
{
    const std::lock_guard lock(m_hBufListMutex);
    const auto pause = m_receiver.PauseAssembly();  // A buffer that missed a growth must not be written first.
    const uint32_t nRet = m_receiver.FreeImageBuffer(pBuffer);
    if (nRet == 0 && m_nWantedSize != 0)
        GrowBuffers();
    return nRet;
}

void CRawStream::ClearImageBuffer()
{
    m_receiver.ClearImageBuffer();
    // The end of the stream stays signalled for every waiter, whatever the reset took away.
    if (!m_bStreamStarted || m_bFastQuit)
        m_receiver.SetImageEvent();
}

uint32_t CRawStream::CopyFrame(std::span<uint8_t> buffer, ZQ_GIGE_FRAME_OUT_INFO& out)
{
    GVSP_FRAME_INFO info{};
    uint32_t nLength = 0;
    uint32_t nRet = m_receiver.GetOneFrame(buffer, nLength, info);
    if (nRet == ZQ_LYNSOR_E_NODATA)
        return nRet;
    FillFrameOutInfo(info, out);
    out.nFrameLen = nLength;
    if (nRet != 0)
        return nRet;

    if (SkipsFrames(out.nFrameNum))
        ZQ_LOG_AS(kLogWarning, "GetOneFrameTimeout", m_deviceTag,
                  "[GetOneFrameTimeout]The frame number is not continuous, PreFrameNum[%ld], CurFrameNum[%ld]",
                  m_nLastFrameNum, out.nFrameNum);
    if ((nRet = CountHandOut(out)))
        ZQ_LOG_AS(kLogError, "GetOneFrameTimeout", m_deviceTag, "[Socket]Throw frame, BlockID[%ld] LostPackets[%u]",
                  out.nFrameNum, out.nLostPacketCount);
    return nRet;
}

uint32_t CRawStream::LendFrame(uint8_t*& pBuffer, ZQ_GIGE_FRAME_OUT_INFO& out)
{
    GVSP_FRAME_STORAGE* pFrame = nullptr;
    uint32_t nRet = m_receiver.GetImageBuffer(pFrame);
    if (nRet != 0)
    {
        if (nRet != ZQ_LYNSOR_E_NODATA)
            ZQ_LOG_AS(kLogError, "GetImageBuffer", m_deviceTag, "[Socket]Get Image Buffer Failed! Ret[%x]", nRet);
        return nRet;
    }

    // The parser refuses chunks that it does not know, the result's among them. They are listed all the same.
    GVSP_FRAME_INFO& info = pFrame->stFrameInfo;
    const bool bHasChunks = gvsp::IsChunkPayload(info.nPayloadType);
    uint32_t nChunkCount = 0;
    if (bHasChunks)
        ParseChunkData(pFrame->buffer.Bytes().first(info.nDataLen), info, pFrame->chunkList, nChunkCount);
    FillFrameOutInfo(info, out);
    out.pChunkList = bHasChunks ? pFrame->chunkList.data() : nullptr;
    out.nUnparsedChunkNum = nChunkCount;
    pBuffer = pFrame->buffer.Data();

    if (SkipsFrames(out.nFrameNum))
        ZQ_LOG_AS(kLogWarning, "GetImageBuffer", m_deviceTag,
                  "[GetImageBufferTimeout]The frame number is not continuous, PreFrameNum[%lld], CurFrameNum[%lld]",
                  static_cast<long long>(m_nLastFrameNum), static_cast<long long>(out.nFrameNum));
    if ((nRet = CountHandOut(out)))
    {
        ZQ_LOG_AS(kLogError, "GetImageBuffer", m_deviceTag,
                  "[Socket]User Config Throw frame, BlockID[%lld] LostPackets[%d]",
                  static_cast<long long>(out.nFrameNum), out.nLostPacketCount);
        FreeImageBuffer(std::exchange(pBuffer, nullptr));
    }
    return nRet;
}

/// Fails for a frame that is to be thrown away.
uint32_t CRawStream::CountHandOut(const ZQ_GIGE_FRAME_OUT_INFO& out)
{
    m_nLastFrameNum = out.nFrameNum;
    const bool bThrow = m_bThrowAbnormalImage && out.nLostPacketCount != 0;
    ++(bThrow ? m_nThrowAbnormalCount : m_nGetCountSucceed);
    return bThrow ? ZQ_LYNSOR_E_CODEC : 0;
}

void CRawStream::FillFrameOutInfo(const GVSP_FRAME_INFO& info, ZQ_GIGE_FRAME_OUT_INFO& out) const
{
    out.nWidth = FirstNonZero(info.nWidth, info.nRoiWidth, m_format.nWidth);
    out.nHeight = FirstNonZero(info.nHeight, info.nRoiHeight, m_format.nHeight);
    if (m_format.nCompressMode == kCompressModeMarked)
        out.nPixelFormat = m_format.nPixelFormat | kCompressedFormatBit;
    else
        out.nPixelFormat = info.nPixelFormat != 0 ? info.nPixelFormat : m_format.nPixelFormat;

    out.nFrameNum = info.nBlockId;
    out.nDevTimeStampHigh = info.nDevTimeStampHigh;
    out.nDevTimeStampLow = info.nDevTimeStampLow;
    out.nHostTimeStamp = info.nHostTimeStamp;
    out.nReserved40 = 0;
    out.nReserved44 = 0;
    out.nFrameLen = static_cast<uint32_t>(info.nDataLen);
    out.nLostPacketCount = info.nLostPacketCount;
    out.nUnparsedChunkNum = 0;
    out.pChunkList = nullptr;

    out.nTimeStampSec = info.nTimeStampSec;
    out.nTimeStampCycle = info.nTimeStampCycle;
    out.nTimeStampCycleOffset = info.nTimeStampCycleOffset;
    out.fChunkValue02 = static_cast<float>(static_cast<float>(info.nChunkValue02) / 1000.0);
    out.fChunkValue03 = static_cast<float>(info.nChunkValue03);
    out.nChunkValue04 = info.nChunkValue04;
    out.nChunkValue08A = info.nChunkValue08A;
    out.nChunkValue08B = info.nChunkValue08B;
    out.nChunkValue08C = info.nChunkValue08C;
    out.nChunkValue05 = info.nChunkValue05;
    out.nChunkValue06 = info.nChunkValue06;
    out.nChunkValue07A = info.nChunkValue07A;
    out.nChunkValue07B = info.nChunkValue07B;
    out.nRoiOffsetX = info.nRoiOffsetX;
    out.nRoiOffsetY = info.nRoiOffsetY;
    out.nRoiWidth = info.nRoiWidth;
    out.nRoiHeight = info.nRoiHeight;
}

void CRawStream::ResetCounters()
{
    const std::lock_guard lock(m_hBufListMutex);
    m_nGetCount = 0;
    m_nGetCountSucceed = 0;
    m_nThrowAbnormalCount = 0;
    m_nLastFrameNum = 0;
}

ZQ_GIGE_NET_TRANS_INFO CRawStream::GetNetTransInfo() const
{
    const std::lock_guard lock(m_hBufListMutex);
    ZQ_GIGE_NET_TRANS_INFO info = m_receiver.GetStatisticsInfo();
    info.nNetLostFrame += m_nThrowAbnormalCount;
    info.nAbnormalFrameCount += m_nThrowAbnormalCount;
    return info;
}

void CRawStream::LogSummary() const
{
    const std::lock_guard lock(m_hBufListMutex);
    const ZQ_GIGE_NET_TRANS_INFO info = m_receiver.GetStatisticsInfo();
    ZQ_LOG_AS(kLogInfo, "GiGEVision_StopAcquisition", m_deviceTag,
              "GetCount[%u], GetCountSucceed[%u], NetReceive[%lu], ThrowAbnormalImage[%lu], NetLostFrame[%lu], "
              "ThrowInBufList[%lu], LostPackets[%lu]",
              m_nGetCount.load(), m_nGetCountSucceed, info.nNetReceive,
              m_nThrowAbnormalCount + info.nAbnormalFrameCount, info.nNetLostFrame, info.nThrowInBufList,
              info.nLostPackets);
}
