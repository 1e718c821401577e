#pragma once

#include "common/Descriptor.h"
#include "common/Mutex.h"

#include <vector>

struct UDP_SEND_RECORD
{
    const void* pData = nullptr;
    uint32_t nLength = 0;  ///< In: bytes to send. Out: bytes sent.
    uint32_t nAddress = 0;
    uint16_t nPort = 0;
    uint32_t nTimeoutUs = 0;
    bool bWait = false;    ///< Wait, at most the time-out, until the socket takes data.
    uint32_t nStatus = 0;  ///< Out: the socket's set-up status.
};

struct UDP_RECV_RECORD
{
    const uint8_t* pData = nullptr;  ///< Out: valid until the next receive.
    int32_t nLength = 0;
    uint32_t nAddress = 0;
    uint16_t nPort = 0;
    uint32_t nTimeoutUs = 0;
    bool bWait = false;    ///< Wait at most the time-out; otherwise the receive has no limit.
    uint32_t nStatus = 0;  ///< Out: the socket's set-up status.
};

/// A datagram socket on a local address, which threads may share. The log reaches its server through it.
class CUdpSocket
{
public:
    static constexpr uint32_t kOptionRefused = 0xFFFFFFFF;
    static constexpr uint32_t kNotReady = 0x80000003;
    static constexpr uint32_t kBadArgument = 0x80000004;
    static constexpr uint32_t kCreateFailed = 0x80000500;
    static constexpr uint32_t kBindFailed = 0x80000501;
    static constexpr uint32_t kSendFailed = 0x80000504;
    static constexpr uint32_t kReceiveFailed = 0x80000505;
    static constexpr uint32_t kWaitFailed = 0x80000506;
    static constexpr uint32_t kTimedOut = 0x80000507;

    /// Port 0 lets the system choose. SetupStatus tells whether there is a socket.
    CUdpSocket(uint32_t nLocalAddress, uint16_t nLocalPort, uint32_t nReceiveSize);

    uint32_t SetupStatus() const { return m_nSetupStatus; }
    uint32_t GetLocalAddress() const;
    uint16_t GetLocalPort() const;
    static std::vector<uint32_t> GetLocalIpList();

    /// Moves the socket to another address of this host.
    uint32_t SelectLocalIp(uint32_t nAddress);

    uint32_t Send(UDP_SEND_RECORD& record);
    uint32_t Recv(UDP_RECV_RECORD& record);

private:
    uint32_t Open(uint32_t nAddress);

    mutable CMutex m_mutex;
    CDescriptor m_socket;
    uint32_t m_nLocalAddress = UINT32_MAX;
    uint16_t m_nLocalPort;
    std::vector<uint8_t> m_received;
    const uint32_t m_nSetupStatus;
};
