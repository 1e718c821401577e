#pragma once

#include "NetModule/TcpTransfer.h"
#include "common/Descriptor.h"
#include "common/Event.h"

#include <array>
#include <atomic>
#include <netinet/in.h>

/// One TCP socket that connects to a server, or that listens and keeps a table of the connections it accepts.
/// It has one user at a time, but any thread may call Shutdown.
class CZqTcpClientModule
{
public:
    static constexpr int kPeerClosed = -2;
    static constexpr int kTableFull = -2;
    /// In place of the index of an accepted connection.
    static constexpr int kOwnSocket = -1;

    ~CZqTcpClientModule() { CloseSocket(); }

    /// 0 or kTcpFailed. Call it before the object is shared.
    int TCP_InitSocket(bool bListen, uint16_t nLocalPort);

    /// 0 or kTcpFailed, after at most nRetries more attempts a second apart.
    int TCP_ConnectSeverTimeout(const sockaddr_in& server, int nRetries);

    /// The index of the new connection, kTableFull, or kTcpFailed when none came in time.
    int Accept(int64_t nTimeoutUs);
    /// Negative when there is none.
    int GetSocket(int nIndex = kOwnSocket) const;

    /// The length or a failure; kTcpFailed when the peer has taken nothing for nTimeoutUs.
    int TCP_Writen(ByteView bytes, int64_t nTimeoutUs, int nIndex = kOwnSocket);

    /// The length, fewer bytes after a silence of nTimeoutUs, or a failure.
    int TCP_RecvTimeout(std::span<uint8_t> buffer, int64_t nTimeoutUs, int nIndex = kOwnSocket);
    /// The same, but it logs its failures and gives kTcpFailed when the peer has closed.
    int TCP_ReadnTimeout(std::span<uint8_t> buffer, int64_t nTimeoutUs);

    /// True when the connection has ended and nothing is left to read.
    bool HasEnded() const;
    /// Copies what waits to be read, as far as it fits, without taking it and without waiting; 0 when nothing does.
    size_t Peek(std::span<uint8_t> buffer) const;

    /// Ends the operation that is running on the own socket, and fails all later ones.
    void Shutdown();

    /// Closes an accepted connection; with the own socket, all of them go.
    void ReleaseSocket(int nIndex);
    /// The own socket's close then returns at once, and the system ends the connection in the background.
    void StopLingering();
    void CloseSocket();

private:
    static constexpr int kMaxAccepted = 128;

    bool Connect(const sockaddr_in& server);

    CDescriptor m_socket;
    std::array<CDescriptor, kMaxAccepted> m_accepted;
    std::atomic<bool> m_bShutDown{false};
    CEvent m_shutDownEvent;
};
