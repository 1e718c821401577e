#pragma once

#include "common/ByteReader.h"
#include "common/Descriptor.h"
#include "common/Event.h"

#include <atomic>
#include <netinet/in.h>

/// One outgoing TCP connection. It has one user at a time, but any thread may call Shutdown.
class CZqTcpClientModule
{
public:
    static constexpr int kFailed = -1;  ///< No socket, a failed wait or connect, or a peer that takes nothing.
    static constexpr int kPeerClosed = -2;
    static constexpr int kSocketError = -3;

    /// 0 or kFailed. Call it before the object is shared.
    int TCP_InitSocket(uint16_t nLocalPort);

    /// 0 or kFailed, after at most nRetries more attempts a second apart.
    int TCP_ConnectSeverTimeout(const sockaddr_in& server, int nRetries);

    /// The length or a failure. The time-out bounds each wait for room, not the whole write.
    int TCP_Writen(ByteView bytes, int64_t nTimeoutUs);

    /// The length, fewer bytes after a silence of nTimeoutUs, or a failure.
    int TCP_RecvTimeout(std::span<uint8_t> buffer, int64_t nTimeoutUs);
    /// The same, but it logs its failures and gives kFailed when the peer has closed.
    int TCP_ReadnTimeout(std::span<uint8_t> buffer, int64_t nTimeoutUs);

    /// True when the connection has ended and nothing is left to read.
    bool HasEnded() const;

    /// Ends the operation that is running, and fails all later ones.
    void Shutdown();

private:
    bool Connect(const sockaddr_in& server);

    CDescriptor m_socket;
    std::atomic<bool> m_bShutDown{false};
    CEvent m_shutDownEvent;
};
