/*
 * Gives devices IPv4 sockets behind an owning descriptor. SocketAddress turns host-order endpoints
 * into the kernel's network order and back, so callers never swap bytes. Socket options and
 * binding throw through Checked, while sending, receiving and connecting report failure by their
 * return value.
 */
#include "simulator/Socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace sim {
namespace {

constexpr size_t kLargestDatagram = 9216;

struct SocketAddress
{
    explicit SocketAddress(Endpoint endpoint = {})
    {
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = htonl(endpoint.nAddress);
        in.sin_port = htons(endpoint.nPort);
    }

    sockaddr* Pointer() { return reinterpret_cast<sockaddr*>(&in); }
    Endpoint ToEndpoint() const { return {ntohl(in.sin_addr.s_addr), ntohs(in.sin_port)}; }

    sockaddr_in in{};
    socklen_t nSize = sizeof in;
};

}  // namespace

std::string IpText(uint32_t nAddress)
{
    // 0xC0A80001 gives 192 from the top byte, then 168, 0 and 1 from the shifts by 16, 8 and 0.
    std::string text = std::to_string(nAddress >> 24);
    for (const int nShift : {16, 8, 0})
        text += '.' + std::to_string(nAddress >> nShift & 0xFF);
    return text;
}

int Checked(int nResult, const char* what)
{
    if (nResult < 0)
        throw std::system_error(errno, std::generic_category(), std::string("simulator: ") + what);
    return nResult;
}

// The parameter is already a copy of the new owner, so after the swap its destructor closes the
// old descriptor.
CSocket& CSocket::operator=(CSocket other) noexcept
{
    std::swap(m_nDescriptor, other.m_nDescriptor);
    return *this;
}

CSocket::~CSocket()
{
    if (m_nDescriptor >= 0)
        close(m_nDescriptor);
}

void CSocket::SetOption(int nLevel, int nName, int nValue) const
{
    Checked(setsockopt(m_nDescriptor, nLevel, nName, &nValue, sizeof nValue), "setsockopt");
}

void CSocket::Bind(Endpoint local) const
{
    SocketAddress address(local);
    Checked(bind(m_nDescriptor, address.Pointer(), address.nSize), "bind");
}

Endpoint CSocket::Local() const
{
    SocketAddress address;
    getsockname(m_nDescriptor, address.Pointer(), &address.nSize);
    return address.ToEndpoint();
}

Endpoint CSocket::Peer() const
{
    SocketAddress address;
    getpeername(m_nDescriptor, address.Pointer(), &address.nSize);
    return address.ToEndpoint();
}

// A signal restarts the poll with the full limit, so the wait can outlast it. A negative limit
// waits without end.
bool CSocket::Wait(short nEvents, milliseconds limit) const
{
    pollfd entry{m_nDescriptor, nEvents, 0};
    return TEMP_FAILURE_RETRY(poll(&entry, 1, static_cast<int>(limit.count()))) > 0;
}

bool CSocket::SendTo(Endpoint destination, ByteView bytes) const
{
    SocketAddress address(destination);
    return sendto(m_nDescriptor, bytes.data(), bytes.size(), 0, address.Pointer(), address.nSize) >= 0;
}

// A limit of zero takes what is already queued. An empty datagram still counts as received, unlike
// nullopt, and bytes beyond the buffer are cut off.
std::optional<Datagram> CSocket::Receive(milliseconds limit) const
{
    if (limit.count() > 0 && !Wait(POLLIN, limit))
        return std::nullopt;

    uint8_t buffer[kLargestDatagram];
    SocketAddress source;
    const ssize_t nSize = recvfrom(m_nDescriptor, buffer, sizeof buffer, MSG_DONTWAIT, source.Pointer(), &source.nSize);
    if (nSize < 0)
        return std::nullopt;
    return Datagram{source.ToEndpoint(), Bytes(buffer, buffer + nSize)};
}

bool CSocket::Connect(Endpoint peer, milliseconds limit) const
{
    SocketAddress address(peer);
    if (connect(m_nDescriptor, address.Pointer(), address.nSize) == 0)
        return true;
    // The limit applies to a non-blocking descriptor; on a blocking one, connect itself does the
    // waiting.
    if (errno != EINPROGRESS || !Wait(POLLOUT, limit))
        return false;

    // Writability tells that the attempt has ended, not how. SO_ERROR holds the outcome.
    int nError = 0;
    socklen_t nSize = sizeof nError;
    return getsockopt(m_nDescriptor, SOL_SOCKET, SO_ERROR, &nError, &nSize) == 0 && nError == 0;
}

void CSocket::Abort()
{
    // Lingering for zero seconds makes close discard unsent data and reset the connection. The
    // option must be set before the assignment below closes the descriptor.
    const linger atOnce{1, 0};
    if (m_nDescriptor >= 0)
        setsockopt(m_nDescriptor, SOL_SOCKET, SO_LINGER, &atOnce, sizeof atOnce);
    *this = CSocket();
}

}  // namespace sim
