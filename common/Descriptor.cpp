/*
 * Waits for descriptors with ppoll until a deadline, working out the remaining time anew in each
 * round so that signals do not lengthen the wait.
 */
#include "common/Descriptor.h"

#include <cerrno>

namespace {

Readiness WaitForOne(int nDescriptor, short nEvents, const Deadline& deadline)
{
    // poll ignores negative descriptors, so the wait would otherwise last until the deadline.
    if (nDescriptor < 0)
        return Readiness::Failed;
    pollfd entry{.fd = nDescriptor, .events = nEvents};
    const Readiness readiness = WaitForAny({&entry, 1}, deadline);
    // ppoll counts an invalid descriptor as ready; this turns it into a failure.
    return (entry.revents & POLLNVAL) != 0 ? Readiness::Failed : readiness;
}

}  // namespace

Readiness WaitForAny(std::span<pollfd> descriptors, const Deadline& deadline)
{
    for (;;)
    {
        const int64_t nMicroseconds = deadline.RemainingUs();
        // 2,500,000 microseconds become 2 seconds and 500,000,000 nanoseconds.
        const timespec timeout{nMicroseconds / 1'000'000, nMicroseconds % 1'000'000 * 1000};
        const int nReady =
            ppoll(descriptors.data(), descriptors.size(), nMicroseconds < 0 ? nullptr : &timeout, nullptr);
        if (nReady >= 0)
            return nReady > 0 ? Readiness::Ready : Readiness::TimedOut;
        if (errno != EINTR)
            return Readiness::Failed;
    }
}

Readiness WaitReadable(int nDescriptor, const Deadline& deadline)
{
    return WaitForOne(nDescriptor, POLLIN, deadline);
}

Readiness WaitWritable(int nDescriptor, const Deadline& deadline)
{
    return WaitForOne(nDescriptor, POLLOUT, deadline);
}
