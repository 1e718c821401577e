#pragma once

#include "simulator/Netlink.h"

#include <map>
#include <mutex>

namespace sim {

/**
 * One cable from the host to any number of readers: a veth pair whose far end lies in a nested network namespace.
 *
 * Network n gives the host the interface "eth<n>" with 192.168.(10 + n).1/24, and readers get .10 onwards. The readers
 * run in this process; only their sockets live on the far side.
 *
 * Outside scripts/private-net, or where the kernel refused it a namespace, the host is 127.0.0.1 and readers get
 * 127.0.(10 + n).10 onwards. Tests that need more start with SKIP_WITHOUT_PRIVATE_NETWORK().
 */
class CNetwork
{
public:
    /// A further host interface, for as long as the object lives. Index 0 belongs to Default().
    explicit CNetwork(unsigned nIndex);
    ~CNetwork();

    /// Where readers are unless their configuration says otherwise. Made on first use, and never destroyed.
    static CNetwork& Default();
    static bool IsPrivate();

    uint32_t HostAddress() const { return IsPrivate() ? Address(1) : Ip(127, 0, 0, 1); }
    uint32_t SubnetMask() const { return IsPrivate() ? Ip(255, 255, 255, 0) : Ip(255, 0, 0, 0); }

    /// An address of this subnet. Readers take 10 to 199 by themselves; 200 to 250 are free for tests.
    uint32_t Address(uint8_t nLast) const;

    /// A far address that belongs to no reader, for playing a foreign host.
    uint32_t StrangerAddress() const { return Address(254); }

    /// Gives the host one more address on this cable, which lists as an interface of its own.
    void AddHostAddress(uint32_t nAddress);
    void SetMtu(unsigned nMtu);

    /// Sockets on the far side. The address need not be attached yet; port 0 picks a free one.
    CSocket OpenUdp(Endpoint local) const;
    CSocket OpenTcp(Endpoint local) const;

    /// The lowest reader address that is not reserved.
    uint32_t Reserve();
    void Unreserve(uint32_t nAddress);

    /// Packets to and from a far address pass only while it is attached. Both calls count.
    void Attach(uint32_t nAddress);
    void Detach(uint32_t nAddress);

private:
    void LayCable();
    CSocket OpenFar(int nDomain, int nType) const;
    CSocket OpenBound(int nType, Endpoint local) const;

    const unsigned m_nIndex;
    CSocket m_farNamespace;
    CNetlink m_host;
    CNetlink m_far;
    int m_nHostLink = 0;

    std::mutex m_mutex;
    std::vector<uint32_t> m_reserved;
    std::map<uint32_t, unsigned> m_attached;
    unsigned m_nAliases = 0;
};

}  // namespace sim

#define SKIP_WITHOUT_PRIVATE_NETWORK()                                                                                 \
    if (!::sim::CNetwork::IsPrivate())                                                                                 \
    GTEST_SKIP() << "This needs a network namespace, which the kernel refused."
