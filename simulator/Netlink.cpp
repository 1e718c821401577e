/*
 * Sets up network interfaces, addresses and routes by exchanging rtnetlink messages with the
 * kernel. The helpers turn structures into bytes and nest them as attributes; the methods assemble
 * a body from these and pass it to Request. Request adds the message header, sends it and takes
 * the next message read as the answer, so calls sharing a socket must not overlap.
 */
#include "simulator/Netlink.h"

#include <cstring>
#include <linux/rtnetlink.h>
#include <linux/veth.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

namespace sim {
namespace {

// NLM_F_EXCL makes creation fail if the object already exists, instead of accepting it.
constexpr uint16_t kCreate = NLM_F_ACK | NLM_F_CREATE | NLM_F_EXCL;
constexpr uint8_t kMac[] = {0x02, 0x5A, 0x51, 0x00, 0x00, 0x01};

template <typename T>
Bytes BytesOf(const T& value)
{
    return Copy({reinterpret_cast<const uint8_t*>(&value), sizeof value});
}

template <typename T>
T ValueAt(const Bytes& bytes, size_t nOffset)
{
    T value{};
    std::ranges::copy(Slice(bytes, nOffset, sizeof value), reinterpret_cast<uint8_t*>(&value));
    return value;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    CPacket packet;
    // Netlink expects each structure and attribute to start on a 4-byte boundary, hence the
    // padding after each part.
    for (const Bytes& part : parts)
        packet.Append(part).PadToWord();
    return packet.Take();
}

Bytes Attribute(uint16_t nType, const Bytes& value)
{
    // The length covers the head and the value but not the padding: 5 bytes of value give 9, while
    // the attribute occupies 12.
    const rtattr head{static_cast<uint16_t>(RTA_LENGTH(value.size())), nType};
    return Join({BytesOf(head), value});
}

Bytes TextAttribute(uint16_t nType, const std::string& text)
{
    // The extra byte holds the terminating zero.
    return Attribute(nType, CPacket().Text(0, text, text.size() + 1).Take());
}

Bytes Link(int nLink, unsigned nFlagsToSet = 0)
{
    // The change mask equals the flags to set, so the interface's other flags stay as they are.
    return BytesOf(ifinfomsg{.ifi_index = nLink, .ifi_flags = nFlagsToSet, .ifi_change = nFlagsToSet});
}

Bytes AddressBody(int nLink, const CNetlink::Address& address)
{
    const ifaddrmsg head{.ifa_family = AF_INET, .ifa_prefixlen = address.nPrefix, .ifa_index = unsigned(nLink)};
    return Join({BytesOf(head), Attribute(IFA_LOCAL, BytesOf(htonl(address.nAddress))),
                 address.label.empty() ? Bytes() : TextAttribute(IFA_LABEL, address.label)});
}

}  // namespace

void CNetlink::AddVethPair(const std::string& name, int nLink, const CSocket& peerNamespace, int nPeerLink) const
{
    // Both ends can share a name because the peer is created in another namespace. They share the
    // MAC because, with IFF_NOARP, the kernel addresses frames to the sending interface's own MAC,
    // which the peer must accept as its own.
    const Bytes common = Join({TextAttribute(IFLA_IFNAME, name), Attribute(IFLA_ADDRESS, BytesOf(kMac))});
    const Bytes peer =
        Join({Link(nPeerLink, IFF_NOARP), common, Attribute(IFLA_NET_NS_FD, BytesOf(peerNamespace.Descriptor()))});
    const Bytes kind =
        Join({TextAttribute(IFLA_INFO_KIND, "veth"), Attribute(IFLA_INFO_DATA, Attribute(VETH_INFO_PEER, peer))});
    Request(RTM_NEWLINK, kCreate, Join({Link(nLink, IFF_NOARP), common, Attribute(IFLA_LINKINFO, kind)}));
}

void CNetlink::DeleteLink(int nLink) const
{
    Request(RTM_DELLINK, NLM_F_ACK, Link(nLink));
}

void CNetlink::SetUp(int nLink) const
{
    Request(RTM_SETLINK, NLM_F_ACK, Link(nLink, IFF_UP));
}

void CNetlink::SetMtu(int nLink, unsigned nMtu) const
{
    Request(RTM_SETLINK, NLM_F_ACK, Join({Link(nLink), Attribute(IFLA_MTU, BytesOf(nMtu))}));
}

bool CNetlink::IsRunning(int nLink) const
{
    // No acknowledgement is requested, so the reply is the link message itself, with its ifinfomsg
    // right after the netlink header.
    return ValueAt<ifinfomsg>(Request(RTM_GETLINK, 0, Link(nLink)), NLMSG_HDRLEN).ifi_flags & IFF_RUNNING;
}

void CNetlink::AddAddress(int nLink, const Address& address) const
{
    Request(RTM_NEWADDR, kCreate, AddressBody(nLink, address));
}

void CNetlink::DeleteAddress(int nLink, const Address& address) const
{
    Request(RTM_DELADDR, NLM_F_ACK, AddressBody(nLink, address));
}

void CNetlink::AddDefaultRoute(int nLink) const
{
    // With no destination the prefix length stays 0, which matches any address. Link scope means
    // that destinations are reached directly, without a gateway.
    const rtmsg route{.rtm_family = AF_INET,
                      .rtm_table = RT_TABLE_MAIN,
                      .rtm_protocol = RTPROT_BOOT,
                      .rtm_scope = RT_SCOPE_LINK,
                      .rtm_type = RTN_UNICAST};
    Request(RTM_NEWROUTE, kCreate, Join({BytesOf(route), Attribute(RTA_OIF, BytesOf(nLink))}));
}

Bytes CNetlink::Request(uint16_t nType, uint16_t nFlags, ByteView body) const
{
    const nlmsghdr head{.nlmsg_len = static_cast<uint32_t>(NLMSG_LENGTH(body.size())),
                        .nlmsg_type = nType,
                        .nlmsg_flags = static_cast<uint16_t>(NLM_F_REQUEST | nFlags)};
    const Bytes request = Join({BytesOf(head), Copy(body)});
    Checked(static_cast<int>(write(m_socket.Descriptor(), request.data(), request.size())), "netlink request");

    Bytes reply(8192);
    Checked(static_cast<int>(read(m_socket.Descriptor(), reply.data(), reply.size())), "netlink reply");
    // An acknowledgement also has this type, with error 0. A failure carries a negative errno
    // value, so -17 sets errno to 17 before Checked sees it.
    if (ValueAt<nlmsghdr>(reply, 0).nlmsg_type == NLMSG_ERROR)
    {
        const int nError = ValueAt<nlmsgerr>(reply, NLMSG_HDRLEN).error;
        errno = -nError;
        Checked(nError, "setting up the test network");
    }
    return reply;
}

}  // namespace sim
