#pragma once

#include "common/AlignedBuffer.h"

#include <array>
#include <netinet/in.h>
#include <sys/socket.h>

/// Room for the datagrams of one system call. At a stream's packet rate, a call for each costs several times the CPU.
class CDatagramBatch
{
public:
    static constexpr int kCapacity = 64;

    CDatagramBatch() = default;
    CDatagramBatch(const CDatagramBatch&) = delete;
    CDatagramBatch& operator=(const CDatagramBatch&) = delete;

    [[nodiscard]] bool Allocate();

    /// Takes what is queued, waiting for the first datagram if need be. Returns how many, or -1 with errno set.
    int Receive(int nSocket, int nTimeoutMs);

    /// Throws away what is queued.
    void Drain(int nSocket);

    std::span<const uint8_t> Datagram(int nIndex) const;
    uint16_t SourcePort(int nIndex) const { return ntohs(m_sources[nIndex].sin_port); }

private:
    CAlignedBuffer m_slots;
    std::array<iovec, kCapacity> m_vectors{};
    std::array<sockaddr_in, kCapacity> m_sources{};
    std::array<mmsghdr, kCapacity> m_messages{};
    bool m_bWasFull = false;
};
