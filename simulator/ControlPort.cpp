#include "simulator/ControlPort.h"

#include <poll.h>

namespace sim {
namespace {

constexpr size_t kHeaderSize = 8;
constexpr uint8_t kKey = 0x42;
constexpr uint8_t kFlagAcknowledge = 0x01;
constexpr uint8_t kFlagBroadcastAnswer = 0x10;
constexpr size_t kLargestBlock = 536;
constexpr size_t kDiscoveryBodySize = 248;
constexpr size_t kForceIpBodySize = 56;
constexpr size_t kCredentialsSize = 52;
constexpr uint32_t kExclusiveAccess = 1;

bool IsDiscovery(uint16_t nCode)
{
    return nCode == cmd::kDiscovery || nCode == cmd::kDiscoveryFamily6 || nCode == cmd::kDiscoveryFamily7;
}

bool IsWrite(uint16_t nCode)
{
    return nCode == cmd::kWriteReg || nCode == cmd::kWriteMem;
}

bool IsAccountCommand(uint16_t nCode)
{
    return nCode >= cmd::kChallenge && nCode <= cmd::kLockInfo;
}

/// A datagram with another key, with id 0 or with a wrong length is no command.
std::optional<Command> Parse(const Datagram& datagram, bool bBroadcast)
{
    const Bytes& bytes = datagram.bytes;
    if (bytes.size() != kHeaderSize + Be16(bytes, 4) || bytes[0] != kKey || Be16(bytes, 6) == 0)
        return std::nullopt;

    Command command{datagram.source, bBroadcast, bytes[1], Be16(bytes, 2), Be16(bytes, 6)};
    command.payload = Copy(Slice(bytes, kHeaderSize));
    if (command.nCode >= cmd::kReadReg && command.nCode <= cmd::kWriteMem)
    {
        command.nAddress = Be32(command.payload, 0);
        command.nValue = command.nCode == cmd::kWriteMem ? Slice(command.payload, 4).size() : Be32(command.payload, 4);
    }
    return command;
}

Bytes Acknowledgement(uint16_t nStatus, uint16_t nCode, uint16_t nId, ByteView payload)
{
    return CPacket(kHeaderSize + payload.size())
        .Be16(0, nStatus)
        .Be16(2, nCode)
        .Be16(4, payload.size())
        .Be16(6, nId)
        .Put(kHeaderSize, payload)
        .Take();
}

CAccounts::Reply Written(uint16_t nStatus, size_t nIndex)
{
    return {nStatus, CPacket().Be16(2, nIndex).Take()};
}

}  // namespace

CControlPort::CControlPort(Device device, uint16_t nPort, uint16_t nDiscoveryCommand)
    : m_device(std::move(device)), m_nPort(nPort), m_nDiscoveryCommand(nDiscoveryCommand)
{}

void CControlPort::Start()
{
    m_unicast = m_device.link.OpenUdp(m_nPort);
    m_broadcast = m_device.link.Network().OpenUdp({kBroadcast, m_nPort});
    m_lastReply.reset();
    StartThread([this] { Serve(); });
}

void CControlPort::Stop()
{
    StopThread();
    m_unicast = {};
    m_broadcast = {};
}

Hook CControlPort::OnCommand(uint16_t nCode, std::function<void(const Command&)> hook)
{
    return m_hooks.Add(nCode, std::move(hook));
}

void CControlPort::Serve()
{
    while (const auto ready = WaitFor(POLLIN, {&m_unicast, &m_broadcast}))
    {
        const bool bBroadcast = *ready == 1;
        const auto datagram = (bBroadcast ? m_broadcast : m_unicast).Receive({});
        if (!datagram || !m_device.link.IsUp())
            continue;
        if (bBroadcast && !CNetwork::IsPrivate() && datagram->source.nAddress != m_device.link.Network().HostAddress())
            continue;  // On loopback the broadcast socket hears the real network too.
        if (const auto command = Parse(*datagram, bBroadcast))
            Handle(*command);
    }
}

void CControlPort::Handle(const Command& command)
{
    const Fault::Effect effect = Admit(command);
    if (effect.bDropCommand)
        return;

    m_device.privilege.BeginCommand(command.source);
    std::optional<Reply> reply;
    if (!effect.refusal)
        reply = ExecuteOnce(command);
    else
        reply = IsWrite(command.nCode) ? Written(*effect.refusal, 0) : Reply{*effect.refusal};
    if (reply && (command.nFlags & kFlagAcknowledge))
        Acknowledge(command, *reply, effect);
    m_device.privilege.EndCommand();
}

/// The retry of a command that changes something gets the same answer again and changes nothing more.
std::optional<CControlPort::Reply> CControlPort::ExecuteOnce(const Command& command)
{
    if (!IsWrite(command.nCode) && !IsAccountCommand(command.nCode))
        return Execute(command);

    const bool bRetry = m_lastReply && command.source == m_lastCommand.source && command.nId == m_lastCommand.nId &&
                        command.nCode == m_lastCommand.nCode && command.payload == m_lastCommand.payload;
    if (!bRetry || command.bBroadcast)
    {
        m_lastCommand = command;
        m_lastReply = Execute(command);
    }
    return m_lastReply;
}

std::optional<CControlPort::Reply> CControlPort::Execute(const Command& command)
{
    m_hooks.Visit(command.nCode, command.nCode, [&](const auto& hook, uint32_t) { hook(command); });
    if (IsDiscovery(command.nCode))
        return Discover(command);
    if (IsAccountCommand(command.nCode))
        return m_device.accounts.Handle(command);

    switch (command.nCode)
    {
    case cmd::kForceIp:
        return ForceIp(command);
    case cmd::kReadReg:
        return ReadRegisters(command);
    case cmd::kWriteReg:
        return WriteRegisters(command);
    case cmd::kReadMem:
        return ReadMemory(command);
    case cmd::kWriteMem:
        return WriteMemory(command);
    case cmd::kAction:
        return Reply{};
    default:
        return Reply{status::kNotImplemented};
    }
}

void CControlPort::Acknowledge(const Command& command, const Reply& reply, const Fault::Effect& effect) const
{
    const CLink& link = m_device.link;
    const CNetwork& network = link.Network();

    Endpoint destination = command.source;
    const bool bForeignSubnet = (destination.nAddress ^ link.Address()) & network.SubnetMask();
    if (command.bBroadcast && (command.nFlags & kFlagBroadcastAnswer) && bForeignSubnet && CNetwork::IsPrivate())
        destination.nAddress = kBroadcast;

    const auto send = [&](ByteView bytes) {
        if (link.IsUp())
            m_unicast.SendTo(destination, bytes);
    };
    const auto sendAsStranger = [&](ByteView bytes) {
        network.OpenUdp({network.StrangerAddress(), m_nPort}).SendTo(destination, bytes);
    };
    const auto pendingWord = [&](uint32_t nWord) {
        return Acknowledgement(0, cmd::kPendingAck, command.nId, CPacket().Be32(0, nWord).Take());
    };
    const auto pendingAck = [&](milliseconds time) { return pendingWord(time.count()); };
    // On loopback the broadcast socket hears the real network too, so only an answer to a broadcast listens to it.
    const auto pause = [this, bBroadcast = command.bBroadcast](milliseconds time) {
        return bBroadcast ? Pause(time, {&m_unicast, &m_broadcast}) : Pause(time, {&m_unicast});
    };
    const uint16_t nCode = (IsDiscovery(command.nCode) ? cmd::kDiscovery : command.nCode) + 1;
    Answer(Acknowledgement(reply.nStatus, nCode, command.nId, reply.payload), effect,
           {kHeaderSize, send, sendAsStranger, pendingAck, pendingWord, pause});
}

std::optional<CControlPort::Reply> CControlPort::Discover(const Command& command) const
{
    if (command.nCode != m_nDiscoveryCommand)
        return std::nullopt;
    return Reply{status::kSuccess, m_device.memory.Load(reg::kVersion, kDiscoveryBodySize)};
}

std::optional<CControlPort::Reply> CControlPort::ForceIp(const Command& command)
{
    const Bytes& payload = command.payload;
    CMemory& memory = m_device.memory;
    if (payload.size() != kForceIpBodySize ||
        !std::ranges::equal(Slice(payload, 2, 6), memory.Load(reg::kMacHigh + 2, 6)))
        return std::nullopt;
    if (m_device.privilege.Value() != 0)
        return Reply{status::kAccessDenied};

    const uint32_t nAddress = Be32(payload, 20);
    const bool bAssignable = nAddress >= Ip(1, 0, 0, 0) && nAddress < Ip(224, 0, 0, 0);
    if (!bAssignable || nAddress == command.source.nAddress || nAddress == m_device.link.Network().StrangerAddress())
        return Reply{status::kInvalidParameter};

    memory.SetRegister(reg::kCurrentIp, nAddress);
    memory.SetRegister(reg::kSubnetMask, Be32(payload, 36));
    memory.SetRegister(reg::kGateway, Be32(payload, 52));
    m_device.move(nAddress);
    m_unicast = m_device.link.OpenUdp(m_nPort);
    return Reply{};
}

CControlPort::Reply CControlPort::ReadRegisters(const Command& command) const
{
    if (command.payload.empty() || command.payload.size() % 4 != 0)
        return {status::kInvalidParameter};

    Bytes values(command.payload.size());
    for (size_t i = 0; i < values.size(); i += 4)
    {
        if (const uint16_t nStatus = Read(command.source, Be32(command.payload, i), std::span(values).subspan(i, 4)))
            return {nStatus, Copy(Slice(values, 0, i))};
    }
    return {status::kSuccess, std::move(values)};
}

CControlPort::Reply CControlPort::WriteRegisters(const Command& command) const
{
    const Bytes& payload = command.payload;
    if (payload.empty() || payload.size() % 8 != 0)
        return Written(status::kInvalidParameter, 0);

    for (size_t i = 0; i < payload.size(); i += 8)
    {
        if (const uint16_t nStatus = Write(command.source, Be32(payload, i), Slice(payload, i + 4, 4)))
            return Written(nStatus, i / 8);
    }
    return Written(status::kSuccess, payload.size() / 8);
}

CControlPort::Reply CControlPort::ReadMemory(const Command& command) const
{
    if (command.payload.size() != 8 || command.nValue == 0 || command.nValue > kLargestBlock)
        return {status::kInvalidParameter};
    if (command.nValue % 4 != 0)
        return {status::kBadAlignment};

    Bytes payload = CPacket(4 + command.nValue).Be32(0, command.nAddress).Take();
    if (const uint16_t nStatus = Read(command.source, command.nAddress, std::span(payload).subspan(4)))
        return {nStatus};
    return {status::kSuccess, std::move(payload)};
}

CControlPort::Reply CControlPort::WriteMemory(const Command& command) const
{
    if (command.nValue > kLargestBlock)
        return Written(status::kInvalidParameter, 0);

    const uint16_t nStatus = Write(command.source, command.nAddress, Slice(command.payload, 4));
    return Written(nStatus, nStatus == status::kSuccess ? command.nValue : 0);
}

uint16_t CControlPort::Read(Endpoint host, uint32_t nAddress, std::span<uint8_t> out) const
{
    if (!m_device.privilege.MayRead(host))
        return status::kAccessDenied;
    if (nAddress == reg::kPrivilege)
        m_device.memory.SetRegister(reg::kPrivilege, m_device.privilege.Value());
    return m_device.memory.HostRead(nAddress, out);
}

uint16_t CControlPort::Write(Endpoint host, uint32_t nAddress, ByteView bytes) const
{
    if (nAddress == reg::kPrivilege)
        return WritePrivilege(host, bytes);
    if (!m_device.privilege.MayWrite(host))
        return status::kAccessDenied;
    if (nAddress == reg::kCookie)
    {
        if (const uint16_t nStatus = m_device.accounts.AcceptCookie(bytes))
            return nStatus;
    }
    return m_device.memory.HostWrite(nAddress, bytes);
}

uint16_t CControlPort::WritePrivilege(Endpoint host, ByteView bytes) const
{
    const bool bCredentials = bytes.size() == kCredentialsSize;
    const uint32_t nValue = bCredentials ? kExclusiveAccess : Be32(bytes, 0);

    uint16_t nStatus = status::kSuccess;
    if (bCredentials)
        nStatus = m_device.accounts.LoginPlainly(host.nAddress, bytes);
    else if (nValue != 0)
        nStatus = m_device.accounts.CheckMayControl(host.nAddress);
    return nStatus != status::kSuccess ? nStatus : m_device.privilege.Request(host, nValue);
}

}  // namespace sim
