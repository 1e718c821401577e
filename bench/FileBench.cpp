// A device file over TCP, beside a bare TCP copy of the same bytes from memory to memory over the same cable.

#include "Report.h"
#include "support/ReaderHandle.h"

#include <poll.h>
#include <sys/socket.h>

namespace {

// Every buffer here has this size, 67,108,864 bytes, and Copy accepts no other count.
constexpr uint32_t kFileSize = 64 << 20;
// Median sorts the nine samples and takes index 4, so four lie on either side.
constexpr int kRounds = 9;

class CBareConnection
{
public:
    explicit CBareConnection(const sim::CLink& link)
    {
        const sim::CSocket listener = link.OpenTcp();
        listen(listener.Descriptor(), 1);
        // The kernel completes the handshake from the listen backlog, so one thread can connect
        // first and accept afterwards. The wait gives up after five seconds, where a bare accept
        // could block for good.
        bench::Require(m_host.Connect(listener.Local(), {}) && listener.Wait(POLLIN, sim::milliseconds(5000)),
                       "connect");
        m_device = sim::CSocket(accept(listener.Descriptor(), nullptr, nullptr));
    }

    void Upload(const sim::Bytes& source, sim::Bytes& target) const { Copy(m_host, m_device, source, target); }
    void Download(const sim::Bytes& source, sim::Bytes& target) const { Copy(m_device, m_host, source, target); }

private:
    static void Copy(const sim::CSocket& from, const sim::CSocket& to, const sim::Bytes& source, sim::Bytes& target)
    {
        // The sender needs a thread of its own: 64 MiB do not fit into the socket buffers, so a
        // blocking send would wait for a reader that has not started. The jthread joins when Copy
        // returns, so the time of a copy covers both ends.
        const std::jthread sender([&] { send(from.Descriptor(), source.data(), source.size(), 0); });
        // MSG_WAITALL holds the call until the target is full, so one recv takes the whole copy,
        // and a connection that ends early shows as a smaller count.
        bench::Require(recv(to.Descriptor(), target.data(), target.size(), MSG_WAITALL) == kFileSize, "bare copy");
    }

    sim::CSocket m_host{socket(AF_INET, SOCK_STREAM, 0)};
    sim::CSocket m_device;
};

void Report(const char* pName, bench::Pair seconds)
{
    bench::Report(pName, seconds.fMeasured * 1e3, seconds.fFloor * 1e3, "ms", 2);
}

}  // namespace

int main()
{
    sim::CReader reader;
    const ReaderHandle handle(reader);
    bench::Require(handle.Open() == 0, "open");
    const CBareConnection bare(reader.Link());

    sim::Bytes source = sim::Pattern(kFileSize);
    sim::Bytes target(kFileSize);
    // The bare copies get a buffer of their own, so that target holds nothing but what the library
    // read back.
    sim::Bytes bareTarget(kFileSize);
    ZQ_LYNSOR_FILE_ACCESS out{reinterpret_cast<char*>(source.data()), kFileSize, kFileSize, "Job", 1};
    ZQ_LYNSOR_FILE_ACCESS in{reinterpret_cast<char*>(target.data()), kFileSize, 0, "Job", 1};

    const auto write = [&] { bench::Require(ZQ_LYNSOR_FileAccessWrite(handle, &out) == 0, "write"); };
    const auto read = [&] { bench::Require(ZQ_LYNSOR_FileAccessRead(handle, &in) == 0, "read"); };
    const auto written = bench::Compare(kRounds, write, [&] { bare.Upload(source, bareTarget); });
    // Runs after the writes, since it reads the file that they left under the name "Job".
    const auto readBack = bench::Compare(kRounds, read, [&] { bare.Download(source, bareTarget); });
    // Compared once, after the last round, so that the check stays out of the timed work.
    bench::Require(target == source, "the file comes back exact");

    Report("64 MiB file to the device / bare TCP copy", written);
    Report("64 MiB file from the device / bare TCP copy", readBack);
}
