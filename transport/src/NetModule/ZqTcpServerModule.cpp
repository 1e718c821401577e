#include "NetModule/ZqTcpServerModule.h"

#include "NetModule/TcpRead.h"
#include "common/Ipv4.h"
#include "common/Log.h"

namespace {

constexpr uint32_t kMaxRecvBufSize = 0xF00000;
constexpr size_t kMaxInterfaces = 64;
constexpr int kBacklog = 5;
constexpr uint32_t kAcceptRetryMs = 50;

}  // namespace

CZqTcpServerModule::CZqTcpServerModule(uint32_t nAddress, uint16_t nPort, uint32_t nRecvBufSize)
    : m_nPort(nPort), m_nRecvBufSize(static_cast<int>(std::min(nRecvBufSize, kMaxRecvBufSize)))
{
    if (nAddress != 0 && std::ranges::count(ListLocalAddresses(kMaxInterfaces), nAddress) != 0)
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
        return -1;

    m_listener = std::move(listener);
    m_nAddress = nAddress;
    m_nPort = PortOf(LocalEndpoint(m_listener.Get()));
    m_bRunning = true;
    if (m_acceptThread.Start([this] { AcceptThread(); }, CThread::Priority::RealTime))
        return 0;
    Stop();
    return -1;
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
        return -1;
    }

    const TcpReadResult result = TcpRead(nSocket, buffer, nTimeoutUs);
    switch (result.eEnd)
    {
    case TcpReadResult::kComplete:
        return result.nBytes;
    case TcpReadResult::kTimedOut:
        ZQ_LOG_ERROR("", "sdk: TCP select return 0 \xA3\xAClen:[%d]", result.nBytes);  // A full-width comma in GBK.
        return result.nBytes;
    case TcpReadResult::kWaitFailed:
        ZQ_LOG_ERROR("", "TCP select nRet[%#x], Error[%d]", -1, result.nErrno);
        break;
    case TcpReadResult::kReceiveFailed:
        ZQ_LOG_ERROR("", "sdk: tcp recv is less zero ,ZQ_WSAGetLastError (%d)", result.nErrno);
        break;
    case TcpReadResult::kPeerClosed:
        ZQ_LOG_ERROR("", "sdk: tcp recv is zero, ZQ_WSAGetLastError (%d)", result.nErrno);
        break;
    }
    return -1;
}
