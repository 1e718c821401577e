#pragma once

#include <cstdint>
#include <string>

namespace nsZqLynsor {

class CGenICam;

/// Tells the device whether to send an event.
class DeviceEventNotification
{
public:
    void Init(const std::string& deviceId, CGenICam* pGenICam);
    uint32_t SetEventNotification(const char* pEventName, uint32_t nValue);

private:
    CGenICam* m_pGenICam = nullptr;
    std::string m_deviceId;
};

}  // namespace nsZqLynsor
