#pragma once

#include "simulator/Link.h"
#include "simulator/Memory.h"
#include "simulator/Messages.h"

namespace sim {

/**
 * The device's end of one result channel. It has no thread: a send runs on the caller's.
 *
 * A send connects to the destination in the channel's registers when there is no connection, when the destination has
 * changed, or when the host has closed. It returns whether the kernel took every byte.
 */
class CResultChannel
{
public:
    CResultChannel(CLink& link, CMemory& memory, uint32_t nAddressRegister, uint32_t nPortRegister);

    /// Sets the registers, as the control library would.
    void SetDestination(Endpoint destination);
    Endpoint Destination() const;

    bool Send(ByteView bytes);
    bool Send(const Result& result) { return Send(Encode(result)); }
    bool Send(const Trigger& trigger) { return Send(Encode(trigger)); }
    bool Send(const SmartFrame& frame) { return Send(Encode(frame)); }

    /// Cuts the bytes at the rising offsets. Each piece is a segment of its own, and a pause follows it.
    bool SendCut(ByteView bytes, const std::vector<size_t>& cuts);
    bool SendCutRandomly(ByteView bytes, unsigned nCuts, uint32_t nSeed);

    /// Sends an encoded result so many times at a steady rate, stamped with the frame numbers 1, 2, ... and with
    /// the steady clock in nanoseconds.
    bool SendPaced(Bytes encoded, uint32_t nCount, double fBitsPerSecond);

    bool Connect();

    /// Makes a new connection and leaves the old one open and silent, as the host sees it after a restart.
    bool Reconnect();
    void Close();

    /// Whether the host has closed the connection, or there is none.
    bool IsClosed() const;

private:
    bool Write(ByteView bytes);

    CLink& m_link;
    CMemory& m_memory;
    const uint32_t m_nAddressRegister;
    const uint32_t m_nPortRegister;

    mutable std::recursive_mutex m_mutex;
    CSocket m_socket;
    Endpoint m_peer;
    std::vector<CSocket> m_abandoned;
};

}  // namespace sim
