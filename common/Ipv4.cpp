#include "common/Ipv4.h"

#include "common/Descriptor.h"

#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>

std::string FormatAddress(uint32_t nAddress)
{
    const in_addr address{htonl(nAddress)};
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &address, text, sizeof text);
}

std::vector<uint32_t> ListLocalAddresses(size_t nMaxCount)
{
    std::vector<ifreq> interfaces(nMaxCount);
    ifconf listing{};
    listing.ifc_len = static_cast<int>(nMaxCount * sizeof(ifreq));
    listing.ifc_req = interfaces.data();
    const CDescriptor scratch(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!scratch || ioctl(scratch.Get(), SIOCGIFCONF, &listing) != 0)
        return {};
    interfaces.resize(listing.ifc_len / sizeof(ifreq));

    std::vector<uint32_t> addresses;
    for (const ifreq& interface : interfaces)
    {
        sockaddr_in endpoint;
        std::memcpy(&endpoint, &interface.ifr_addr, sizeof endpoint);
        addresses.push_back(AddressOf(endpoint));
    }
    return addresses;
}

sockaddr_in LocalEndpoint(int nSocket)
{
    sockaddr_in endpoint{};
    socklen_t nSize = sizeof endpoint;
    getsockname(nSocket, AsSockaddr(endpoint), &nSize);
    return endpoint;
}

bool SetSocketOption(int nSocket, int nLevel, int nOption, int nValue)
{
    return setsockopt(nSocket, nLevel, nOption, &nValue, sizeof nValue) == 0;
}
