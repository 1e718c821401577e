#include "Modules/ProtocolManager/LoadLibrary/GigELoadLibrary.h"

#include "common/Immortal.h"
#include "common/Log.h"
#include "common/Mutex.h"
#include "common/Utilities.h"

namespace nsZqLynsor {
namespace {

struct Binding
{
    CMutex mutex;
    void* hLibrary = nullptr;
};

Binding& GetBinding()
{
    static Immortal<Binding> binding;
    return *binding;
}

template <typename Function>
void Bind(CForwarder<Function>& forwarder, void* hLibrary, const char* pName)
{
    forwarder.Bind(hLibrary ? reinterpret_cast<Function*>(ZQ_GetProcAddress(hLibrary, pName)) : nullptr);
}

/// Without a library every name becomes unbound.
void BindAll(void* hLibrary)
{
#define ZQ_GIGE_BIND(name) Bind(gige::name, hLibrary, #name);
    ZQ_GIGE_FOR_EACH_FUNCTION(ZQ_GIGE_BIND)
#undef ZQ_GIGE_BIND
}

}  // namespace

uint32_t LoadGigEAllFunctions()
{
    Binding& binding = GetBinding();
    const std::lock_guard lock(binding.mutex);
    if (binding.hLibrary)
        return ZQ_LYNSOR_OK;

    std::string path;
    GetModulePath(path);
    path += "libZQGigEVision.so";
    binding.hLibrary = ZQ_LoadLibrary(path.c_str());
    if (!binding.hLibrary)
    {
        ZQ_LOG_ERROR("", "Load ZQGigEVisionSDK failed, module path[%s], LastError[%d]", path.c_str(),
                     ZQ_GetLastError());
        return ZQ_LYNSOR_E_LOADLIB;
    }

    BindAll(binding.hLibrary);
    ZQ_LOG_DEBUG("", "Load ZQGigEVisionSDK success");
    return ZQ_LYNSOR_OK;
}

void UnloadGigEAllFunctions()
{
    Binding& binding = GetBinding();
    const std::lock_guard lock(binding.mutex);
    if (!binding.hLibrary)
        return;

    BindAll(nullptr);
    ZQ_FreeLibrary(binding.hLibrary);
    binding.hLibrary = nullptr;
    ZQ_LOG_INFO("", "UnLoad ZQGigEVisionSDK success");
}

}  // namespace nsZqLynsor
