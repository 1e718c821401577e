#include "simulator/Network.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <stdexcept>
#include <thread>

namespace sim {
namespace {

constexpr int kLoopbackLink = 1;

/// Unlike any index on the host's side: older kernels are up to a second late with the carrier when the two are equal.
constexpr int kFarLink = 1000;

constexpr unsigned kFirstSpareIndex = 100;
constexpr uint8_t kFirstReader = 10;
constexpr uint8_t kLastReader = 199;

std::string InterfaceName(unsigned nIndex)
{
    return "eth" + std::to_string(nIndex);
}

CSocket CurrentNamespace()
{
    return CSocket(Checked(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC), "opening the network namespace"));
}

/// Takes the thread back to its network namespace at the end of the scope.
class CExcursion
{
public:
    ~CExcursion()
    {
        if (setns(m_home.Descriptor(), CLONE_NEWNET) != 0)
            std::abort();
    }

private:
    const CSocket m_home = CurrentNamespace();
};

CSocket NewNamespace()
{
    const CExcursion excursion;
    Checked(unshare(CLONE_NEWNET), "making a nested network namespace");
    return CurrentNamespace();
}

CSocket NewSocket(int nDomain, int nType)
{
    return CSocket(Checked(socket(nDomain, nType | SOCK_CLOEXEC, 0), "socket"));
}

/// A new namespace inherits the machine's filter, which would hide a reader that sits in a foreign subnet.
void AcceptAnySource(const std::string& interface)
{
    for (const std::string& name : {std::string("all"), interface})
        std::ofstream("/proc/sys/net/ipv4/conf/" + name + "/rp_filter") << 0;
}

/// Index 0, unless another process in this namespace has it, or had it until a moment ago.
unsigned DefaultIndex()
{
    unsigned nIndex = 0;
    while (CNetwork::IsPrivate() && if_nametoindex(InterfaceName(nIndex).c_str()) != 0)
        nIndex = std::max(nIndex + 1, kFirstSpareIndex);
    return nIndex;
}

}  // namespace

CNetwork::CNetwork(unsigned nIndex) : m_nIndex(nIndex)
{
    if (IsPrivate())
        LayCable();
}

CNetwork::~CNetwork()
{
    if (IsPrivate())
        m_host.DeleteLink(m_nHostLink);
}

CNetwork& CNetwork::Default()
{
    static CNetwork* const pNetwork = new CNetwork(DefaultIndex());
    return *pNetwork;
}

bool CNetwork::IsPrivate()
{
    const char* value = std::getenv("ZQ_PRIVATE_NET");
    return value && std::string_view(value) == "1";
}

uint32_t CNetwork::Address(uint8_t nLast) const
{
    const auto nSubnet = static_cast<uint8_t>(10 + m_nIndex);
    return IsPrivate() ? Ip(192, 168, nSubnet, nLast) : Ip(127, 0, nSubnet, nLast);
}

void CNetwork::LayCable()
{
    const std::string name = InterfaceName(m_nIndex);
    m_farNamespace = NewNamespace();
    m_host = CNetlink(NewSocket(AF_NETLINK, SOCK_RAW));
    m_far = CNetlink(OpenFar(AF_NETLINK, SOCK_RAW));

    m_nHostLink = kFarLink + 1 + static_cast<int>(m_nIndex);
    m_host.AddVethPair(name, m_nHostLink, m_farNamespace, kFarLink);
    AcceptAnySource(name);
    m_far.SetUp(kLoopbackLink);
    m_far.SetUp(kFarLink);
    m_host.SetUp(m_nHostLink);
    while (!m_host.IsRunning(m_nHostLink) || !m_far.IsRunning(kFarLink))
        std::this_thread::sleep_for(milliseconds(1));

    m_host.AddAddress(m_nHostLink, {HostAddress(), 24});

    // Far addresses have no subnet, so that each can come and go alone. The stranger's keeps the route in place.
    m_far.AddAddress(kFarLink, {StrangerAddress()});
    m_far.AddDefaultRoute(kFarLink);
}

void CNetwork::AddHostAddress(uint32_t nAddress)
{
    const std::lock_guard lock(m_mutex);
    m_host.AddAddress(m_nHostLink, {nAddress, 24, InterfaceName(m_nIndex) + ':' + std::to_string(++m_nAliases)});
}

void CNetwork::SetMtu(unsigned nMtu)
{
    const std::lock_guard lock(m_mutex);
    m_host.SetMtu(m_nHostLink, nMtu);
    m_far.SetMtu(kFarLink, nMtu);
}

CSocket CNetwork::OpenFar(int nDomain, int nType) const
{
    if (!IsPrivate())
        return NewSocket(nDomain, nType);

    const CExcursion excursion;
    Checked(setns(m_farNamespace.Descriptor(), CLONE_NEWNET), "entering the readers' network namespace");
    return NewSocket(nDomain, nType);
}

CSocket CNetwork::OpenBound(int nType, Endpoint local) const
{
    CSocket socket = OpenFar(AF_INET, nType);
    socket.SetOption(IPPROTO_IP, IP_FREEBIND, 1);
    if (local.nPort != 0)  // All readers hear the broadcasts, and two may share an address.
        socket.SetOption(SOL_SOCKET, nType == SOCK_DGRAM ? SO_REUSEADDR : SO_REUSEPORT, 1);
    socket.Bind(local);
    return socket;
}

CSocket CNetwork::OpenUdp(Endpoint local) const
{
    CSocket socket = OpenBound(SOCK_DGRAM, local);
    socket.SetOption(SOL_SOCKET, SO_BROADCAST, 1);
    return socket;
}

CSocket CNetwork::OpenTcp(Endpoint local) const
{
    CSocket socket = OpenBound(SOCK_STREAM | SOCK_NONBLOCK, local);
    socket.SetOption(IPPROTO_TCP, TCP_NODELAY, 1);
    return socket;
}

uint32_t CNetwork::Reserve()
{
    const std::lock_guard lock(m_mutex);
    for (uint8_t nLast = kFirstReader; nLast <= kLastReader; ++nLast)
    {
        if (std::ranges::count(m_reserved, Address(nLast)) == 0)
            return m_reserved.emplace_back(Address(nLast));
    }
    throw std::length_error("simulator: the network is full");
}

void CNetwork::Unreserve(uint32_t nAddress)
{
    const std::lock_guard lock(m_mutex);
    std::erase(m_reserved, nAddress);
}

void CNetwork::Attach(uint32_t nAddress)
{
    const std::lock_guard lock(m_mutex);
    if (++m_attached[nAddress] == 1 && IsPrivate())
        m_far.AddAddress(kFarLink, {nAddress});
}

void CNetwork::Detach(uint32_t nAddress)
{
    const std::lock_guard lock(m_mutex);
    if (--m_attached[nAddress] == 0 && IsPrivate())
        m_far.DeleteAddress(kFarLink, {nAddress});
}

}  // namespace sim
