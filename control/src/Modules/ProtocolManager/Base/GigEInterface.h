#pragma once

#include "Modules/ProtocolManager/Base/PMInterface.h"

namespace nsZqLynsor {

/// The CPMInterface of GigE devices, owned by the caller. Null when memory is short.
CPMInterface* CreateGigEInterface();

}  // namespace nsZqLynsor
