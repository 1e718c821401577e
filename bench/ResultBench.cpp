// From a reader's send to the image callback, at the default log level, against a bare socket on the same cable.
#include "Report.h"
#include "support/Eventually.h"
#include "support/ReaderHandle.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The size of the image alone; the encoded message is larger. A thousand of them at 5 Gbit/s take
// at least 1.6 s.
constexpr size_t kLargeImage = 1'000'000;
constexpr uint32_t kLargeCount = 1000;
constexpr double kBitsPerSecond = 5e9;
constexpr int kSmallCount = 300;
// Twenty bursts of fifty make the 1000 results that main's last row names in its text, so the
// three have to change together.
constexpr uint32_t kBursts = 20;
constexpr uint32_t kBurstLength = 50;
constexpr int kRounds = 5;

/// Counts the messages that arrive and times the last.
struct Arrivals
{
    std::atomic<uint32_t> nCount = 0;
    std::atomic<double> fLast = 0;

    void Note()
    {
        // The time is stored before the count goes up. Latency waits for the count and then reads
        // the time, so the other order could give it the time of the message before.
        fLast = bench::Seconds();
        ++nCount;
    }
};

sim::Bytes Message(size_t nImageSize)
{
    return Encode(sim::Result{.codes = {{"ZQ0123456789"}}, .image = sim::Pattern(nImageSize)});
}

/// The floor: one thread that reads messages of a known size into one buffer.
class BareReceiver
{
public:
    // Sends the reader's results to a listener on a free port. Connect succeeds from the listen
    // backlog, so the thread may accept later. The thread keeps a reference to the arrivals, which
    // have to outlive this object.
    BareReceiver(sim::CReader& reader, size_t nMessageSize, Arrivals& arrivals) : m_channel(reader.Results())
    {
        m_listener.Bind({reader.HostAddress(), 0});
        sim::Checked(listen(m_listener.Descriptor(), 1), "listen");
        m_channel.SetDestination(m_listener.Local());
        bench::Require(m_channel.Connect(), "connecting to the bare socket");

        m_thread = std::jthread([this, nMessageSize, &arrivals] {
            const sim::CSocket connection(accept(m_listener.Descriptor(), nullptr, nullptr));
            sim::Bytes buffer(nMessageSize);
            for (size_t nHeld = 0;;)
            {
                // Asks only for the rest of the current message, so a read never runs into the
                // next one. With 1000 bytes and 600 held, it asks for 400; when they come, the
                // remainder is 0 and the message counts.
                const ssize_t nRead = read(connection.Descriptor(), &buffer[nHeld], nMessageSize - nHeld);
                if (nRead <= 0)
                    return;
                nHeld = (nHeld + nRead) % nMessageSize;
                if (nHeld == 0)
                    arrivals.Note();
            }
        });
    }

    // Closing the channel ends the blocking read with 0, which lets the thread return. It has to
    // happen before the members go, because the jthread's destructor joins and the thread looks at
    // no stop request.
    ~BareReceiver() { m_channel.Close(); }

private:
    sim::CResultChannel& m_channel;
    sim::CSocket m_listener{socket(AF_INET, SOCK_STREAM, 0)};
    // The last member, so it is joined before the listener that it uses is closed.
    std::jthread m_thread;
};

class LibraryReceiver
{
public:
    // The size is ignored. It is there so that the templates below can construct either receiver
    // in the same way.
    LibraryReceiver(sim::CReader& reader, size_t, Arrivals& arrivals) : m_handle(reader)
    {
        const auto onFrame = [](unsigned char*, ZQ_LYNSOR_CODEREADER_FRAME_INFO*, void* pArrivals) {
            static_cast<Arrivals*>(pArrivals)->Note();
        };
        // The order matters: the callback is registered before grabbing starts, and the reader
        // connects last. The first step that fails skips the rest.
        bench::Require(m_handle.Open() == ZQ_LYNSOR_OK &&
                           ZQ_LYNSOR_RegisterImageCallBackForCodeReader(m_handle, onFrame, &arrivals) == ZQ_LYNSOR_OK &&
                           ZQ_LYNSOR_StartGrabbing(m_handle) == ZQ_LYNSOR_OK && reader.Results().Connect(),
                       "starting to grab");
    }

private:
    ReaderHandle m_handle;
};

/// CPU seconds per message of every thread but the sender's. Adds the messages that never came to nLost.
template <typename Receiver>
double StreamCost(sim::CReader& reader, uint32_t& nLost)
{
    const sim::Bytes message = Message(kLargeImage);
    // Declared before the receiver, whose threads write to it until the receiver is destroyed.
    Arrivals arrivals;
    const Receiver receiver(reader, message.size(), arrivals);

    // The calling thread does the sending and the waiting, so its CPU time is subtracted from that
    // of the process.
    const auto othersCpu = [] {
        return bench::Seconds(CLOCK_PROCESS_CPUTIME_ID) - bench::Seconds(CLOCK_THREAD_CPUTIME_ID);
    };
    const double fBefore = othersCpu();
    bench::Require(reader.Results().SendPaced(message, kLargeCount, kBitsPerSecond), "sending");
    // Messages that do not come within half a second are counted as lost and do not end the
    // benchmark.
    if (!Eventually([&] { return arrivals.nCount == kLargeCount; }, std::chrono::milliseconds(500)))
        nLost += kLargeCount - arrivals.nCount;
    // Divided by the messages that came, not by those sent, so that losses do not make a message
    // look cheaper.
    return (othersCpu() - fBefore) / arrivals.nCount;
}

/// The median seconds from a send to its arrival, with the receiver asleep in between.
template <typename Receiver>
double Latency(sim::CReader& reader)
{
    const sim::Bytes message = Message(1000);
    Arrivals arrivals;
    const Receiver receiver(reader, message.size(), arrivals);

    std::vector<double> samples;
    for (uint32_t i = 1; i <= kSmallCount; ++i)
    {
        const double fSent = bench::Seconds();
        bench::Require(reader.Results().Send(message), "sending");
        // Each result has to arrive before the next is sent, so fLast belongs to this one and no
        // sample includes time in a queue.
        bench::Require(Eventually([&] { return arrivals.nCount == i; }), "a small result arriving");
        samples.push_back(arrivals.fLast - fSent);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return bench::Median(samples);
}

/// Results that arrive in one piece, as they do behind a lost TCP segment.
uint32_t LostInBursts(sim::CReader& reader)
{
    // Fifty messages back to back in one send, so the receiver has to find the borders between
    // them itself.
    sim::Bytes burst;
    for (uint32_t i = 0; i < kBurstLength; ++i)
        std::ranges::copy(Message(1000), std::back_inserter(burst));
    Arrivals arrivals;
    const LibraryReceiver receiver(reader, 0, arrivals);
    for (uint32_t i = 0; i < kBursts; ++i)
    {
        bench::Require(reader.Results().Send(burst), "sending");
        // Keeps the bursts apart, and after the last one gives the callbacks time to finish before
        // the count is read.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return kBursts * kBurstLength - arrivals.nCount;
}

}  // namespace

int main()
{
    sim::CReader reader;
    uint32_t nLost = 0;
    std::vector<double> costs, bareCosts, latencies, bareLatencies;
    // Library and bare socket take turns, so that slow phases of the machine fall on both. The
    // rows show the medians over the rounds, in microseconds.
    for (int i = 0; i < kRounds; ++i)
    {
        costs.push_back(1e6 * StreamCost<LibraryReceiver>(reader, nLost));
        bareCosts.push_back(1e6 * StreamCost<BareReceiver>(reader, nLost));
        latencies.push_back(1e6 * Latency<LibraryReceiver>(reader));
        bareLatencies.push_back(1e6 * Latency<BareReceiver>(reader));
    }

    using bench::Median;
    bench::Report("1 MB results at 5 Gbit/s: CPU each / bare read loop", Median(costs), Median(bareCosts), "us", 4);
    bench::Report("  lost of " + std::to_string(kRounds * kLargeCount), nLost, "");
    bench::Report("Small result, send to callback / bare TCP wake-up", Median(latencies), Median(bareLatencies), "us",
                  6);
    bench::Report("  lost of 1000 in bursts of 50", LostInBursts(reader), "");
}
