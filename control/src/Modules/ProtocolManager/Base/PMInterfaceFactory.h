#pragma once

#include "Modules/ProtocolManager/Base/PMInterface.h"

namespace nsZqLynsor {

/// Makes the CPMInterface that serves a transport layer.
class PMInterfaceFactory
{
public:
    /// Also starts the protocol manager, which reads "CommonParameters.ini" the first time.
    static PMInterfaceFactory& GetInstance();

    /// @retval ZQ_LYNSOR_E_RESOURCE  The transport layer is not kTransportLayerGigE, or memory is short.
    uint32_t CreateInterface(uint32_t nTLayerType, CPMInterface** ppInterface);
    uint32_t DestroyInterface(CPMInterface* pInterface);

private:
    PMInterfaceFactory() = default;
};

}  // namespace nsZqLynsor
