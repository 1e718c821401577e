#pragma once

#include "common/ByteReader.h"
#include "common/Descriptor.h"
#include "common/Ipv4.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// A UDP main socket, which a connection ties to its device, and a pair of sockets for each host interface, through
/// which broadcasts and calls without a connection go.
///
/// Addresses and ports are in host order and time-outs in microseconds. The owner serialises the calls.
class CNetUdp
{
public:
    static constexpr int kWaitFailed = -2;
    static constexpr int kReceiveFailed = -3;

    explicit CNetUdp(std::string deviceTag = {}) : m_deviceTag(std::move(deviceTag)) {}

    /// Lists the interfaces and binds the main socket to all addresses. Port 0 takes a free one. 0 or -1.
    int UDP_CreateSocket(bool bBroadcast, uint16_t nLocalPort);

    /// Ties the main socket to a host address and a device, and drops what it held. From then on the kernel passes
    /// only that device's datagrams: those of any of its ports when nDevicePort is 0. 0 or -1.
    ///
    /// A socket that is on this host address already keeps its port, by which the device knows its controller.
    int SetConnect(uint32_t nLocalIp, uint16_t nLocalPort, uint32_t nDeviceIp, uint16_t nDevicePort);

    /// Replaces the main socket by a bound and connected one. 0 or -1.
    int ReCreateSocket(uint32_t nLocalIp, uint16_t nLocalPort, uint32_t nRemoteIp, uint16_t nRemotePort);
    /// Moves the main socket to another port. On -1 it is back on its old port, or else on a free one.
    int ReCreateSocket(uint16_t nLocalPort, uint32_t nRemoteIp, uint16_t nRemotePort);

    /// 0, -1 when the port cannot be had, or -2 when the group cannot be joined.
    int UDP_AddToMulticastGroup(uint32_t nGroup, uint16_t nLocalPort);
    void UDP_DropMulticastGroup(uint32_t nGroup);

    /// While an interface is selected, UDP_Writen and UDP_ReadnTimeout use its sockets. 0 and SetConnect end that.
    void SelectInterface(uint32_t nInterfaceIp) { m_nSelectedInterface = nInterfaceIp; }
    /// The interfaces that the host has now. One that came up since the last listing gets its slot.
    std::vector<uint32_t> GetInterfaceList();

    uint32_t GetLocalIp() const { return m_nLocalIp; }
    uint16_t GetLocalPort() const { return m_nLocalPort; }
    int GetSocket() const { return m_socket.Get(); }

    /// The bytes sent; 0 or less on failure.
    int UDP_Writen(const void* pData, size_t nLength, uint32_t nIp, uint16_t nPort);
    /// The bytes received, 0 for none, kWaitFailed or kReceiveFailed. The out pointers may be null.
    int UDP_ReadnTimeout(void* pBuffer, size_t nLength, uint32_t* pnSourceIp, uint16_t* pnSourcePort,
                         int64_t nTimeoutUs);
    /// Drops what UDP_ReadnTimeout would deliver now.
    void Drain();

    /// Sends from every interface on the destination's network, or from the one given. -1 when none could send.
    int UDP_BroadcastWriten(const void* pData, size_t nLength, uint32_t nIp, uint16_t nPort, uint32_t nInterfaceIp = 0);
    /// Reads from any interface, or from *pnInterfaceIp if that is not 0, and tells which. The bytes received, or 0.
    int UDP_BroadcastReadnTimeout(void* pBuffer, size_t nLength, uint32_t* pnSourceIp, uint16_t* pnSourcePort,
                                  uint32_t* pnInterfaceIp, int64_t nTimeoutUs);

    /// The MTU of the wired interface with this address; 1500 when there is none.
    static int GetLocalMtu(uint32_t nHostIp);
    /// A port that is free at this moment, or 0.
    static uint16_t FindFreePort();
    /// The Internet checksum of RFC 1071, to be written big-endian.
    static uint16_t Checksum(ByteView bytes);

private:
    /// The two share a port. The broadcast socket is bound to the interface, which makes a broadcast leave through it
    /// and brings it the unicast answers. Only the send socket, bound to all addresses, hears answers sent by
    /// broadcast.
    struct Slot
    {
        uint32_t nAddress = 0;
        CDescriptor sendSocket;
        CDescriptor broadcastSocket;
    };

    static bool UDP_BindSocketAll_Linux(Slot& slot, uint16_t nPort);
    void OpenSlot(Slot& slot, uint16_t nPort) const;
    Slot* SelectedSlot();
    std::array<pollfd, 2> ReadSockets();

    bool ReplaceMainSocket();
    int ConnectMainSocket(uint32_t nIp, uint16_t nPort);
    int ReCreateSocketForMulti(uint32_t nLocalIp, uint16_t nLocalPort);

    const std::string m_deviceTag;
    bool m_bBroadcast = false;

    CDescriptor m_socket;
    uint32_t m_nLocalIp = 0;
    uint16_t m_nLocalPort = 0;
    uint32_t m_nPeerIp = 0;
    uint16_t m_nPeerPort = 0;

    std::vector<Slot> m_slots;  // Their sockets open on first use: most objects never need them.
    uint32_t m_nSelectedInterface = 0;
};
