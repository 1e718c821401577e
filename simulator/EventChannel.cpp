#include "simulator/EventChannel.h"

#include "simulator/Protocol.h"

namespace sim {
namespace {

constexpr milliseconds kAcknowledgeLimit(5000);

uint16_t CommandOf(const EventPacket& packet)
{
    return packet.data ? cmd::kEventData : cmd::kEvent;
}

Bytes Entry(const Event& event, bool bExtended)
{
    CPacket entry;
    entry.Be16(2, event.nId).Be16(4, event.nChannel);
    if (bExtended)
        return entry.Be64(8, event.nBlockId).Be64(16, event.nTimestamp).Take();
    return entry.Be16(6, static_cast<uint16_t>(event.nBlockId)).Be64(8, event.nTimestamp).Take();
}

}  // namespace

Bytes Encode(const EventPacket& packet)
{
    constexpr size_t kHeaderSize = 8;
    CPacket bytes(kHeaderSize);
    for (const Event& event : packet.events)
        bytes.Append(Entry(event, packet.nExtendedFlag != 0));
    if (packet.data)
        bytes.Append(*packet.data);
    return bytes.U8(0, 0x42)
        .U8(1, packet.nExtendedFlag | packet.bAcknowledge)
        .Be16(2, CommandOf(packet))
        .Be16(4, bytes.Size() - kHeaderSize)
        .Be16(6, packet.nRequestId)
        .Take();
}

bool CEventChannel::Send(EventPacket packet)
{
    while (packet.nRequestId == 0)
        packet.nRequestId = ++m_nLastId;

    const CSocket socket = Post(Encode(packet));
    if (!socket || !packet.bAcknowledge)
        return static_cast<bool>(socket);

    const auto answer = socket.Receive(kAcknowledgeLimit);
    return answer && answer->bytes == CPacket().Be16(2, CommandOf(packet) + 1).Be16(6, packet.nRequestId).Take();
}

std::optional<Bytes> CEventChannel::Exchange(ByteView datagram, milliseconds limit)
{
    const CSocket socket = Post(datagram);
    const auto answer = socket ? socket.Receive(limit) : std::nullopt;
    return answer ? std::optional(answer->bytes) : std::nullopt;
}

CSocket CEventChannel::Post(ByteView datagram) const
{
    const Endpoint host{m_memory.Register(reg::kMessageAddress),
                        static_cast<uint16_t>(m_memory.Register(reg::kMessagePort))};
    CSocket socket = m_link.OpenUdp();
    if (host.nPort == 0 || !m_link.IsUp() || !socket.SendTo(host, datagram))
        return {};
    return socket;
}

}  // namespace sim
