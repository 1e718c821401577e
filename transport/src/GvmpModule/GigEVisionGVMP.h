#pragma once

#include "GvmpModule/GvmpReader.h"
#include "NetModule/ZqTcpServerModule.h"
#include "common/CatchUp.h"
#include "common/FrameQueue.h"

#include <memory>
#include <string>

/**
 * One result channel: the server to which the device connects, and the queue of the frames that it pushes.
 *
 * A receive thread reads each message into a buffer of its own and swaps that with a node's once the message is whole.
 * So a frame is never copied, no node is in use outside the pool mutex, and a connection that dies in mid-message
 * holds none.
 */
class CGigEVisionGVMP
{
public:
    using TriggerCallBack = std::function<void(GVMP_TRIGGER_INFO&)>;

    ~CGigEVisionGVMP() { DeInit(); }

    uint32_t Init(std::string_view deviceTag);
    /// Waits for a trigger callback that is running.
    void DeInit();

    /// Runs on a receive thread. Set it before the server.
    void SetTriggerCallBack(TriggerCallBack callback) { m_triggerCallBack = std::move(callback); }
    /// Connections from any other address are closed.
    void SetDeviceIp(uint32_t nDeviceIp) { m_nDeviceIp = nDeviceIp; }
    /// Keeps a server that exists.
    uint32_t SetServerIp(uint32_t nHostIp, uint16_t nPort);
    /// 0 while not listening.
    uint32_t GetServerIp() const { return m_pServer ? m_pServer->GetServerIp() : 0; }
    uint16_t GetServerPort() const { return m_pServer ? m_pServer->GetServerPort() : 0; }

    /// Messages are dropped until this has made the pools. The same count and size again change nothing.
    uint32_t InitBufCtrlList(uint32_t nNodeNum, uint32_t nNodeSize, uint32_t nChunkCount);
    void SetImageParam(uint32_t nWidth, uint32_t nHeight);

    /// Frames are received whether or not the channel is started: a start clears the queue, and a stop ends the waits.
    uint32_t Start();
    void StopRecv();
    void SetFastQuit(bool bFastQuit);

    uint32_t GetImageBuffer(uint8_t** ppBuffer, ZQ_GIGE_FRAME_OUT_INFO* pInfo, uint32_t nTimeoutMs);
    uint32_t GetFrame(uint8_t*& pBuffer, ZQ_GIGE_FRAME_OUT_INFO& info);
    /// Copies the image without waiting. The frame stays lent, for its result.
    uint32_t GetOneFrameTimeout(uint8_t* pBuffer, uint32_t nBufferSize, ZQ_GIGE_FRAME_OUT_INFO* pInfo);
    uint32_t FreeImageBuffer(const uint8_t* pBuffer);
    /// Takes back the lent frames and drops the queued ones.
    void ClearImageBuffer();
    /// Drops the oldest queued frames until no more than nKeep are left, and returns how many it dropped.
    int32_t TrimQueue(int32_t nKeep);

    bool HasFrame();
    bool HasFreeNode();

private:
    struct Slot
    {
        CDescriptor socket;  // The thread closes it and others only shut it down, both under m_socketMutex.
        std::atomic<bool> bRunning{false};
        CAlignedBuffer buffer;
        CThread thread;
    };

    void MsgProcess(CDescriptor socket, const sockaddr_in& peer);
    void StopSlot(Slot& slot);
    void TcpRecvThread(int nSlot);
    void TcpRecvThreadProc(Slot& slot);
    void ProcessTriggerEvent(CGvmpReader& reader, const GVMP_FRAME_INFO& info);
    void ProcessFrame(CGvmpReader& reader, GVMP_FRAME_INFO& info, CAlignedBuffer& buffer);
    void ProcessCommitedNode(const GVMP_FRAME_INFO& info, CAlignedBuffer& buffer);
    BUF_LIST_NODE* GetSpareNode();
    void UpdateImageEvent();
    bool WaitFrame(const Deadline& deadline) { return m_hImageEvent.Wait(deadline); }

    std::string m_deviceTag;
    std::atomic<uint32_t> m_nDeviceIp{0};
    GvmpImageSize m_imageSize;
    TriggerCallBack m_triggerCallBack;

    CMutex m_poolMutex;  // Guards the members down to the event.
    CFrameQueue m_frames;
    uint32_t m_nBufNodeNum = 0;
    uint32_t m_nBufNodeSize = 0;
    bool m_bStarted = false;
    bool m_bFastQuit = false;
    CEvent m_hImageEvent;
    CCatchUp m_catchUp;

    std::atomic<bool> m_bClosing{false};
    CMutex m_socketMutex;
    std::array<Slot, 2> m_slots;
    int m_nNextSlot = 0;
    std::unique_ptr<CZqTcpServerModule> m_pServer;
};
