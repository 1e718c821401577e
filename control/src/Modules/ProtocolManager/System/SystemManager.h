#pragma once

#include "Modules/ProtocolManager/System/ConfigManager.h"
#include "common/Mutex.h"

#include <atomic>

namespace nsZqLynsor {

/// The protocol manager's process-wide settings.
class SystemManager
{
public:
    /// Reads "CommonParameters.ini" at the first call, and at the first after a DeInit.
    static SystemManager& Init();

    /// Unloading needs every device to be released.
    static void DeInit(bool bUnloadTransport);

    CommonParameters GetParameters();

    /// Whether new transport handles keep a log.
    bool GetWriteLogFlag() const { return m_bWriteLog; }
    void ClearWriteLogFlag() { m_bWriteLog = false; }

    static void SetLogLevelCallBack(int32_t nLevel, const char* pKey, void* pUser);

private:
    static SystemManager& Instance();

    CMutex m_mutex;
    bool m_bInitialised = false;
    CommonParameters m_parameters;
    std::atomic<bool> m_bWriteLog = true;
};

}  // namespace nsZqLynsor
