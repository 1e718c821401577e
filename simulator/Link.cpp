/*
 * Keeps an address attached to the network while the link is both plugged in and powered; the
 * setters take the mutex, then Update acts if that state changed.
 */
#include "simulator/Link.h"

namespace sim {

CLink::CLink(CNetwork& network, uint32_t nAddress)
    : m_network(network), m_nReserved(network.Reserve()), m_nAddress(nAddress != 0 ? nAddress : m_nReserved)
{}

CLink::~CLink()
{
    // Detaches the address if the link is still up, before the reserved number goes back.
    SetPowered(false);
    m_network.Unreserve(m_nReserved);
}

void CLink::SetAddress(uint32_t nAddress)
{
    const std::lock_guard lock(m_mutex);
    if (m_bUp)
    {
        m_network.Attach(nAddress);
        m_network.Detach(m_nAddress);
    }
    m_nAddress = nAddress;
}

void CLink::SetPlugged(bool bPlugged)
{
    const std::lock_guard lock(m_mutex);
    m_bPlugged = bPlugged;
    Update();
}

void CLink::SetPowered(bool bPowered)
{
    const std::lock_guard lock(m_mutex);
    m_bPowered = bPowered;
    Update();
}

void CLink::Update()
{
    const bool bUp = m_bPlugged && m_bPowered;
    // The exchange returns the previous state, so repeating a setting does not attach or detach
    // twice.
    if (m_bUp.exchange(bUp) == bUp)
        return;
    if (bUp)
        m_network.Attach(m_nAddress);
    else
        m_network.Detach(m_nAddress);
}

}  // namespace sim
