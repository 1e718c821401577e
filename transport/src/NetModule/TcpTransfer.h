#pragma once

#include "common/ByteReader.h"

// The failures of the TCP classes' calls, which otherwise return a count of bytes.
constexpr int kTcpFailed = -1;       ///< No socket, or a failed wait, bind or connect.
constexpr int kTcpSocketError = -3;  ///< A failed send or receive.

struct TcpTransfer
{
    enum End
    {
        kComplete,
        kTimedOut,
        kPeerClosed,
        kWaitFailed,
        kSocketFailed,
    };

    End eEnd;
    int nBytes;
    int nErrno;
};

/// Move all the bytes over a stream socket. The time-out bounds each standstill, not the whole transfer.
TcpTransfer TcpRead(int nSocket, std::span<uint8_t> buffer, int64_t nTimeoutUs);
TcpTransfer TcpWrite(int nSocket, ByteView bytes, int64_t nTimeoutUs);
