#pragma once

#include <cstdint>
#include <span>

struct TcpReadResult
{
    enum End
    {
        kComplete,
        kTimedOut,
        kPeerClosed,
        kWaitFailed,
        kReceiveFailed,
    };

    End eEnd;
    int nBytes;
    int nErrno;
};

/// Fills the buffer from a stream socket. The time-out bounds each silence, not the whole read.
TcpReadResult TcpRead(int nSocket, std::span<uint8_t> buffer, int64_t nTimeoutUs);
