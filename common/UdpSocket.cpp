#include "common/UdpSocket.h"

#include "common/Ipv4.h"

namespace {

constexpr size_t kMaxInterfaces = 32;
constexpr uint32_t kMaxReceiveSize = 0x100000;
constexpr int kKernelBufferSize = 0xA00000;

uint32_t ToStatus(Readiness readiness)
{
    if (readiness == Readiness::Ready)
        return 0;
    return readiness == Readiness::TimedOut ? CUdpSocket::kTimedOut : CUdpSocket::kWaitFailed;
}

bool IsLocal(uint32_t nAddress)
{
    const auto addresses = CUdpSocket::GetLocalIpList();
    return nAddress == INADDR_ANY || nAddress == INADDR_LOOPBACK ||
           std::find(addresses.begin(), addresses.end(), nAddress) != addresses.end();
}

}  // namespace

CUdpSocket::CUdpSocket(uint32_t nLocalAddress, uint16_t nLocalPort, uint32_t nReceiveSize)
    : m_nLocalPort(nLocalPort), m_received(std::min(nReceiveSize, kMaxReceiveSize)),
      m_nSetupStatus(SelectLocalIp(nLocalAddress))
{}

uint32_t CUdpSocket::GetLocalAddress() const
{
    std::lock_guard lock(m_mutex);
    return m_nLocalAddress;
}

uint16_t CUdpSocket::GetLocalPort() const
{
    std::lock_guard lock(m_mutex);
    return m_nLocalPort;
}

std::vector<uint32_t> CUdpSocket::GetLocalIpList()
{
    return ListLocalAddresses(kMaxInterfaces);
}

uint32_t CUdpSocket::SelectLocalIp(uint32_t nAddress)
{
    std::lock_guard lock(m_mutex);
    if (m_socket && nAddress == m_nLocalAddress)
        return 0;
    return IsLocal(nAddress) ? Open(nAddress) : kBadArgument;
}

uint32_t CUdpSocket::Open(uint32_t nAddress)
{
    m_nLocalAddress = nAddress;
    m_socket.Close();

    CDescriptor fresh(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fresh)
        return kCreateFailed;
    if (!SetSocketOption(fresh.Get(), SOL_SOCKET, SO_BROADCAST, 1) ||
        !SetSocketOption(fresh.Get(), SOL_SOCKET, SO_REUSEADDR, 1))
        return kOptionRefused;
    SetSocketOption(fresh.Get(), SOL_SOCKET, SO_RCVBUF, kKernelBufferSize);
    const sockaddr_in local = ToSockaddr(nAddress, m_nLocalPort);
    if (bind(fresh.Get(), AsSockaddr(local), sizeof local) != 0)
        return kBindFailed;

    m_nLocalPort = PortOf(LocalEndpoint(fresh.Get()));
    m_socket = std::move(fresh);
    return 0;
}

uint32_t CUdpSocket::Send(UDP_SEND_RECORD& record)
{
    std::lock_guard lock(m_mutex);
    record.nStatus = m_nSetupStatus;
    if (!m_socket || record.nLength == 0)
        return kNotReady;
    if (record.bWait)
    {
        if (const uint32_t nRet = ToStatus(WaitWritable(m_socket.Get(), Deadline::AfterUs(record.nTimeoutUs))))
            return nRet;
    }

    const sockaddr_in peer = ToSockaddr(record.nAddress, record.nPort);
    const ssize_t nSent = sendto(m_socket.Get(), record.pData, record.nLength, 0, AsSockaddr(peer), sizeof peer);
    if (nSent < 0)
        return kSendFailed;
    record.nLength = static_cast<uint32_t>(nSent);
    return 0;
}

uint32_t CUdpSocket::Recv(UDP_RECV_RECORD& record)
{
    std::lock_guard lock(m_mutex);
    record.pData = m_received.data();
    record.nStatus = m_nSetupStatus;
    if (record.bWait)
    {
        if (!m_socket)
            return kNotReady;
        if (m_received.empty())
            return kBadArgument;
        if (const uint32_t nRet = ToStatus(WaitReadable(m_socket.Get(), Deadline::AfterUs(record.nTimeoutUs))))
            return nRet;
    }

    sockaddr_in peer{};
    socklen_t nPeerSize = sizeof peer;
    const ssize_t nLength =
        recvfrom(m_socket.Get(), m_received.data(), m_received.size(), 0, AsSockaddr(peer), &nPeerSize);
    if (nLength < 0)
        return kReceiveFailed;
    record.nLength = static_cast<int32_t>(nLength);
    record.nAddress = AddressOf(peer);
    record.nPort = PortOf(peer);
    return 0;
}
