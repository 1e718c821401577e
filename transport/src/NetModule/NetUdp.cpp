#include "NetModule/NetUdp.h"

#include "common/Ipv4.h"
#include "common/Log.h"
#include "common/Text.h"

#include <cerrno>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <sys/ioctl.h>

namespace {

constexpr size_t kMaxInterfaces = 64;
constexpr int kMainReceiveBuffer = 0xF00000;
constexpr int kSlotReceiveBuffer = 0x100000;
constexpr int kDefaultMtu = 1500;
constexpr int kMaxDrained = 65536;  // A peer that keeps sending must not hold a drain for ever.

CDescriptor OpenSocket()
{
    return CDescriptor(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
}

bool Enable(const CDescriptor& socket, int nOption)
{
    return SetSocketOption(socket.Get(), SOL_SOCKET, nOption, 1);
}

bool Bind(const CDescriptor& socket, uint32_t nIp, uint16_t nPort)
{
    const sockaddr_in local = ToSockaddr(nIp, nPort);
    return bind(socket.Get(), AsSockaddr(local), sizeof local) == 0;
}

/// Without a destination, to the peer that the socket is connected to.
int Send(const CDescriptor& socket, const void* pData, size_t nLength, const sockaddr_in* pDestination)
{
    const sockaddr* pAddress = pDestination ? AsSockaddr(*pDestination) : nullptr;
    const socklen_t nSize = pDestination ? sizeof *pDestination : 0;
    return static_cast<int>(TEMP_FAILURE_RETRY(sendto(socket.Get(), pData, nLength, 0, pAddress, nSize)));
}

/// Never waits: a socket that polled as ready can still lose its datagram to a bad checksum.
int Receive(int nSocket, void* pBuffer, size_t nLength, uint32_t* pnSourceIp, uint16_t* pnSourcePort)
{
    sockaddr_in source{};
    socklen_t nSize = sizeof source;
    const auto nRead = static_cast<int>(recvfrom(nSocket, pBuffer, nLength, MSG_DONTWAIT, AsSockaddr(source), &nSize));
    if (nRead >= 0 && pnSourceIp)
        *pnSourceIp = AddressOf(source);
    if (nRead >= 0 && pnSourcePort)
        *pnSourcePort = PortOf(source);
    return nRead;
}

/// A directed broadcast is taken in the classful sense: a.b.255.255 is for the interfaces a.b.x.x.
bool IsOnNetworkOf(uint32_t nInterfaceIp, uint32_t nDestination)
{
    if (nDestination == INADDR_BROADCAST)
        return true;
    for (const uint32_t nHostBits : {0xFFFFFFu, 0xFFFFu, 0xFFu})
    {
        if ((nDestination & nHostBits) == nHostBits)
            return (nInterfaceIp | nHostBits) == nDestination;
    }
    return true;
}

int SetMembership(const CDescriptor& socket, int nOption, uint32_t nGroup, uint32_t nInterfaceIp)
{
    const ip_mreq membership{{htonl(nGroup)}, {htonl(nInterfaceIp)}};
    return setsockopt(socket.Get(), IPPROTO_IP, nOption, &membership, sizeof membership);
}

/// Tries the port asked for, and falls back to the old one and then to any.
template <typename Open>
int MoveToPort(uint16_t nOldPort, uint16_t nNewPort, Open open)
{
    if (nNewPort == nOldPort || open(nNewPort) == 0)
        return 0;
    if (open(nOldPort) != 0)
        open(0);
    return -1;
}

}  // namespace

int CNetUdp::UDP_CreateSocket(bool bBroadcast, uint16_t nLocalPort)
{
    m_bBroadcast = bBroadcast;
    m_slots.clear();
    GetInterfaceList();

    const bool bSlotsShareThePort = bBroadcast && nLocalPort != 0;
    if (!ReplaceMainSocket() || (bSlotsShareThePort && !Enable(m_socket, SO_REUSEADDR)) ||
        !Bind(m_socket, INADDR_ANY, nLocalPort))
        return -1;
    if (bSlotsShareThePort)
    {
        for (Slot& slot : m_slots)
            OpenSlot(slot, nLocalPort);
    }

    m_nLocalIp = m_slots.empty() ? 0 : m_slots.back().nAddress;
    m_nLocalPort = PortOf(LocalEndpoint(m_socket.Get()));
    return 0;
}

bool CNetUdp::UDP_BindSocketAll_Linux(Slot& slot, uint16_t nPort)
{
    if (nPort != 0)
    {
        return Enable(slot.broadcastSocket, SO_REUSEADDR) && Bind(slot.broadcastSocket, slot.nAddress, nPort) &&
               Bind(slot.sendSocket, slot.nAddress, 0);
    }
    // Sharing is allowed only after the first bind, or the kernel could choose a port that another pair has.
    return Bind(slot.sendSocket, INADDR_ANY, 0) && Enable(slot.sendSocket, SO_REUSEADDR) &&
           Enable(slot.broadcastSocket, SO_REUSEADDR) &&
           Bind(slot.broadcastSocket, slot.nAddress, PortOf(LocalEndpoint(slot.sendSocket.Get())));
}

/// A slot that cannot be opened stays without sockets, and the other interfaces still work.
void CNetUdp::OpenSlot(Slot& slot, uint16_t nPort) const
{
    if (slot.sendSocket)
        return;

    Slot opened{slot.nAddress, OpenSocket(), OpenSocket()};
    for (const CDescriptor* pSocket : {&opened.sendSocket, &opened.broadcastSocket})
    {
        if (m_bBroadcast && Enable(*pSocket, SO_BROADCAST))
            SetSocketOption(pSocket->Get(), SOL_SOCKET, SO_RCVBUF, kSlotReceiveBuffer);
    }
    if (UDP_BindSocketAll_Linux(opened, nPort))
        slot = std::move(opened);
    else
        ZQ_LOG_AS(kLogError, "UDP_BindSocketAll_Linux", m_deviceTag, "bind failed[%d[%d]", -1, errno);
}

CNetUdp::Slot* CNetUdp::SelectedSlot()
{
    const auto found = std::ranges::find(m_slots, m_nSelectedInterface, &Slot::nAddress);
    if (found == m_slots.end())
        return nullptr;
    OpenSlot(*found, 0);
    return &*found;
}

std::vector<uint32_t> CNetUdp::GetInterfaceList()
{
    const std::vector<uint32_t> addresses = ListLocalAddresses(kMaxInterfaces);
    for (const uint32_t nAddress : addresses)
    {
        if (std::ranges::count(m_slots, nAddress, &Slot::nAddress) == 0)
            m_slots.push_back({nAddress});
    }
    return addresses;
}

bool CNetUdp::ReplaceMainSocket()
{
    m_socket.Close();
    m_socket = OpenSocket();
    m_nPeerIp = 0;
    if (m_socket && m_bBroadcast && !Enable(m_socket, SO_BROADCAST))
    {
        ZQ_LOG_AS(kLogError, "ReCreateSocket", m_deviceTag, "setsockopt support broadcast failed[%x]\r\n", errno);
        return false;
    }
    return static_cast<bool>(m_socket);
}

int CNetUdp::ConnectMainSocket(uint32_t nIp, uint16_t nPort)
{
    const sockaddr_in peer = ToSockaddr(nIp, nPort);
    if (connect(m_socket.Get(), AsSockaddr(peer), sizeof peer) != 0)
        return -1;
    m_nPeerIp = nIp;
    m_nPeerPort = nPort;

    const sockaddr_in local = LocalEndpoint(m_socket.Get());
    m_nLocalIp = AddressOf(local);
    m_nLocalPort = PortOf(local);
    return 0;
}

int CNetUdp::SetConnect(uint32_t nLocalIp, uint16_t nLocalPort, uint32_t nDeviceIp, uint16_t nDevicePort)
{
    m_nSelectedInterface = 0;
    if (!m_socket)
        return -1;
    if (AddressOf(LocalEndpoint(m_socket.Get())) != nLocalIp)
        return ReCreateSocket(nLocalIp, nLocalPort, nDeviceIp, nDevicePort);

    const int nRet = ConnectMainSocket(nDeviceIp, nDevicePort);
    Drain();
    return nRet;
}

int CNetUdp::ReCreateSocket(uint32_t nLocalIp, uint16_t nLocalPort, uint32_t nRemoteIp, uint16_t nRemotePort)
{
    if (!ReplaceMainSocket())
        return -1;
    if (!SetSocketOption(m_socket.Get(), SOL_SOCKET, SO_RCVBUF, kMainReceiveBuffer))
    {
        ZQ_LOG_ERROR(m_deviceTag, "setsockopt set receive buffer size failed[%x]\r\n", errno);
        return -1;
    }
    if (!Bind(m_socket, nLocalIp, nLocalPort))
    {
        ZQ_LOG_ERROR(m_deviceTag, "Socket bind failed, LastError[0x%x]", errno);
        return -1;
    }
    return ConnectMainSocket(nRemoteIp, nRemotePort);
}

int CNetUdp::ReCreateSocket(uint16_t nLocalPort, uint32_t nRemoteIp, uint16_t nRemotePort)
{
    return MoveToPort(m_nLocalPort, nLocalPort,
                      [&](uint16_t nPort) { return ReCreateSocket(m_nLocalIp, nPort, nRemoteIp, nRemotePort); });
}

int CNetUdp::ReCreateSocketForMulti(uint32_t nLocalIp, uint16_t nLocalPort)
{
    if (!ReplaceMainSocket())
        return -1;
    if (!Bind(m_socket, INADDR_ANY, nLocalPort))
    {
        ZQ_LOG_ERROR(m_deviceTag, "Socket bind error, error code[%x]", errno);
        return -1;
    }
    m_nLocalIp = nLocalIp;
    m_nLocalPort = PortOf(LocalEndpoint(m_socket.Get()));
    return 0;
}

int CNetUdp::UDP_AddToMulticastGroup(uint32_t nGroup, uint16_t nLocalPort)
{
    if (MoveToPort(m_nLocalPort, nLocalPort, [&](uint16_t nPort) { return ReCreateSocketForMulti(m_nLocalIp, nPort); }))
        return -1;
    if (const int nRet = SetMembership(m_socket, IP_ADD_MEMBERSHIP, nGroup, m_nLocalIp))
    {
        ZQ_LOG_ERROR(m_deviceTag, "Socket setsockopt(MultiCast Membership) failed, Ret[0x%x], LastError[%d]", nRet,
                     errno);
        return -2;
    }
    return 0;
}

void CNetUdp::UDP_DropMulticastGroup(uint32_t nGroup)
{
    SetMembership(m_socket, IP_DROP_MEMBERSHIP, nGroup, m_nLocalIp);
}

int CNetUdp::UDP_Writen(const void* pData, size_t nLength, uint32_t nIp, uint16_t nPort)
{
    if (!m_socket)
    {
        ZQ_LOG_ERROR(m_deviceTag, "Socket error, Socket[%d]", m_socket.Get());
        return -1;
    }

    const sockaddr_in destination = ToSockaddr(nIp, nPort);
    if (m_nSelectedInterface == 0)
    {
        const bool bToPeer = m_nPeerIp != 0 && nIp == m_nPeerIp && nPort == m_nPeerPort;  // Its route is cached.
        const int nSent = Send(m_socket, pData, nLength, bToPeer ? nullptr : &destination);
        if (nSent <= 0)
            ZQ_LOG_ERROR(m_deviceTag, "sendto errror! , preSend[%d], actually send[%d]", int(nLength), nSent);
        return nSent;
    }

    const Slot* pSlot = SelectedSlot();
    if (!pSlot)
        return 0;
    const int nSent =
        Send(nIp == INADDR_BROADCAST ? pSlot->broadcastSocket : pSlot->sendSocket, pData, nLength, &destination);
    if (nSent <= 0)
    {
        ZQ_LOG_ERROR(m_deviceTag,
                     "Multi socket sendto failed! Index[%d], LastError[%d], preSend[%d], actually send[%d]",
                     int(pSlot - m_slots.data()), errno, int(nLength), nSent);
    }
    return nSent;
}

std::array<pollfd, 2> CNetUdp::ReadSockets()
{
    if (m_nSelectedInterface == 0)
        return {{{m_socket.Get(), POLLIN}, {-1}}};
    if (const Slot* pSlot = SelectedSlot())
        return {{{pSlot->sendSocket.Get(), POLLIN}, {pSlot->broadcastSocket.Get(), POLLIN}}};
    return {{{-1}, {-1}}};
}

int CNetUdp::UDP_ReadnTimeout(void* pBuffer, size_t nLength, uint32_t* pnSourceIp, uint16_t* pnSourcePort,
                              int64_t nTimeoutUs)
{
    auto sockets = ReadSockets();
    if (WaitForAny(sockets, Deadline::AfterUs(nTimeoutUs)) == Readiness::Failed)
    {
        ZQ_LOG_ERROR(m_deviceTag, "UDP_ReadnTimeout Error, select failed! ErrorCode[%d]!", errno);
        return kWaitFailed;
    }

    for (const pollfd& socket : sockets)
    {
        if (socket.revents == 0)
            continue;
        if (const int nRead = Receive(socket.fd, pBuffer, nLength, pnSourceIp, pnSourcePort); nRead >= 0)
            return nRead;
        if (errno != EINTR && errno != EAGAIN)
        {
            ZQ_LOG_ERROR(m_deviceTag, "[UDP_ReadnTimeout]recvfrom failed! LastError[%d]!", errno);
            return kReceiveFailed;
        }
    }
    return 0;
}

void CNetUdp::Drain()
{
    for (const pollfd& socket : ReadSockets())
    {
        // An error left by an earlier peer is reported once, and goes the same way as a datagram.
        for (int i = 0; socket.fd >= 0 && i < kMaxDrained; ++i)
        {
            if (recv(socket.fd, nullptr, 0, MSG_DONTWAIT) < 0 && errno == EAGAIN)
                break;
        }
    }
}

int CNetUdp::UDP_BroadcastWriten(const void* pData, size_t nLength, uint32_t nIp, uint16_t nPort, uint32_t nInterfaceIp)
{
    const sockaddr_in destination = ToSockaddr(nIp, nPort);
    const bool bNamesTheInterface = nInterfaceIp != 0;
    int nResult = -1;
    for (Slot& slot : m_slots)
    {
        if (bNamesTheInterface ? slot.nAddress != nInterfaceIp : !IsOnNetworkOf(slot.nAddress, nIp))
            continue;
        OpenSlot(slot, 0);
        // An interface that is down must not hide the devices on the others.
        nResult = std::max(nResult, Send(slot.broadcastSocket, pData, nLength, &destination));
    }
    return nResult;
}

int CNetUdp::UDP_BroadcastReadnTimeout(void* pBuffer, size_t nLength, uint32_t* pnSourceIp, uint16_t* pnSourcePort,
                                       uint32_t* pnInterfaceIp, int64_t nTimeoutUs)
{
    const uint32_t nWanted = pnInterfaceIp ? *pnInterfaceIp : 0;
    std::vector<pollfd> sockets;
    for (const Slot& slot : m_slots)
    {
        for (const CDescriptor* pSocket : {&slot.sendSocket, &slot.broadcastSocket})
            sockets.push_back({nWanted == 0 || slot.nAddress == nWanted ? pSocket->Get() : -1, POLLIN});
    }

    // An empty or damaged datagram does not end the wait: to the caller, 0 means that the network has gone silent.
    const Deadline deadline = Deadline::AfterUs(nTimeoutUs);
    while (WaitForAny(sockets, deadline) == Readiness::Ready)
    {
        for (size_t i = 0; i < sockets.size(); ++i)
        {
            const int nRead =
                sockets[i].revents ? Receive(sockets[i].fd, pBuffer, nLength, pnSourceIp, pnSourcePort) : 0;
            if (nRead <= 0)
                continue;
            if (pnInterfaceIp)
                *pnInterfaceIp = m_slots[i / 2].nAddress;
            return nRead;
        }
        if (deadline.Expired())
            break;
    }
    return 0;
}

int CNetUdp::GetLocalMtu(uint32_t nHostIp)
{
    ifaddrs* pFirst = nullptr;
    if (getifaddrs(&pFirst) != 0)
        return kDefaultMtu;
    const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> list(pFirst, freeifaddrs);

    for (const ifaddrs* pEntry = pFirst; pEntry; pEntry = pEntry->ifa_next)
    {
        const std::string_view name = pEntry->ifa_name;
        if (!pEntry->ifa_addr || pEntry->ifa_addr->sa_family != AF_INET ||
            AddressOf(*reinterpret_cast<const sockaddr_in*>(pEntry->ifa_addr)) != nHostIp ||
            !(name.starts_with("et") || name.starts_with("en")))
            continue;

        ifreq request{};
        CopyText(request.ifr_name, name);
        if (ioctl(OpenSocket().Get(), SIOCGIFMTU, &request) == 0)
            return request.ifr_mtu;
    }
    return kDefaultMtu;
}

uint16_t CNetUdp::FindFreePort()
{
    const CDescriptor scratch = OpenSocket();
    return Bind(scratch, INADDR_ANY, 0) ? PortOf(LocalEndpoint(scratch.Get())) : 0;
}

uint16_t CNetUdp::Checksum(ByteView bytes)
{
    uint32_t nSum = 0;
    for (ByteReader in(bytes); in.Remaining() > 0;)
    {
        nSum += in.Remaining() > 1 ? in.U16Be() : in.U8() << 8;
        nSum = (nSum & UINT16_MAX) + (nSum >> 16);
    }
    return static_cast<uint16_t>(~nSum);
}
