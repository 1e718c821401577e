#pragma once

#include "Modules/ProtocolManager/Stream/FrameRecords.h"

namespace nsZqLynsor {

/// A device's frames as its transport layer lends them. Statuses are the transport's own, and are not logged here.
class IDeviceStream
{
public:
    virtual ~IDeviceStream() = default;

    virtual void SetHandle(void* hTransport) = 0;
    virtual uint32_t SetAcquisitionInfo(const ZQ_LYNSOR_ACQUISITION_INFO& info) = 0;
    virtual uint32_t StartGrabbing(const ZQ_LYNSOR_STREAM_KEY_PARAM& key) = 0;
    virtual uint32_t StopAcquisition() = 0;
    virtual uint32_t SetFastQuit(bool bFastQuit) = 0;
    /// Marks the commands of a stop or a close, which go out once and not at all to a device that has gone silent.
    virtual uint32_t SetTeardown(bool bTeardown) = 0;

    virtual uint32_t GetImageBuffer(ZQ_LYNSOR_FRAME_OUT& frame, uint32_t nTimeoutMs) = 0;
    virtual uint32_t FreeImageBuffer(const ZQ_LYNSOR_FRAME_OUT& frame) = 0;
    virtual uint32_t MSC_GetImageBuffer(ZQ_LYNSOR_FRAME_OUT& frame, uint32_t nChannel, uint32_t nTimeoutMs) = 0;
    virtual uint32_t MSC_FreeImageBuffer(const ZQ_LYNSOR_FRAME_OUT& frame, uint32_t nChannel) = 0;
    virtual uint32_t ClearImageBuffer() = 0;
    virtual uint32_t GetValidImageNum(uint32_t* pnCount) = 0;

    virtual uint32_t SetImageNodeNum(uint32_t nCount) = 0;
    virtual uint32_t SetGrabStrategy(uint32_t nStrategy) = 0;
    virtual uint32_t GetGrabStrategy(uint32_t* pnStrategy) = 0;
    virtual uint32_t SetOutputQueueSize(uint32_t nSize) = 0;
    virtual uint32_t GetPayloadSize(const ZQ_LYNSOR_STREAM_KEY_PARAM& key, uint64_t* pnSize, uint32_t* pnAlignment) = 0;
    virtual uint32_t RegisterBuffer(void* pBuffer, uint64_t nLength, void* pUser) = 0;
    virtual uint32_t UnRegisterBuffer(void* pBuffer) = 0;
};

}  // namespace nsZqLynsor
