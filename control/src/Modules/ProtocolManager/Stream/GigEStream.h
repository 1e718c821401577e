/*
 * Declares the GigE implementation of IDeviceStream: an object for one device, holding the library
 * handle its calls run on and the two quit flags that are sent together. The handle arrives
 * through SetHandle after construction, and a later call replaces it when the stream is opened
 * again.
 */
#pragma once

#include "Modules/ProtocolManager/Stream/DeviceStream.h"

#include <atomic>
#include <string>

namespace nsZqLynsor {

class CGigEStream final : public IDeviceStream
{
public:
    explicit CGigEStream(std::string deviceId) : m_deviceId(std::move(deviceId)) {}

    void SetHandle(void* hTransport) override { m_hTransport = hTransport; }
    uint32_t SetAcquisitionInfo(const ZQ_LYNSOR_ACQUISITION_INFO& info) override;
    uint32_t StartGrabbing(const ZQ_LYNSOR_STREAM_KEY_PARAM& key) override;
    uint32_t StopAcquisition() override;
    uint32_t SetFastQuit(bool bFastQuit) override;
    uint32_t SetTeardown(bool bTeardown) override;

    uint32_t GetImageBuffer(ZQ_LYNSOR_FRAME_OUT& frame, uint32_t nTimeoutMs) override;
    uint32_t FreeImageBuffer(const ZQ_LYNSOR_FRAME_OUT& frame) override;
    uint32_t MSC_GetImageBuffer(ZQ_LYNSOR_FRAME_OUT& frame, uint32_t nChannel, uint32_t nTimeoutMs) override;
    uint32_t MSC_FreeImageBuffer(const ZQ_LYNSOR_FRAME_OUT& frame, uint32_t nChannel) override;
    uint32_t ClearImageBuffer() override;
    uint32_t GetValidImageNum(uint32_t* pnCount) override;

    uint32_t SetImageNodeNum(uint32_t nCount) override;
    uint32_t SetGrabStrategy(uint32_t nStrategy) override;
    uint32_t GetGrabStrategy(uint32_t* pnStrategy) override;
    uint32_t SetOutputQueueSize(uint32_t nSize) override;
    uint32_t GetPayloadSize(const ZQ_LYNSOR_STREAM_KEY_PARAM& key, uint64_t* pnSize, uint32_t* pnAlignment) override;
    uint32_t RegisterBuffer(void* pBuffer, uint64_t nLength, void* pUser) override;
    uint32_t UnRegisterBuffer(void* pBuffer) override;

private:
    /// The transport takes both in one call.
    uint32_t SetFastQuitBits();

    // Borrowed: nothing in this class closes it, and it is not cleared when a stream is stopped.
    void* m_hTransport = nullptr;
    const std::string m_deviceId;
    // Atomic because the setters take no lock, and neither does CTeardown, through which
    // SetTeardown can arrive while another thread changes fast quit.
    std::atomic<bool> m_bFastQuit = false;
    std::atomic<bool> m_bTeardown = false;
};

}  // namespace nsZqLynsor
