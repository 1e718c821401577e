#pragma once

#include "simulator/Memory.h"
#include "simulator/Socket.h"

namespace sim {

/// The control channel privilege. It belongs to an address and port, and expires when they fall silent.
class CPrivilege
{
public:
    /// The function runs whenever a holder goes, under this object's lock.
    CPrivilege(const CMemory& memory, std::function<void()> onRelease);

    /// The register as hosts read it: without the key, and 0 when free.
    uint32_t Value();
    bool MayRead(Endpoint host);
    bool MayWrite(Endpoint host);

    /// A write of the register; returns a status.
    uint16_t Request(Endpoint host, uint32_t nValue);
    void Revoke();

    /// A command keeps the privilege of its sender alive from its arrival until its answer.
    void BeginCommand(Endpoint host);
    void EndCommand();

private:
    void ExpireIfSilent();
    void Release();

    const CMemory& m_memory;
    const std::function<void()> m_onRelease;

    std::mutex m_mutex;
    uint32_t m_nValue = 0;
    Endpoint m_holder;
    std::chrono::steady_clock::time_point m_lastHeard;
    bool m_bServingHolder = false;
};

}  // namespace sim
