#pragma once

#include "simulator/Network.h"

#include <atomic>

namespace sim {

/// One reader's place on a network: its address, and whether its cable is plugged in.
class CLink
{
public:
    /// Address 0 takes a free one. The link starts down.
    CLink(CNetwork& network, uint32_t nAddress);
    ~CLink();

    CNetwork& Network() const { return m_network; }
    uint32_t Address() const { return m_nAddress; }

    /// Distinct among the links that exist, whatever their addresses.
    uint16_t Number() const { return static_cast<uint16_t>(m_nReserved); }
    bool IsUp() const { return m_bUp; }

    void SetAddress(uint32_t nAddress);
    void SetPlugged(bool bPlugged);
    void SetPowered(bool bPowered);

    CSocket OpenUdp(uint16_t nPort = 0) const { return m_network.OpenUdp({m_nAddress, nPort}); }
    CSocket OpenTcp(uint16_t nPort = 0) const { return m_network.OpenTcp({m_nAddress, nPort}); }

private:
    void Update();

    CNetwork& m_network;
    const uint32_t m_nReserved;
    std::atomic<uint32_t> m_nAddress;
    std::atomic<bool> m_bUp = false;

    std::mutex m_mutex;
    bool m_bPlugged = true;
    bool m_bPowered = false;
};

}  // namespace sim
