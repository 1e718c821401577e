#include "NetModule/TcpRead.h"

#include "common/Descriptor.h"

#include <cerrno>
#include <sys/socket.h>

TcpReadResult TcpRead(int nSocket, std::span<uint8_t> buffer, int64_t nTimeoutUs)
{
    const int nWanted = static_cast<int>(buffer.size());
    int nBytes = 0;
    // Receiving before waiting saves a system call whenever the bytes are there already.
    while (nBytes < nWanted)
    {
        const ssize_t nGot = recv(nSocket, buffer.data() + nBytes, nWanted - nBytes, MSG_DONTWAIT);
        if (nGot == 0)
            return {TcpReadResult::kPeerClosed, nBytes, 0};
        if (nGot < 0 && errno != EAGAIN && errno != EINTR)
            return {TcpReadResult::kReceiveFailed, nBytes, errno};
        if (nGot > 0)
            nBytes += static_cast<int>(nGot);
        if (nBytes == nWanted)
            break;

        const Readiness readiness = WaitReadable(nSocket, Deadline::AfterUs(nTimeoutUs));
        if (readiness == Readiness::TimedOut)
            return {TcpReadResult::kTimedOut, nBytes, 0};
        if (readiness == Readiness::Failed)
            return {TcpReadResult::kWaitFailed, nBytes, errno};
    }
    return {TcpReadResult::kComplete, nBytes, 0};
}
