#include "NetModule/ZqTcpServerModule.h"

#include "common/Ipv4.h"
#include "common/Log.h"

namespace {

constexpr uint32_t kMaxRecvBufSize = 0xF00000;
constexpr size_t kMaxInterfaces = 64;
constexpr int kBacklog = 5;
constexpr uint32_t kAcceptRetryMs = 50;

bool IsLocalAddress(uint32_t nAddress)
{
    return nAddress != INADDR_ANY && std::ranges::count(ListLocalAddresses(kMaxInterfaces), nAddress) != 0;
}

int CountOrError(ssize_t nResult)
{
    return nResult < 0 ? kTcpSocketError : static_cast<int>(nResult);
}

}  // namespace

CZqTcpServerModule::CZqTcpServerModule(uint32_t nAddress, uint16_t nPort, uint32_t nRecvBufSize)
    : m_nPort(nPort), m_nRecvBufSize(static_cast<int>(std::min(nRecvBufSize, kMaxRecvBufSize)))
{
    if (IsLocalAddress(nAddress))
        Listen(nAddress);
}

void CZqTcpServerModule::SetAcceptCallBack(AcceptCallBack callback)
{
    std::lock_guard lock(m_callBackMutex);
    m_acceptCallBack = std::move(callback);
}

int CZqTcpServerModule::Listen(uint32_t nAddress)
{
    Stop();

    // Non-blocking, since a peer can give up between the wait and the accept.
    CDescriptor listener(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const sockaddr_in local = ToSockaddr(nAddress, m_nPort);
    if (!listener || !SetSocketOption(listener.Get(), SOL_SOCKET, SO_RCVBUF, m_nRecvBufSize) ||
        bind(listener.Get(), AsSockaddr(local), sizeof local) != 0 || listen(listener.Get(), kBacklog) != 0)
        return kTcpFailed;

    m_listener = std::move(listener);
    m_nAddress = nAddress;
    m_nPort = PortOf(LocalEndpoint(m_listener.Get()));
    m_bRunning = true;
    if (m_acceptThread.Start([this] { AcceptThread(); }, CThread::Priority::RealTime))
        return 0;
    Stop();
    return kTcpFailed;
}

int CZqTcpServerModule::SetServerIp(uint32_t nAddress)
{
    if (nAddress != INADDR_ANY && !IsLocalAddress(nAddress))
        return kTcpFailed;
    return m_listener && nAddress == m_nAddress ? 0 : Listen(nAddress);
}

void CZqTcpServerModule::Stop()
{
    m_bRunning = false;
    if (m_listener)
        shutdown(m_listener.Get(), SHUT_RDWR);  // Ends the thread's wait.
    m_acceptThread.Join();
    m_listener.Close();
    m_nAddress = 0;
}

void CZqTcpServerModule::AcceptThread()
{
    while (m_bRunning)
    {
        WaitReadable(m_listener.Get(), Deadline::AfterMs(kWaitForever));

        sockaddr_in peer{};
        socklen_t nPeerSize = sizeof peer;
        CDescriptor connection(accept4(m_listener.Get(), AsSockaddr(peer), &nPeerSize, SOCK_CLOEXEC));
        if (!connection)
        {
            // Every failure may pass. A lack of descriptors leaves the listener readable, hence the pause.
            if (m_bRunning && errno != EAGAIN && errno != EINTR && errno != ECONNABORTED)
                SleepMs(kAcceptRetryMs);
            continue;
        }

        std::lock_guard lock(m_callBackMutex);
        if (m_acceptCallBack)
            m_acceptCallBack(std::move(connection), peer);
    }
}

int CZqTcpServerModule::TCP_ReadnTimeout(int nSocket, std::span<uint8_t> buffer, int64_t nTimeoutUs)
{
    if (nSocket < 0)
    {
        ZQ_LOG_ERROR("", "sdk: Tcp nSocket < 0, close socket id (%d)", nSocket);
        return kTcpFailed;
    }

    const TcpTransfer result = TcpRead(nSocket, buffer, nTimeoutUs);
    switch (result.eEnd)
    {
    case TcpTransfer::kComplete:
        return result.nBytes;
    case TcpTransfer::kTimedOut:
        ZQ_LOG_ERROR("", "sdk: TCP select return 0 \xA3\xAClen:[%d]", result.nBytes);  // A full-width comma in GBK.
        return result.nBytes;
    case TcpTransfer::kWaitFailed:
        ZQ_LOG_ERROR("", "TCP select nRet[%#x], Error[%d]", -1, result.nErrno);
        break;
    case TcpTransfer::kSocketFailed:
        ZQ_LOG_ERROR("", "sdk: tcp recv is less zero ,ZQ_WSAGetLastError (%d)", result.nErrno);
        break;
    case TcpTransfer::kPeerClosed:
        ZQ_LOG_ERROR("", "sdk: tcp recv is zero, ZQ_WSAGetLastError (%d)", result.nErrno);
        break;
    }
    return kTcpFailed;
}

int CZqTcpServerModule::SendAll(int nSocket, ByteView bytes)
{
    const TcpTransfer result = TcpWrite(nSocket, bytes, kWaitForever);
    return result.eEnd == TcpTransfer::kComplete ? result.nBytes : kTcpSocketError;
}

int CZqTcpServerModule::Send(int nSocket, ByteView bytes, int64_t nTimeoutUs)
{
    if (WaitWritable(nSocket, Deadline::AfterUs(nTimeoutUs)) == Readiness::TimedOut)
        return kTimedOut;
    return CountOrError(send(nSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT));
}

int CZqTcpServerModule::Receive(int nSocket, std::span<uint8_t> buffer, int64_t nTimeoutUs) const
{
    if (WaitReadable(nSocket, Deadline::AfterUs(nTimeoutUs)) == Readiness::TimedOut)
        return kTimedOut;
    return CountOrError(recv(nSocket, buffer.data(), std::min<size_t>(buffer.size(), m_nRecvBufSize), MSG_DONTWAIT));
}

void CZqTcpServerModule::CloseClient(CDescriptor& socket)
{
    shutdown(socket.Get(), SHUT_RDWR);
    socket.Close();
}
