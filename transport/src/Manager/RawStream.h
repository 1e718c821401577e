#pragma once

#include "GvspModule/GigEVisionGVSP.h"
#include "common/HandleGate.h"

#include <string>

/// What the buffer-too-small callback is told.
struct ZQ_GIGE_STREAM_INTER_EVENT_INFO
{
    uint32_t nType;  ///< GVSP_INTER_EVENT::kBufferTooSmall.
    uint32_t nReserved0[20];
    uint32_t nBufferSize;
    uint32_t nNeededSize;
    uint32_t nReserved1[70];
};
static_assert(sizeof(ZQ_GIGE_STREAM_INTER_EVENT_INFO) == 372);

using ZQ_GIGE_StreamInterEventCallBack = void (*)(ZQ_GIGE_STREAM_INTER_EVENT_INFO* pstInfo, void* pUser,
                                                  uint32_t nNeededSize, uint32_t nReserved);

struct ZQ_GIGE_INTER_EVENT_REGISTRATION
{
    uint32_t nType;
    ZQ_GIGE_StreamInterEventCallBack pfnCallBack;
    void* pUser;
    uint32_t nReserved[12];
};
static_assert(sizeof(ZQ_GIGE_INTER_EVENT_REGISTRATION) == 72);

/// Not exported. Takes the records of type GVSP_INTER_EVENT::kBufferTooSmall, while the acquisition is stopped.
uint32_t ZQ_GIGE_RegisterInterEventCallBack(void* handle, const ZQ_GIGE_INTER_EVENT_REGISTRATION* pRecords,
                                            uint32_t nCount);

/// The manager's side of raw streaming: owns the receiver's frame buffers, grows them when a frame needs it, and
/// turns the receiver's frames into the caller's records.
///
/// The frame calls may come from several threads at once, beside any other call. The owner serialises the rest.
/// m_hBufListMutex comes before the receiver's mutex.
class CRawStream
{
public:
    /// What the device is about to send.
    struct Format
    {
        uint32_t nWidth = 0;
        uint32_t nHeight = 0;
        uint32_t nPixelFormat = 0;
        uint32_t nCompressMode = 0;
        uint32_t nChunkCount = 0;
        uint32_t nImageSize = 0;  ///< Of a frame buffer.
    };

    CRawStream(CGigEVisionGVSP& receiver, const CHandleGate& gate, const std::string& deviceTag)
        : m_receiver(receiver), m_gate(gate), m_deviceTag(deviceTag)
    {}
    ~CRawStream() { Stop(); }

    /// Builds buffers for so many queued frames, unless those of the last start fit, and hands them to the receiver.
    uint32_t Prepare(const Format& format, uint32_t nImageNodeNum);
    uint32_t Start();
    /// Ends the stream and the waits for it, from any thread. Stop must still follow.
    void Abort();
    /// The buffers stay, so that a frame which is still lent can be read until the next Prepare.
    void Stop();

    void SetFastQuit(bool bFastQuit);
    void SetThrowAbnormalImage(bool bThrow);
    void SetBufferTooSmallCallBack(ZQ_GIGE_StreamInterEventCallBack pfnCallBack, void* pUser);

    uint32_t GetOneFrameTimeout(std::span<uint8_t> buffer, ZQ_GIGE_FRAME_OUT_INFO& out, uint32_t nTimeoutMs);
    uint32_t GetImageBuffer(uint8_t*& pBuffer, ZQ_GIGE_FRAME_OUT_INFO& out, uint32_t nTimeoutMs);
    uint32_t FreeImageBuffer(const uint8_t* pBuffer);
    /// Drops the frames that are ready.
    void ClearImageBuffer();

    void ResetCounters();
    ZQ_GIGE_NET_TRANS_INFO GetNetTransInfo() const;
    void LogSummary() const;

private:
    uint32_t InitBufList(size_t nCount);
    void StreamInterEventThread();
    void InterEventProc();
    void OnBufferTooSmall(const GVSP_INTER_EVENT& event);
    void GrowBuffers();

    template <typename Take>
    uint32_t AwaitFrame(uint32_t nTimeoutMs, Take take);
    uint32_t CopyFrame(std::span<uint8_t> buffer, ZQ_GIGE_FRAME_OUT_INFO& out);
    uint32_t LendFrame(uint8_t*& pBuffer, ZQ_GIGE_FRAME_OUT_INFO& out);
    void FillFrameOutInfo(const GVSP_FRAME_INFO& info, ZQ_GIGE_FRAME_OUT_INFO& out) const;
    bool SkipsFrames(uint64_t nFrameNum) const { return m_nLastFrameNum != 0 && nFrameNum - m_nLastFrameNum > 1; }
    uint32_t CountHandOut(const ZQ_GIGE_FRAME_OUT_INFO& out);

    CGigEVisionGVSP& m_receiver;
    const CHandleGate& m_gate;
    const std::string& m_deviceTag;
    ZQ_GIGE_StreamInterEventCallBack m_cbBufferTooSmall = nullptr;
    void* m_pBufferTooSmallUser = nullptr;

    mutable CMutex m_hBufListMutex;  ///< Guards everything from here to the atomics.
    Format m_format;
    std::vector<GVSP_FRAME_STORAGE> m_gvspBufNodes;  ///< The main nodes' storage, then the spare node's.
    uint32_t m_nGvspBufNodeSize = 0;                 ///< The size that every buffer has reached.
    uint32_t m_nWantedSize = 0;                      ///< The size that they are growing to, or 0.
    bool m_bThrowAbnormalImage = false;
    uint32_t m_nGetCountSucceed = 0;
    uint32_t m_nThrowAbnormalCount = 0;
    uint64_t m_nLastFrameNum = 0;

    std::atomic<uint32_t> m_nGetCount = 0;
    std::atomic<bool> m_bFastQuit = false;
    std::atomic<bool> m_bStreamStarted = false;
    CThread m_hInterEventThread;
};
