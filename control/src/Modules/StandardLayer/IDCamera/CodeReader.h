#pragma once

#include "Modules/StandardLayer/BussinessTypeBase.h"
#include "Modules/StandardLayer/IDCamera/FrameSignal.h"
#include "Modules/StandardLayer/IDCamera/ResultAreas.h"
#include "common/CatchUp.h"
#include "common/DataNodeList.h"
#include "common/Thread.h"

#include <atomic>
#include <vector>

struct ZQ_LYNSOR_FRAME_OUT;

/**
 * The business type of code readers. One thread per channel takes frames from the device, parses their results and
 * hands them to a callback or to a queue that the polls read.
 *
 * A stop or a close does not wait for those threads, so both work from a callback. Whatever takes back the frames
 * that they hold joins them first: an open, a start and the destructor.
 */
class CCodeReader final : public CBussinessTypeBase
{
public:
    using CBussinessTypeBase::CBussinessTypeBase;
    ~CCodeReader() override;

    uint32_t Init(const ZQ_LYNSOR_DEVICE_INFO& info) override;
    uint32_t OpenDevice(ZQ_LYNSOR_OPEN_PARAM stOpenParam) override;
    uint32_t CloseDevice() override;
    uint32_t StartGrabbing() override;
    /// Has stopped, whatever it returns.
    uint32_t StopGrabbing() override;
    uint32_t GetChannelCount() const override { return m_nChannelCount; }

    uint32_t RegisterChannelIdCallBack(ZQ_LYNSOR_ChannelIDCallBack pfnCallBack, void* pUser) override;
    uint32_t RegisterImageCallBack(ZQ_LYNSOR_ImageCallBack pfnCallBack, void* pUser) override;
    uint32_t RegisterImageCallBackByChannel(uint32_t nChannel, ZQ_LYNSOR_ImageCallBack pfnCallBack,
                                            void* pUser) override;

    uint32_t SetFastQuit(bool bFastQuit) override;
    uint32_t GetOneFrameTimeout(const FrameTaker& take, uint32_t nTimeoutMs) override;
    uint32_t GetOneFrameTimeoutByChannel(const FrameTaker& take, uint32_t nChannel, uint32_t nTimeoutMs) override;

    // The reader's job and its log, through device memory.
    uint32_t ImportJobToDevice(const void* pJob, uint32_t nLength);
    uint32_t ExportJobFromDevice(void* pBuffer, uint32_t nBufferSize, uint32_t* pnLength);
    uint32_t ExportDeviceLog(void* pBuffer, uint32_t nBufferSize, uint32_t* pnLength);

private:
    using FrameInfo = ZQ_LYNSOR_CODEREADER_FRAME_INFO;
    using Ports = std::array<uint16_t, ZQ_LYNSOR_MAX_CHANNELS>;

    /// What a queue's node holds beside the image.
    struct QueuedResult
    {
        FrameInfo stFrame;
        ResultAreas areas;
    };

    struct Channel
    {
        std::mutex mutex;
        CDataNodeList cRecvBufList;  ///< Under the mutex.
        bool bHasQueue = false;
        CFrameSignal pGetOneFrameEvent;
        CCatchUp catchUp;
        std::atomic<bool> bEnabled = false;
        CResultBuffer workAreas;  ///< The thread's.
        CThread thread;
    };

    static constexpr int32_t kNoChannel = -1;

    bool IsMultiChannel() const { return m_nChannelCount != 1; }
    /// In raw mode a reader sends the frames of one channel only.
    bool HasOutputChannel() const { return m_bRawMode && IsMultiChannel(); }
    uint32_t RequireState(const char* pFunction, bool bGrabbing) const;

    // CodeReader.cpp
    uint32_t Connect(const ZQ_LYNSOR_OPEN_PARAM& stOpenParam);
    uint32_t ReadChannelCount();
    uint32_t PrepareChannels();
    uint32_t ReadRawMode();
    bool ReadRawModeEnable(const char* pFunction);
    uint32_t ReadOutputChannelSelector();
    uint32_t ResetProtocolServer();
    uint32_t WriteDestinationRegisters(const Ports& ports);
    uint32_t WriteDestinationFeatures(const Ports& ports);
    uint32_t ChannelEnableStatus();
    uint32_t StartReceiveThreads();
    void JoinReceiveThreads();

    // CodeReaderDelivery.cpp
    void StreamRecvThreadProc(uint32_t nChannel);
    void DeliverFrame(const ZQ_LYNSOR_FRAME_OUT& lent, uint32_t nChannel);
    void StreamInfoOutput(unsigned char* pImage, FrameInfo& frame);
    void TrackOutputChannel(uint32_t nChannelID);
    uint32_t AddDataNode(const unsigned char* pImage, const FrameInfo& frame);
    void WarnOfStrayChannel(uint32_t nChannelID);
    void ForgetStrayChannels();
    void DrainQueues();
    uint32_t RequireNoCallbackForAll(const char* pFunction, const char* pText) const;
    uint32_t RequireNoChannelCallback(const char* pFunction) const;
    uint32_t RequireChannel(const char* pFunction, uint32_t nChannel) const;
    uint32_t RequireCallback(const char* pFunction, bool bGiven) const;
    uint32_t RequireSelectedChannel(uint32_t nChannel);
    uint32_t RefuseIdleChannel(const char* pFunction, uint32_t nChannel) const;
    bool CanExpectFrame(uint32_t nChannel);
    template <typename TryTake>
    bool WaitForFrame(CFrameSignal& signal, std::span<Channel> channels, uint32_t nTimeoutMs, TryTake tryTake);
    bool TakeOldestFrame(uint32_t nChannel, const FrameTaker& take);
    void LogPolledFrame(const FrameInfo& frame) const;
    void LogPolledCode(const FrameInfo& frame, uint32_t nIndex) const;
    void EndWaitingPolls();

    // CodeReaderMemory.cpp
    uint32_t RequireOpen(const char* pFunction) const;
    uint32_t WriteWord(uint32_t nAddress, uint32_t nValue);
    uint32_t ReadWord(uint32_t nAddress, uint32_t& nValue);
    uint32_t ReadBytes(uint32_t nAddress, void* pBuffer, uint64_t nLength);
    uint32_t ReadDeviceLog(void* pBuffer, uint32_t nBufferSize, uint32_t* pnLength);

    std::atomic<bool> m_bOpened = false;
    std::atomic<bool> m_bGrabbing = false;  ///< The receive threads run while it is set.
    std::atomic<bool> m_bRawMode = false;   ///< As of the last start.
    std::atomic<uint32_t> m_nChannelCount = 0;

    std::atomic<uint32_t> m_nOutputChannelSelector = 0;
    std::atomic<int32_t> m_nOutputChannel = kNoChannel;  ///< That of the last raw frame.

    CImageCallbacks m_imageCallbacks;  ///< The application's, the only record of them.
    CCallbackSlot<ZQ_LYNSOR_ChannelIDCallBack> m_cbChannelId;

    std::atomic<bool> m_bFastQuit = false;
    /// Counts stops and fast quits, so that a poll which wakes only after the next start or reset still ends.
    std::atomic<uint32_t> m_nPollEndings = 0;
    std::atomic<uint32_t> m_nNextPollChannel = 0;
    CFrameSignal m_pAllGetOneFrameEvent;

    std::array<Channel, ZQ_LYNSOR_MAX_CHANNELS> m_channels;

    /// Channel ids beyond the count that frames have named since the open; each is logged once.
    std::mutex m_strayChannelMutex;
    std::vector<uint32_t> m_strayChannelIds;  ///< Under the mutex.
};
