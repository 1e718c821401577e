#include "NetModule/TcpTransfer.h"

#include "common/Descriptor.h"

#include <cerrno>
#include <sys/socket.h>

namespace {

/// Trying before waiting saves a system call whenever the socket is ready already.
template <typename Bytes, typename Move, typename Wait>
TcpTransfer Transfer(int nSocket, Bytes bytes, int64_t nTimeoutUs, Move move, int nFlags, Wait wait)
{
    const int nWanted = static_cast<int>(bytes.size());
    int nBytes = 0;
    while (nBytes < nWanted)
    {
        const ssize_t nMoved = move(nSocket, bytes.data() + nBytes, nWanted - nBytes, nFlags | MSG_DONTWAIT);
        if (nMoved == 0)
            return {TcpTransfer::kPeerClosed, nBytes, 0};
        if (nMoved < 0 && errno != EAGAIN && errno != EINTR)
            return {TcpTransfer::kSocketFailed, nBytes, errno};
        if (nMoved > 0)
            nBytes += static_cast<int>(nMoved);
        if (nBytes == nWanted)
            break;

        const Readiness readiness = wait(nSocket, Deadline::AfterUs(nTimeoutUs));
        if (readiness == Readiness::TimedOut)
            return {TcpTransfer::kTimedOut, nBytes, 0};
        if (readiness == Readiness::Failed)
            return {TcpTransfer::kWaitFailed, nBytes, errno};
    }
    return {TcpTransfer::kComplete, nBytes, 0};
}

}  // namespace

TcpTransfer TcpRead(int nSocket, std::span<uint8_t> buffer, int64_t nTimeoutUs)
{
    return Transfer(nSocket, buffer, nTimeoutUs, recv, 0, WaitReadable);
}

TcpTransfer TcpWrite(int nSocket, ByteView bytes, int64_t nTimeoutUs)
{
    return Transfer(nSocket, bytes, nTimeoutUs, send, MSG_NOSIGNAL, WaitWritable);
}
