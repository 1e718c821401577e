#pragma once

#include "simulator/Accounts.h"
#include "simulator/Link.h"
#include "simulator/Memory.h"
#include "simulator/Privilege.h"
#include "simulator/Protocol.h"

namespace sim {

/// The GVCP server: discovery, force IP, registers, memory and the account commands.
class CControlPort : public CService
{
public:
    /// The parts of the device that the commands act on.
    struct Device
    {
        CLink& link;
        CMemory& memory;
        CPrivilege& privilege;
        CAccounts& accounts;
        std::function<void(uint32_t nAddress)> move;
    };

    CControlPort(Device device, uint16_t nPort, uint16_t nDiscoveryCommand);
    ~CControlPort() { Stop(); }

    void Start();
    void Stop();

    /// Runs on this port's thread for each such command that no fault drops or refuses.
    [[nodiscard]] Hook OnCommand(uint16_t nCode, std::function<void(const Command&)> hook);

private:
    using Reply = CAccounts::Reply;

    void Serve();
    void Handle(const Command& command);
    std::optional<Reply> ExecuteOnce(const Command& command);
    std::optional<Reply> Execute(const Command& command);
    void Acknowledge(const Command& command, const Reply& reply, const Fault::Effect& effect) const;

    std::optional<Reply> Discover(const Command& command) const;
    std::optional<Reply> ForceIp(const Command& command);
    Reply ReadRegisters(const Command& command) const;
    Reply WriteRegisters(const Command& command) const;
    Reply ReadMemory(const Command& command) const;
    Reply WriteMemory(const Command& command) const;
    uint16_t Read(Endpoint host, uint32_t nAddress, std::span<uint8_t> out) const;
    uint16_t Write(Endpoint host, uint32_t nAddress, ByteView bytes) const;
    uint16_t WritePrivilege(Endpoint host, ByteView bytes) const;

    const Device m_device;
    const uint16_t m_nPort;
    const uint16_t m_nDiscoveryCommand;
    CSocket m_unicast;
    CSocket m_broadcast;
    CHooks<const Command&> m_hooks;
    Command m_lastCommand;
    std::optional<Reply> m_lastReply;
};

}  // namespace sim
