#pragma once

#include "ZqLynsor.h"

/// A handle of a device that does not exist, for the calls that need none.
class OfflineHandle
{
public:
    OfflineHandle()
    {
        ZQ_LYNSOR_DEVICE_INFO device{};
        device.stDevice.nTLayerType = ZQ_LYNSOR_GIGE_DEVICE;
        ZQ_LYNSOR_CreateHandle(&m_handle, &device, ZQ_LYNSOR_BUSINESS_CODE_READER);
    }
    ~OfflineHandle() { ZQ_LYNSOR_DestroyHandle(m_handle); }
    OfflineHandle(const OfflineHandle&) = delete;
    OfflineHandle& operator=(const OfflineHandle&) = delete;

    operator void*() const { return m_handle; }

private:
    void* m_handle = nullptr;
};
