#include "NetModule/DatagramBatch.h"

#include "common/Descriptor.h"

#include <cerrno>

namespace {

/// Holds any datagram; only the pages that are written take memory. With a power of two, all slots would compete
/// for the same cache sets.
constexpr size_t kSlotSize = 0x10000 + 1536;

}  // namespace

bool CDatagramBatch::Allocate()
{
    if (!m_slots.Reserve(kCapacity * kSlotSize))
        return false;
    for (size_t i = 0; i < kCapacity; ++i)
    {
        m_vectors[i] = {m_slots.Data() + i * kSlotSize, kSlotSize};
        m_messages[i].msg_hdr = {&m_sources[i], sizeof m_sources[i], &m_vectors[i], 1};
    }
    return true;
}

int CDatagramBatch::Receive(int nSocket, int nTimeoutMs)
{
    if (!std::exchange(m_bWasFull, false))
    {
        const Readiness readiness = WaitReadable(nSocket, Deadline::AfterMs(nTimeoutMs));
        if (readiness != Readiness::Ready)
            return readiness == Readiness::TimedOut ? 0 : -1;
    }
    const int nCount = recvmmsg(nSocket, m_messages.data(), kCapacity, MSG_DONTWAIT, nullptr);
    m_bWasFull = nCount == kCapacity;
    return nCount < 0 && (errno == EAGAIN || errno == EINTR) ? 0 : nCount;
}

void CDatagramBatch::Drain(int nSocket)
{
    while (Receive(nSocket, 0) == kCapacity)
    {}
}

std::span<const uint8_t> CDatagramBatch::Datagram(int nIndex) const
{
    return {static_cast<const uint8_t*>(m_vectors[nIndex].iov_base), m_messages[nIndex].msg_len};
}
