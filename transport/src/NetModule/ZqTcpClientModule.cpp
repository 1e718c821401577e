#include "NetModule/ZqTcpClientModule.h"

#include "common/Ipv4.h"
#include "common/Log.h"

#include <netinet/tcp.h>

namespace {

constexpr int kSocketBufferSize = 0xA00000;
constexpr int64_t kConnectWaitMs = 1000;

}  // namespace

int CZqTcpClientModule::TCP_InitSocket(bool bListen, uint16_t nLocalPort)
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
                        bind(nSocket, AsSockaddr(local), sizeof local) == 0 &&
                        (!bListen || listen(nSocket, kMaxAccepted) == 0);
    return bReady ? 0 : kTcpFailed;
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
    return kTcpFailed;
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

int CZqTcpClientModule::Accept(int64_t nTimeoutUs)
{
    const auto free = std::ranges::find_if(m_accepted, std::logical_not());
    if (free == m_accepted.end())
        return kTableFull;

    WaitReadable(m_socket.Get(), Deadline::AfterUs(nTimeoutUs));
    *free = CDescriptor(accept4(m_socket.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    return *free ? static_cast<int>(free - m_accepted.begin()) : kTcpFailed;
}

int CZqTcpClientModule::GetSocket(int nIndex) const
{
    return nIndex == kOwnSocket ? m_socket.Get() : m_accepted.at(nIndex).Get();
}

int CZqTcpClientModule::TCP_Writen(ByteView bytes, int64_t nTimeoutUs, int nIndex)
{
    const int nSocket = GetSocket(nIndex);
    if (nSocket < 0)
    {
        ZQ_LOG_ERROR("", "TCP_Writen soceket close nSocket < 0");
        return kTcpFailed;
    }

    const TcpTransfer result = TcpWrite(nSocket, bytes, nTimeoutUs);
    if (result.eEnd == TcpTransfer::kComplete)
        return result.nBytes;
    if (result.eEnd == TcpTransfer::kWaitFailed)
        ZQ_LOG_ERROR("", "TCP_Writen select return -1");
    return result.eEnd == TcpTransfer::kSocketFailed ? kTcpSocketError : kTcpFailed;
}

int CZqTcpClientModule::TCP_RecvTimeout(std::span<uint8_t> buffer, int64_t nTimeoutUs, int nIndex)
{
    const int nSocket = GetSocket(nIndex);
    if (nSocket < 0)
        return kTcpFailed;

    const TcpTransfer result = TcpRead(nSocket, buffer, nTimeoutUs);
    switch (result.eEnd)
    {
    case TcpTransfer::kWaitFailed:
        return kTcpFailed;
    case TcpTransfer::kSocketFailed:
        return kTcpSocketError;
    case TcpTransfer::kPeerClosed:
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
    else if (nRead == kTcpFailed)
        ZQ_LOG_ERROR("", "ZqLynsor test: TcpRecvThreadProc API select return nRet[%d]", errno);
    else if (nRead == kTcpSocketError)
        ZQ_LOG_ERROR("", "The network recv is error (0x%#X) !", errno);
    else if (nRead == kPeerClosed)
        ZQ_LOG_ERROR("", "The network recv is error nRecvn = 0, error(0x%#X) !", errno);
    return nRead == kPeerClosed ? kTcpFailed : nRead;
}

bool CZqTcpClientModule::HasEnded() const
{
    uint8_t nNext = 0;
    const ssize_t nPeeked = recv(m_socket.Get(), &nNext, 1, MSG_PEEK);
    return nPeeked == 0 || (nPeeked < 0 && errno != EAGAIN && errno != EINTR);
}

size_t CZqTcpClientModule::Peek(std::span<uint8_t> buffer) const
{
    const ssize_t nPeeked = recv(m_socket.Get(), buffer.data(), buffer.size(), MSG_PEEK | MSG_DONTWAIT);
    return nPeeked > 0 ? static_cast<size_t>(nPeeked) : 0;
}

void CZqTcpClientModule::Shutdown()
{
    m_bShutDown = true;
    m_shutDownEvent.Set();
    shutdown(m_socket.Get(), SHUT_RDWR);
}

void CZqTcpClientModule::ReleaseSocket(int nIndex)
{
    if (nIndex != kOwnSocket)
    {
        m_accepted.at(nIndex).Close();
        return;
    }
    m_socket.Close();
    m_accepted = {};
}

void CZqTcpClientModule::StopLingering()
{
    const linger none{.l_onoff = 0, .l_linger = 0};
    setsockopt(m_socket.Get(), SOL_SOCKET, SO_LINGER, &none, sizeof none);
}

void CZqTcpClientModule::CloseSocket()
{
    if (!m_socket)
        return;
    const int nSocket = m_socket.Get();
    shutdown(nSocket, SHUT_RDWR);
    m_socket.Close();
    ZQ_LOG_INFO("", "ReredURA: closesocket socket success.] Socket:[%d] . ", nSocket);
}
