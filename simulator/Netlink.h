#pragma once

#include "simulator/Socket.h"

namespace sim {

/// The few routing requests that a test network needs. They act in the namespace where the socket was made, and throw
/// std::system_error when the kernel refuses.
class CNetlink
{
public:
    struct Address
    {
        uint32_t nAddress = 0;
        uint8_t nPrefix = 32;
        std::string label;
    };

    CNetlink() = default;
    explicit CNetlink(CSocket socket) : m_socket(std::move(socket)) {}

    /// Both ends get the same MAC address and speak no ARP, so that an address works the moment it is added.
    void AddVethPair(const std::string& name, int nLink, const CSocket& peerNamespace, int nPeerLink) const;
    void DeleteLink(int nLink) const;
    void SetUp(int nLink) const;
    void SetMtu(int nLink, unsigned nMtu) const;
    bool IsRunning(int nLink) const;

    void AddAddress(int nLink, const Address& address) const;
    void DeleteAddress(int nLink, const Address& address) const;
    void AddDefaultRoute(int nLink) const;

private:
    Bytes Request(uint16_t nType, uint16_t nFlags, ByteView body) const;

    CSocket m_socket;
};

}  // namespace sim
