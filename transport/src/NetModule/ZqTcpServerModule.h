#pragma once

#include "NetModule/TcpTransfer.h"
#include "common/Descriptor.h"
#include "common/Mutex.h"
#include "common/Thread.h"

#include <netinet/in.h>

/// Listens on one local address, and hands each connection to a callback on a thread of its own.
/// The owner serialises the calls that change the listener.
class CZqTcpServerModule
{
public:
    static constexpr int kTimedOut = -2;

    /// The callback owns the socket.
    using AcceptCallBack = std::function<void(CDescriptor socket, const sockaddr_in& peer)>;

    /// Listens at once if a local interface has the address; GetServerPort tells whether that worked. Port 0 lets the
    /// system choose. Accepted sockets inherit the receive buffer size.
    CZqTcpServerModule(uint32_t nAddress, uint16_t nPort, uint32_t nRecvBufSize);
    ~CZqTcpServerModule() { Stop(); }

    /// Connections that come before this are closed.
    void SetAcceptCallBack(AcceptCallBack callback);

    /// 0, or kTcpFailed and no listening socket. The port stays the same.
    int Listen(uint32_t nAddress);
    /// Moves the server to another local address, or to all of them for 0. Any other address changes nothing.
    int SetServerIp(uint32_t nAddress);

    /// No callback runs once this has returned. Not for the callback itself.
    void Stop();

    /// 0 while not listening.
    uint32_t GetServerIp() const { return m_nAddress; }
    uint16_t GetServerPort() const { return m_listener ? m_nPort : 0; }

    /// The buffer's length, fewer bytes after a silence of nTimeoutUs, or kTcpFailed once the connection has ended.
    static int TCP_ReadnTimeout(int nSocket, std::span<uint8_t> buffer, int64_t nTimeoutUs);
    /// The length or kTcpSocketError, however long the peer takes.
    static int SendAll(int nSocket, ByteView bytes);

    /// One wait (kWaitForever for no limit) and one system call: its count, kTimedOut or kTcpSocketError.
    static int Send(int nSocket, ByteView bytes, int64_t nTimeoutUs);
    int Receive(int nSocket, std::span<uint8_t> buffer, int64_t nTimeoutUs) const;

    /// Ends an accepted connection in both directions, and closes it.
    static void CloseClient(CDescriptor& socket);

private:
    void AcceptThread();

    uint32_t m_nAddress = 0;
    uint16_t m_nPort;
    const int m_nRecvBufSize;
    CDescriptor m_listener;

    CMutex m_callBackMutex;
    AcceptCallBack m_acceptCallBack;

    std::atomic<bool> m_bRunning{false};
    CThread m_acceptThread;
};
