// Addresses and ports are in host order everywhere but inside a sockaddr_in.
#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <vector>

inline sockaddr_in ToSockaddr(uint32_t nAddress, uint16_t nPort)
{
    return {.sin_family = AF_INET, .sin_port = htons(nPort), .sin_addr = {htonl(nAddress)}};
}

inline uint32_t AddressOf(const sockaddr_in& endpoint)
{
    return ntohl(endpoint.sin_addr.s_addr);
}

inline uint16_t PortOf(const sockaddr_in& endpoint)
{
    return ntohs(endpoint.sin_port);
}

inline sockaddr* AsSockaddr(sockaddr_in& endpoint)
{
    return reinterpret_cast<sockaddr*>(&endpoint);
}

inline const sockaddr* AsSockaddr(const sockaddr_in& endpoint)
{
    return reinterpret_cast<const sockaddr*>(&endpoint);
}

/// The arguments for a log line's "%d.%d.%d.%d".
#define ZQ_OCTETS(nIp) (nIp) >> 24, ((nIp) >> 16 & 0xFF), ((nIp) >> 8 & 0xFF), ((nIp)&0xFF)

/// The dotted form.
std::string FormatAddress(uint32_t nAddress);

/// The addresses of this host's interfaces, loopback included, in the kernel's order.
std::vector<uint32_t> ListLocalAddresses(size_t nMaxCount);

/// What a socket is bound to; all zero when the kernel cannot tell.
sockaddr_in LocalEndpoint(int nSocket);

bool SetSocketOption(int nSocket, int nLevel, int nOption, int nValue);
