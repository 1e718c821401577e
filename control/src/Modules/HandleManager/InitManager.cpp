#include "Modules/HandleManager/InitManager.h"

#include "Modules/HandleManager/HandleRegistry.h"
#include "Modules/Tolvane/ImageProcessMoudle.h"
#include "common/Immortal.h"
#include "common/Log.h"
#include "common/Mutex.h"

namespace {

struct InitState
{
    CMutex mutex;
    std::atomic<bool> bInitialised = false;
    bool bLogOpened = false;
};

// Nothing is undone at process exit, when callbacks may still be running.
InitState& State()
{
    static Immortal<InitState> state;
    return *state;
}

}  // namespace

uint32_t InitManager::Init()
{
    // Without the mutex at first, since a callback may come here while DeInit holds it and waits for that callback.
    InitState& state = State();
    if (state.bInitialised)
        return ZQ_LYNSOR_OK;

    const std::lock_guard lock(state.mutex);
    if (!state.bInitialised)
    {
        OpenLog();
        ImageProcessMoudle::LoadLibrary();
        state.bInitialised = true;
    }
    return ZQ_LYNSOR_OK;
}

uint32_t InitManager::DeInit()
{
    InitState& state = State();
    const std::lock_guard lock(state.mutex);
    if (!state.bInitialised)
        return ZQ_LYNSOR_OK;

    if (std::exchange(state.bLogOpened, false))
        ZQ_LogDeInit();
    HandleRegistry::GetInstance().DestroyAll();
    ImageProcessMoudle::FreeLibrary();
    state.bInitialised = false;
    return ZQ_LYNSOR_OK;
}

void InitManager::OpenLog()
{
    InitState& state = State();
    if (!state.bLogOpened)
        state.bLogOpened = OpenLibraryLog("Lynsor", "ZqLynsor.dll", "TessamLogLevel", SetLogLevelCallBack, &state);
}

void InitManager::SetLogLevelCallBack(int32_t nLevel, const char* pKey, void* pUser)
{
    if (pUser)
        ZQ_LOG_INFO("", "Set private log level name[%s] valude[%d]", pKey, nLevel);
}
