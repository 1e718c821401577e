#include "Modules/ProtocolManager/Base/PMInterfaceFactory.h"

#include "Modules/ProtocolManager/Base/GigEInterface.h"
#include "Modules/ProtocolManager/System/SystemManager.h"

namespace nsZqLynsor {

PMInterfaceFactory& PMInterfaceFactory::GetInstance()
{
    static PMInterfaceFactory factory;
    SystemManager::Init();
    return factory;
}

uint32_t PMInterfaceFactory::CreateInterface(uint32_t nTLayerType, CPMInterface** ppInterface)
{
    if (!ppInterface)
        return ZQ_LYNSOR_E_PARAMETER;

    CPMInterface* pInterface = nTLayerType == kTransportLayerGigE ? CreateGigEInterface() : nullptr;
    if (!pInterface)
        return ZQ_LYNSOR_E_RESOURCE;
    *ppInterface = pInterface;
    return ZQ_LYNSOR_OK;
}

uint32_t PMInterfaceFactory::DestroyInterface(CPMInterface* pInterface)
{
    if (!pInterface)
        return ZQ_LYNSOR_E_CALLORDER;
    delete pInterface;
    return ZQ_LYNSOR_OK;
}

}  // namespace nsZqLynsor
