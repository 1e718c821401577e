#pragma once

#include "GvspModule/GvspBufferNode.h"
#include "GvspModule/RecentBlocks.h"
#include "NetModule/DatagramBatch.h"
#include "common/CatchUp.h"
#include "common/Event.h"
#include "common/Mutex.h"
#include "common/Thread.h"

#include <atomic>
#include <mutex>

class CNetUdp;

struct GVSP_RESEND_REQUEST
{
    uint64_t nBlockId;
    uint32_t nStartPacketId;
    uint32_t nEndPacketId;  ///< GVSP_LOST_RANGE::kToEndOfBlock asks for the rest of the block.
    uint32_t nChannel;
};

/// Something that the receiver tells the manager, whose own thread deals with it.
struct GVSP_INTER_EVENT
{
    enum Type : uint32_t
    {
        kLeader = 1,
        kBufferTooSmall = 2,
    };

    Type nType;
    uint32_t nPacketFormat;
    uint64_t nBlockId;
    uint32_t nWidth;  ///< From here on, kBufferTooSmall only.
    uint32_t nHeight;
    uint32_t nPixelFormat;
    uint32_t nBufferSize;
    uint32_t nNeededSize;
};

struct GVSP_INTER_EVENT_SWITCH
{
    bool bLeader = false;
    bool bBufferTooSmall = false;
};

/// The stream receiver of one connection: assembles blocks from datagrams, asks for lost packets again and queues
/// the frames.
///
/// A block is written into a free main node. Its trailer, a newer block or silence closes it, and it joins the frame
/// chain, where it waits for missing packets until the commit pass makes it readable. Frames are lent by exchanging
/// storage with a lock node, so their bytes are copied once, from the datagram to their place.
///
/// One mutex guards all of that. The receive thread takes it once for a batch of datagrams, and the lost-packet
/// callback runs under it. Init, Start, Stop and the settings are serialised by the owner, and the settings are made
/// while the receiver is stopped.
class CGigEVisionGVSP
{
public:
    using LostPacketCallback = void (*)(const GVSP_RESEND_REQUEST* pRequest, void* pUser);

    ~CGigEVisionGVSP() { Stop(); }

    uint32_t Init(const char* pDevID);
    uint32_t Start();
    /// Tells the threads to end, without waiting for them.
    void StopRecv();
    /// Ends the threads and forgets all storage, lent frames included: SetBufferNode comes before the next Start.
    void Stop();

    // Settings.
    void SetNetModule(CNetUdp* pNetUdp) { m_pNetUdp = pNetUdp; }
    /// The size of a datagram: the device's packet size less gvsp::kIpUdpHeaderSize.
    void SetPacketSize(uint32_t nPacketSize) { m_nPacketSize = nPacketSize; }
    void SetPayloadSize(uint32_t nPayloadSize) { m_nPayloadSize = nPayloadSize; }
    void SetJpgMaxLen(uint32_t nLength);
    /// In any mode but 0 a frame is as long as what was received, whatever its leader announced.
    void SetCompressMode(uint32_t nMode) { m_nCompressMode = nMode; }
    void SetGvspTimeout(uint32_t nMillisec) { m_nGvspTimeout = nMillisec; }
    void SetResendParam(bool bEnable, uint32_t nMaxResendPacketNum, uint32_t nTimeoutMs);
    void SetResendMaxRetryTimes(uint32_t nTimes) { m_nResendMaxRetryTimes = nTimes; }
    void SetResendTimeInterval(uint32_t nMillisec) { m_nResendTimeInterval = nMillisec; }
    void SetLostPacketCallback(LostPacketCallback pfnCallback, void* pUser);
    void SetInterEventSwitch(GVSP_INTER_EVENT_SWITCH stSwitch) { m_stInterEventSwitch = stSwitch; }
    /// May change at any time.
    void SetThrowAbnormalImage(bool bThrow) { m_bThrowAbnormalImage = bThrow; }
    /// Comes after SetPacketSize, which tells how many gaps a block can have.
    uint32_t SetBufferNode(const GVSP_BUFFER_LIST_DESC& desc);

    // What the two threads do, with the time in monotonic milliseconds. The first two leave the locking to the
    // receive loop: others may call them only while the receiver is stopped.
    uint32_t ParseGvspPacket(std::span<const uint8_t> datagram, double fNow);
    /// Closes a block that fell silent, and lets frames go that have waited long enough.
    void ProcessTimeouts(double fNow);
    void ResendLostPackets(double fNow);

    // Frames, oldest first.
    uint32_t GetImageBuffer(GVSP_FRAME_STORAGE*& pFrame);
    uint32_t FreeImageBuffer(const uint8_t* pBuffer);
    /// A frame that does not fit stays queued, and nLength tells its size.
    uint32_t GetOneFrame(std::span<uint8_t> buffer, uint32_t& nLength, GVSP_FRAME_INFO& info);
    /// Drops the readable frames, and resets the image event.
    void ClearImageBuffer();
    bool HasReadableNode() const { return GetValidImageNum() != 0; }
    uint32_t GetValidImageNum() const;
    uint32_t GetFreeLockNodeNum() const;
    /// Exchanges the storage's buffer for a larger one and keeps what was received. Fails while it is lent.
    uint32_t RemapNodeBuffer(GVSP_FRAME_STORAGE& storage, CAlignedBuffer& buffer);
    /// No packet is placed while the result lives, so several of the calls above act as one.
    [[nodiscard]] std::unique_lock<CMutex> PauseAssembly() { return std::unique_lock(m_hNodeMutex); }

    /// The counters since the last Start.
    ZQ_GIGE_NET_TRANS_INFO GetStatisticsInfo() const;

    /// The image event is set when a frame becomes readable, the inter event when an inter event is queued.
    bool WaitImageEvent(const Deadline& deadline);
    void SetImageEvent() { m_hImageEvent.Set(); }
    void ResetImageEvent() { m_hImageEvent.Reset(); }
    bool WaitInterEvent(int64_t nTimeoutMs) { return m_hInterEvent.Wait(nTimeoutMs); }
    void SetInterEvent() { m_hInterEvent.Set(); }
    void ResetInterEvent() { m_hInterEvent.Reset(); }
    uint32_t PopInterEvent(GVSP_INTER_EVENT& event);
    /// A buffer that is too small is reported once, and the receive thread then waits for this answer. It also allows
    /// the next report.
    void ClearBufferTooSmallFlag();

private:
    static constexpr uint32_t kMinJpgMaxLen = 0x200000;

    // Threads and inter events.
    void GVSPThread();
    void GVSPThreadProc();
    void ProcessDatagrams(int nCount);
    void AwaitRoom(std::unique_lock<CMutex>& lock);
    void AwaitLargerBuffers(std::unique_lock<CMutex>& lock);
    void ResetStatistics();
    void PushInterEvent(const GVSP_INTER_EVENT& event);
    void ReportBufferTooSmall(GVSP_BUFFER_NODE& node, uint32_t nNeededSize);

    // Block assembly.
    uint32_t DispatchPacket(std::span<const uint8_t> body);
    uint32_t STD_ParseLeaderPacket(std::span<const uint8_t> body);
    uint32_t STD_ParsePayloadPacket(std::span<const uint8_t> data);
    uint32_t STD_ParseTrailerPacket(std::span<const uint8_t> body);
    uint32_t RefuseOversizedPayload(GVSP_BUFFER_NODE& node, uint64_t nPos, size_t nLength);
    uint32_t ApplyTrailer(GVSP_BUFFER_NODE& node);
    void RememberDescription(GVSP_BUFFER_NODE& node);
    GVSP_BUFFER_NODE* SelectPacketNode();
    uint64_t BlockIdJump() const;
    bool BeginsNewRun() const;
    uint64_t LateWindow() const;
    bool AnswersRequest() const;
    bool AnswersAnyRequest() const;
    bool AnswersRecentRequest() const;
    void CountDroppedBlock();
    void ProcessAfterBlock(uint64_t nJump);
    bool ProcessSameBlockPacket(GVSP_BUFFER_NODE& node);
    void CloseUnfinishedBlock();

    // Lost packets.
    void GVSPResendThread();
    void GVSPResendThreadProc();
    void AddToLostPacketList(GVSP_BUFFER_NODE& node, uint32_t nStartId, uint32_t nRequestEndId, uint32_t nEndId);
    bool RemoveFromLostPacketList(GVSP_BUFFER_NODE& node, uint32_t nPacketId);
    void RepeatRequests(GVSP_BUFFER_NODE& node, double fNow);
    void RequestResend(GVSP_BUFFER_NODE& node, const GVSP_LOST_RANGE& range);

    // Nodes and the frame chain.
    GVSP_BUFFER_NODE* GetWritingNode(uint64_t nBlockId);
    GVSP_BUFFER_NODE* FindFreeNode();
    GVSP_BUFFER_NODE* FindUnfinishedNode(uint64_t nBlockId) const;
    void OutputOneBlock();
    void ReleaseNode(GVSP_BUFFER_NODE& node);
    void ProcessCommitedNode();
    bool MayWait(const GVSP_BUFFER_NODE& node);
    void CommitNode(GVSP_BUFFER_NODE& node);
    void CountFrame(const GVSP_BUFFER_NODE& node);
    bool IsQueueFull() const { return GetValidImageNum() + 1 >= m_mainNodes.size(); }
    void TrimOutputQueue(size_t nKeep);
    void ForgetNodes();

    char m_chDevID[128] = {};
    bool m_bInit = false;
    CNetUdp* m_pNetUdp = nullptr;
    uint32_t m_nPacketSize = 0;
    uint32_t m_nPayloadSize = 0;  ///< Rises with what the device announces.
    uint32_t m_nMaxJpgLen = kMinJpgMaxLen;
    uint32_t m_nCompressMode = 0;
    uint32_t m_nGvspTimeout = 30;
    bool m_bResendEnable = false;
    uint32_t m_nMaxResendPacketNum = 0;
    uint32_t m_nResendTimeInterval = 10;
    uint32_t m_nResendMaxRetryTimes = 20;
    uint32_t m_nResendTimeout = 50;
    LostPacketCallback m_pfnLostCallback = nullptr;
    void* m_pLostCallbackUser = nullptr;
    GVSP_INTER_EVENT_SWITCH m_stInterEventSwitch;
    std::atomic<bool> m_bThrowAbnormalImage = false;

    mutable CMutex m_hNodeMutex;  ///< Guards everything from here to the events.
    std::vector<GVSP_BUFFER_NODE> m_mainNodes;
    std::vector<GVSP_BUFFER_NODE> m_lockNodes;
    GVSP_BUFFER_NODE* m_pWritingNode = nullptr;
    std::vector<GVSP_BUFFER_NODE*> m_frameChain;  ///< Closed blocks, oldest first;
    size_t m_nReadableNum = 0;                    ///< this many at its front are readable.

    gvsp::Header m_stPacket;      ///< The packet being parsed.
    double m_fNow = 0;            ///< The time of the current pass.
    uint64_t m_nBlockIdHigh = 0;  ///< Of the last extended header; standard headers keep it.
    uint64_t m_nCurBlockId = 0;
    double m_fLastPacketTime = 0;
    bool m_bIdle = false;  ///< The stream has been silent for the receive time-out.

    CRecentBlocks m_askedBlocks;   ///< With the time of the last request.
    CRecentBlocks m_closedBlocks;  ///< With the time of the close.

    /// What a block is taken to be until its own leader comes: the same as the one before.
    struct BlockDescription
    {
        uint32_t nWidth = 0;
        uint32_t nHeight = 0;
        uint32_t nPixelFormat = 0;
        uint32_t nPayloadType = gvsp::kPayloadImage;
        uint32_t nExpectedPacketNum = 0;
        uint32_t nBlockDataSize = 0;
    } m_stLastBlock;

    ZQ_GIGE_NET_TRANS_INFO m_stStatistics{};
    std::vector<GVSP_INTER_EVENT> m_lstInterEvent;
    bool m_bBufferTooSmallReported = false;

    CEvent m_hImageEvent;
    CEvent m_hInterEvent;
    CEvent m_hResendEvent;
    CEvent m_hGrownEvent;
    CCatchUp m_catchUp;
    CDatagramBatch m_recvBatch;
    std::atomic<bool> m_bRunning = false;
    CThread m_hRecvThread;
    CThread m_hResendThread;
};
