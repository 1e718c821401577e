#include "Modules/ProtocolManager/System/SystemManager.h"

#include "Modules/ProtocolManager/Device/GigEDevice.h"
#include "Modules/ProtocolManager/LoadLibrary/GigELoadLibrary.h"
#include "common/Immortal.h"
#include "common/Log.h"

namespace nsZqLynsor {

SystemManager& SystemManager::Instance()
{
    static Immortal<SystemManager> manager;
    return *manager;
}

SystemManager& SystemManager::Init()
{
    SystemManager& manager = Instance();
    const std::lock_guard lock(manager.m_mutex);
    if (!std::exchange(manager.m_bInitialised, true))
        manager.m_parameters = ConfigManager::Init();
    return manager;
}

void SystemManager::DeInit(bool bUnloadTransport)
{
    SystemManager& manager = Instance();
    const std::lock_guard lock(manager.m_mutex);
    if (std::exchange(manager.m_bInitialised, false) && bUnloadTransport)
    {
        CGigEDevice::ShutdownNetObject();
        UnloadGigEAllFunctions();
    }
}

CommonParameters SystemManager::GetParameters()
{
    const std::lock_guard lock(m_mutex);
    return m_parameters;
}

void SystemManager::SetLogLevelCallBack(int32_t nLevel, const char* pKey, void* pUser)
{
    if (pUser)
        ZQ_LOG_INFO("", "Set private log level name[%s] valude[%d]", pKey, nLevel);
}

}  // namespace nsZqLynsor
