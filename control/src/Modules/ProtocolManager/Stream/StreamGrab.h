#pragma once

#include "Modules/ProtocolManager/Stream/DeviceStream.h"
#include "Modules/ProtocolManager/Stream/StreamChannel.h"
#include "ZQGigEVision.h"
#include "common/Thread.h"

#include <array>
#include <memory>
#include <string>

namespace nsZqLynsor {

class CGenICam;

/**
 * Starts and stops a device's stream. While it runs, one thread for each channel takes the frames from the transport
 * library, so that a slow reader never holds the transport's buffers.
 *
 * Lock order: the stream mutex, then a channel's. GetImageBuffer, FreeImageBuffer and the receive threads take only the
 * channel's.
 */
class CStreamGrab
{
public:
    ~CStreamGrab() { Destroy(); }

    uint32_t Init(const std::string& deviceId, const ZQ_JT_DEVICE_INFO& device, CGenICam& genICam);
    void Destroy();

    void SetAccessMode(uint32_t nMode) { m_nAccessMode = nMode; }
    void SetTransmissionType(uint32_t nType) { m_nTransmissionType = nType; }

    /// With bTransportNodeNumSet, the transport keeps its node count unless SetImageNodeNum was called.
    void OpenStream(void* hTransport, bool bTransportNodeNumSet);
    uint32_t CloseStream();
    uint32_t SetAcquisitionInfo(const ZQ_LYNSOR_ACQUISITION_INFO* pInfo);

    /// While one lives, the device's commands are those of a teardown: each goes out once, and once one has been left
    /// unanswered none goes out. Teardowns nest.
    class CTeardown
    {
    public:
        explicit CTeardown(CStreamGrab& grab);
        ~CTeardown();
        CTeardown(const CTeardown&) = delete;
        CTeardown& operator=(const CTeardown&) = delete;

    private:
        CStreamGrab& m_grab;
    };

    uint32_t StartGrabbing(bool bSendStart);
    /// Leaves the stream stopped whatever it returns.
    uint32_t StopGrabbing(bool bSendStop);
    bool IsGrabbing() const { return m_bGrabbing; }

    uint32_t GetImageBuffer(ZQ_LYNSOR_FRAME_OUT* pFrame, uint32_t nChannel, uint32_t nTimeoutMs);
    uint32_t FreeImageBuffer(ZQ_LYNSOR_FRAME_OUT* pFrame, uint32_t nChannel);

    // A channel's queue, without fetching from it. An unknown channel has no frames.
    bool WaitFrame(uint32_t nChannel, const Deadline& deadline);
    bool HasFrame(uint32_t nChannel);
    int32_t DropOldestFrames(uint32_t nChannel, int32_t nKeep);

    /// Runs one of IDeviceStream's four frame calls, past the channels' queues and in competition with their threads.
    template <typename Operation, typename... Arguments>
    uint32_t CallStream(Operation operation, ZQ_LYNSOR_FRAME_OUT& frame, Arguments... arguments)
    {
        return m_bGrabbing ? std::invoke(operation, m_pStream, frame, arguments...) : ZQ_LYNSOR_E_CALLORDER;
    }

    /// Takes effect at the next OpenStream and SetAcquisitionInfo.
    uint32_t SetImageNodeNum(uint32_t nCount);

    // These concern the transport library's own queue.
    uint32_t ClearImageBuffer();
    uint32_t GetValidImageNum(uint32_t* pnCount);
    uint32_t SetGrabStrategy(uint32_t nStrategy);
    uint32_t SetOutputQueueSize(uint32_t nSize);
    uint32_t GetPayloadSize(uint64_t* pnSize, uint32_t* pnAlignment);
    uint32_t RegisterBuffer(void* pBuffer, uint64_t nLength, void* pUser);
    uint32_t UnRegisterBuffer(void* pBuffer);

private:
    static constexpr uint32_t kDefaultImageNodeNum = 3;

    std::span<CStreamChannel> Channels() { return std::span(m_channels).first(m_nChannelCount); }
    uint32_t CreateChannels(uint32_t nCount);
    uint32_t StartReceiving(bool bSendStart);
    /// Ends the waits of both GetImageBuffer and the receive threads.
    void SetFastQuit(bool bFastQuit);
    void CloseThreads();
    void RecvThread(uint32_t nChannel);
    void RecvThreadProcess(uint32_t nChannel);

    /// Without bFull, only what decides the size of a frame.
    ZQ_LYNSOR_STREAM_KEY_PARAM GetDeviceKeyParam(bool bFull);

    CMutex m_mutex;
    std::unique_ptr<IDeviceStream> m_pStream;
    CGenICam* m_pGenICam = nullptr;
    std::string m_deviceId;
    uint32_t m_nAccessMode = ZQ_GIGE_ACCESS_EXCLUSIVE;
    uint32_t m_nTransmissionType = 0;
    uint32_t m_nImageNodeNum = kDefaultImageNodeNum;
    bool m_bImageNodeNumSet = false;
    bool m_bOpen = false;

    std::atomic<bool> m_bGrabbing = false;
    std::atomic<bool> m_bStopping = false;
    std::atomic<bool> m_bRun = false;
    std::atomic<bool> m_bFastQuit = false;      ///< From a stop until the next start.
    std::atomic<uint32_t> m_nChannelCount = 0;  ///< The channels that have their nodes.
    std::atomic<int> m_nTeardowns = 0;

    std::array<CStreamChannel, kMaxStreamChannels> m_channels;
    std::array<CThread, kMaxStreamChannels> m_hRecvThread;
};

}  // namespace nsZqLynsor
