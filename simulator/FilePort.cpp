#include "simulator/FilePort.h"

#include "simulator/Protocol.h"

#include <poll.h>
#include <sys/socket.h>

namespace sim {
namespace {

constexpr size_t kHeaderSize = 12;
constexpr uint8_t kKey = 0x42;
constexpr uint32_t kLargestBlock = 0xF00000;

CPacket Acknowledgement(uint16_t nStatus, uint16_t nCode, uint16_t nId, size_t nPayloadSize)
{
    CPacket packet(kHeaderSize + nPayloadSize);
    packet.Be16(0, nStatus).Be16(2, nCode).Be32(4, nPayloadSize).Be16(10, nId);
    return packet;
}

Bytes Refusal(const Command& command, uint16_t nStatus)
{
    return Acknowledgement(nStatus, command.nCode + 1, command.nId, 0).Take();
}

}  // namespace

Fault StrayBytes(size_t nCount, uint8_t nByte)
{
    return Fault::Rewrite([=](Bytes& answer) { answer.insert(answer.end(), nCount, nByte); });
}

void CFilePort::Start()
{
    m_listener = m_link.OpenTcp(kFilePort);
    Checked(listen(m_listener.Descriptor(), SOMAXCONN), "listen");
    StartThread([this] { Serve(); });
}

void CFilePort::Stop()
{
    StopThread();
    m_listener = {};
}

void CFilePort::Serve()
{
    while (WaitFor(POLLIN, {&m_listener}))
    {
        m_connection = CSocket(accept4(m_listener.Descriptor(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!m_connection)
            continue;

        ++m_nConnections;
        m_peer = m_connection.Peer();
        while (ServeRequest())
        {}
        m_connection.Abort();
    }
}

bool CFilePort::ServeRequest()
{
    const auto command = ReadRequest();
    if (!command)
        return false;

    const Fault::Effect effect = Admit(*command);
    const bool bWrite = command->nCode == cmd::kWriteMem;
    m_data.resize(bWrite ? command->nValue : 0);
    if (effect.bHangup || !Read(m_data))
        return false;
    if (effect.bDropCommand || !m_link.IsUp())
        return true;

    const auto pendingAck = [&](milliseconds time) {
        return Acknowledgement(0, cmd::kPendingAck, command->nId, 4).Be16(kHeaderSize + 2, time.count()).Take();
    };
    Answer(effect.refusal ? Refusal(*command, *effect.refusal)
           : bWrite       ? WriteMemory(*command)
                          : ReadMemory(*command),
           effect, {kHeaderSize, [this](ByteView bytes) { Write(bytes); }, {}, pendingAck});
    return true;
}

/// Reads up to the data of a write. Whatever is not a request ends the connection.
std::optional<Command> CFilePort::ReadRequest()
{
    uint8_t header[kHeaderSize];
    if (!Read(header))
        return std::nullopt;

    Command command{m_peer, false, header[1], Be16(header, 2), Be16(header, 10)};
    const uint32_t nLength = Be32(header, 4);
    const bool bRead = command.nCode == cmd::kReadMem && nLength == 8;
    const bool bWrite = command.nCode == cmd::kWriteMem && nLength > 4;
    command.payload.resize(bRead ? 8 : 4);
    if (header[0] != kKey || !(bRead || bWrite) || !Read(command.payload))
        return std::nullopt;

    command.nAddress = Be32(command.payload, 0);
    command.nValue = bRead ? Be32(command.payload, 4) : nLength - 4;
    return command.nValue <= kLargestBlock ? std::optional(command) : std::nullopt;
}

Bytes CFilePort::ReadMemory(const Command& command) const
{
    Bytes answer = Acknowledgement(0, command.nCode + 1, command.nId, 4 + command.nValue)
                       .Be32(kHeaderSize, command.nAddress)
                       .Take();
    if (const uint16_t nStatus = m_memory.HostRead(command.nAddress, std::span(answer).last(command.nValue)))
        return Refusal(command, nStatus);
    return answer;
}

Bytes CFilePort::WriteMemory(const Command& command)
{
    if (const uint16_t nStatus = m_memory.HostWrite(command.nAddress, m_data))
        return Refusal(command, nStatus);
    return Acknowledgement(0, command.nCode + 1, command.nId, 4).Be32(kHeaderSize, command.nValue).Take();
}

bool CFilePort::Read(std::span<uint8_t> out) const
{
    while (!out.empty())
    {
        if (WaitFor(POLLIN, {&m_connection, &m_listener}) != 0)
            return false;
        const ssize_t nRead = recv(m_connection.Descriptor(), out.data(), out.size(), 0);
        if (nRead == 0 || (nRead < 0 && errno != EAGAIN))
            return false;
        out = out.subspan(std::max<ssize_t>(nRead, 0));
    }
    return true;
}

void CFilePort::Write(ByteView bytes) const
{
    while (!bytes.empty() && WaitFor(POLLOUT, {&m_connection}))
    {
        const ssize_t nSent = send(m_connection.Descriptor(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (nSent < 0 && errno != EAGAIN)
            return;
        bytes = bytes.subspan(std::max<ssize_t>(nSent, 0));
    }
}

}  // namespace sim
