#pragma once

#include "simulator/Link.h"
#include "simulator/Memory.h"

namespace sim {

struct Event
{
    uint16_t nId = 0;
    uint16_t nChannel = 0;
    uint64_t nBlockId = 0;
    uint64_t nTimestamp = 0;
};

struct EventPacket
{
    std::vector<Event> events;
    std::optional<Bytes> data;  ///< Makes it an EVENTDATA command, which has one event.
    uint8_t nExtendedFlag = 0;  ///< 0x10 or 0x08 for the entries with 64-bit block ids.
    bool bAcknowledge = true;
    uint16_t nRequestId = 0;  ///< 0: the channel's next.
};

Bytes Encode(const EventPacket& packet);

/// Sends to the address and port in the message channel's registers, on the caller's thread.
class CEventChannel
{
public:
    CEventChannel(CLink& link, CMemory& memory) : m_link(link), m_memory(memory) {}

    /// Whether the packet went out and, if it asks for one, exactly the right acknowledge came back.
    bool Send(EventPacket packet);
    bool Send(const Event& event) { return Send(EventPacket{{event}}); }

    /// Sends any bytes, and returns the host's answer if one comes within the time.
    std::optional<Bytes> Exchange(ByteView datagram, milliseconds limit);

private:
    /// The socket on which an answer would come, or none if nothing was sent.
    CSocket Post(ByteView datagram) const;

    CLink& m_link;
    CMemory& m_memory;
    std::atomic<uint16_t> m_nLastId = 0;
};

}  // namespace sim
