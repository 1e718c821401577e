#pragma once

#include "Modules/ProtocolManager/Base/DeviceRecords.h"
#include "common/Mutex.h"
#include "common/Thread.h"

#include <array>

namespace nsZqLynsor {

/// Runs a discovery on a thread of its own and keeps the records of the last one that succeeded.
class CDeviceEnumeratorBase
{
public:
    virtual ~CDeviceEnumeratorBase() = default;

    // The caller serialises these two, and collects every discovery that it starts.
    uint32_t EnumDevicesAsync();
    uint32_t CollectDevices(ZQ_JT_DEVICE_INFO_LIST& list);

    /// ZQ_LYNSOR_E_IP_CONFLICT when another serial number answered from the device's address. Waits for a running
    /// discovery.
    uint32_t FindIpConflict(const ZQ_JT_DEVICE_INFO& device);

protected:
    /// Fills m_devices and m_nDeviceCount, with the discovery mutex held.
    virtual uint32_t DoEnumDevices() = 0;

    std::array<ZQ_JT_DEVICE_INFO, kMaxDeviceCount> m_devices = {};
    uint32_t m_nDeviceCount = 0;

private:
    CMutex m_discoveryMutex;
    uint32_t m_nStatus = ZQ_LYNSOR_OK;
    CThread m_thread;
};

class CGigEDeviceEnumerator final : public CDeviceEnumeratorBase
{
public:
    void SetMask(uint32_t nMask) { m_nMask = nMask; }
    uint32_t SetDiscoveryBroadcastAck(uint32_t bBroadcast);
    uint32_t SetEnumDevTimeout(uint32_t nMillisec);

private:
    uint32_t DoEnumDevices() override;

    std::atomic<uint32_t> m_bBroadcastAck = true;
    uint32_t m_nMask = kEnumMaskStandard;
    std::array<ZQ_GIGE_DEVICE_INFO, kMaxDeviceCount> m_answers = {};
};

}  // namespace nsZqLynsor
