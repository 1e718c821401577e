#pragma once

#include "simulator/Wire.h"

#include <chrono>
#include <optional>
#include <utility>

namespace sim {

using std::chrono::milliseconds;

constexpr uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return uint32_t{a} << 24 | uint32_t{b} << 16 | uint32_t{c} << 8 | d;
}

constexpr uint32_t kBroadcast = Ip(255, 255, 255, 255);

std::string IpText(uint32_t nAddress);

/// In host byte order.
struct Endpoint
{
    uint32_t nAddress = 0;
    uint16_t nPort = 0;

    bool operator==(const Endpoint&) const = default;
};

struct Datagram
{
    Endpoint source;
    Bytes bytes;
};

/// An owned descriptor with the socket calls that devices need. A failure to set one up throws std::system_error.
class CSocket
{
public:
    CSocket() = default;
    explicit CSocket(int nDescriptor) : m_nDescriptor(nDescriptor) {}
    CSocket(CSocket&& other) noexcept : m_nDescriptor(std::exchange(other.m_nDescriptor, -1)) {}
    CSocket& operator=(CSocket other) noexcept;
    ~CSocket();

    explicit operator bool() const { return m_nDescriptor >= 0; }
    int Descriptor() const { return m_nDescriptor; }

    void SetOption(int nLevel, int nName, int nValue) const;
    void Bind(Endpoint local) const;
    Endpoint Local() const;
    Endpoint Peer() const;

    /// Whether one of the poll events, an error or a hang-up came within the time.
    bool Wait(short nEvents, milliseconds limit) const;

    bool SendTo(Endpoint destination, ByteView bytes) const;
    std::optional<Datagram> Receive(milliseconds limit) const;

    bool Connect(Endpoint peer, milliseconds limit) const;

    /// Ends a stream with a reset in place of an orderly close.
    void Abort();

private:
    int m_nDescriptor = -1;
};

/// Passes a system call's result on, or throws std::system_error if it is negative.
int Checked(int nResult, const char* what);

}  // namespace sim
