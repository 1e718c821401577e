#include "NetModule/ZqTcpClientModule.h"

#include "NetModule/TcpRead.h"
#include "common/Ipv4.h"
#include "common/Log.h"

#include <netinet/tcp.h>

namespace {

constexpr int kSocketBufferSize = 0xA00000;
constexpr int64_t kConnectWaitMs = 1000;

}  // namespace

int CZqTcpClientModule::TCP_InitSocket(uint16_t nLocalPort)
{
    m_socket = CDescriptor(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int nSocket = m_socket.Get();
    const linger oneSecond{.l_onoff = 1, .l_linger = 1};
    const sockaddr_in local = ToSockaddr(INADDR_ANY, nLocalPort);
    const bool bReady = m_socket && SetSocketOption(nSocket, SOL_SOCKET, SO_REUSEADDR, 1) &&
                        setsockopt(nSocket, SOL_SOCKET, SO_LINGER, &oneSecond, sizeof oneSecond) == 0 &&
                        SetSocketOption(nSocket, SOL_SOCKET, SO_RCVBUF, kSocketBufferSize) &&
                        SetSocketOption(nSocket, SOL_SOCKET, SO_SNDBUF, kSocketBufferSize) &&
                        SetSocketOption(nSocket, SOL_SOCKET, SO_KEEPALIVE, 1) &&
                        SetSocketOption(nSocket, IPPROTO_TCP, TCP_NODELAY, 1) &&
                        bind(nSocket, AsSockaddr(local), sizeof local) == 0;
    return bReady ? 0 : kFailed;
}

int CZqTcpClientModule::TCP_ConnectSeverTimeout(const sockaddr_in& server, int nRetries)
{
    for (; m_socket && !m_bShutDown; --nRetries)
    {
        if (Connect(server))
            return 0;
        if (nRetries <= 0)
            break;
        m_shutDownEvent.Wait(kConnectWaitMs);
    }
    return kFailed;
}

bool CZqTcpClientModule::Connect(const sockaddr_in& server)
{
    // Asked again, connect tells how the attempt has ended, and makes the socket fit for another if it failed.
    const auto connected = [&] {
        return connect(m_socket.Get(), AsSockaddr(server), sizeof server) == 0 || errno == EISCONN;
    };
    if (connected())
        return true;
    return (errno == EINPROGRESS || errno == EALREADY) &&
           WaitWritable(m_socket.Get(), Deadline::AfterMs(kConnectWaitMs)) == Readiness::Ready && !m_bShutDown &&
           connected();
}

int CZqTcpClientModule::TCP_Writen(ByteView bytes, int64_t nTimeoutUs)
{
    if (!m_socket)
    {
        ZQ_LOG_ERROR("", "TCP_Writen soceket close nSocket < 0");
        return kFailed;
    }

    for (ByteView rest = bytes; !rest.empty();)
    {
        const ssize_t nSent = send(m_socket.Get(), rest.data(), rest.size(), MSG_NOSIGNAL);
        if (nSent >= 0)
        {
            rest = rest.subspan(nSent);
            continue;
        }
        if (errno != EAGAIN && errno != EINTR)
            return kSocketError;

        const Readiness readiness = WaitWritable(m_socket.Get(), Deadline::AfterUs(nTimeoutUs));
        if (readiness == Readiness::Failed)
            ZQ_LOG_ERROR("", "TCP_Writen select return -1");
        if (readiness != Readiness::Ready)
            return kFailed;
    }
    return static_cast<int>(bytes.size());
}

int CZqTcpClientModule::TCP_RecvTimeout(std::span<uint8_t> buffer, int64_t nTimeoutUs)
{
    if (!m_socket)
        return kFailed;

    const TcpReadResult result = TcpRead(m_socket.Get(), buffer, nTimeoutUs);
    switch (result.eEnd)
    {
    case TcpReadResult::kWaitFailed:
        return kFailed;
    case TcpReadResult::kReceiveFailed:
        return kSocketError;
    case TcpReadResult::kPeerClosed:
        return kPeerClosed;
    default:
        return result.nBytes;
    }
}

int CZqTcpClientModule::TCP_ReadnTimeout(std::span<uint8_t> buffer, int64_t nTimeoutUs)
{
    const int nRead = TCP_RecvTimeout(buffer, nTimeoutUs);
    if (!m_socket)
        ZQ_LOG_ERROR("", "nSocket[%d] is error", m_socket.Get());
    else if (nRead == kFailed)
        ZQ_LOG_ERROR("", "ZqLynsor test: TcpRecvThreadProc API select return nRet[%d]", errno);
    else if (nRead == kSocketError)
        ZQ_LOG_ERROR("", "The network recv is error (0x%#X) !", errno);
    else if (nRead == kPeerClosed)
        ZQ_LOG_ERROR("", "The network recv is error nRecvn = 0, error(0x%#X) !", errno);
    return nRead == kPeerClosed ? kFailed : nRead;
}

bool CZqTcpClientModule::HasEnded() const
{
    uint8_t nNext = 0;
    const ssize_t nPeeked = recv(m_socket.Get(), &nNext, 1, MSG_PEEK);
    return nPeeked == 0 || (nPeeked < 0 && errno != EAGAIN && errno != EINTR);
}

void CZqTcpClientModule::Shutdown()
{
    m_bShutDown = true;
    m_shutDownEvent.Set();
    shutdown(m_socket.Get(), SHUT_RDWR);
}
