// Soak SECONDS: sixteen readers on a lossy network, cut off, restarted and reopened at random.
#include "soak/Station.h"
#include "support/Eventually.h"
#include "support/ProcessUsage.h"

#include <cinttypes>
#include <list>
#include <numeric>

namespace {

using namespace std::chrono_literals;

constexpr unsigned kReaders = 16;
// Limits both the time a station may go without finishing a round and the whole shutdown.
constexpr int kHangSeconds = 120;
constexpr size_t kSecondsForATrend = 240;
constexpr int kSkipped = 77;

struct Usage
{
    double fMegabytes = 0;
    double fThreads = 0;
    double fDescriptors = 0;

    // The factor 1.0 converts the counts to double, as braces allow no narrowing.
    static Usage Now() { return {ResidentBytes() / 1e6, 1.0 * ThreadCount(), 1.0 * DescriptorCount()}; }

    static Usage Mean(std::span<const Usage> samples)
    {
        Usage mean;
        for (const Usage& sample : samples)
        {
            mean.fMegabytes += sample.fMegabytes / samples.size();
            mean.fThreads += sample.fThreads / samples.size();
            mean.fDescriptors += sample.fDescriptors / samples.size();
        }
        return mean;
    }

    void Print(const std::string& when) const
    {
        std::printf("%-15s %5.0f MB %5.0f threads %5.0f descriptors\n", when.c_str(), fMegabytes, fThreads,
                    fDescriptors);
        std::fflush(stdout);
    }
};

// Aborts without running destructors, which could wait for a thread that hangs.
void Require(bool bHolds, const char* pFailure)
{
    if (bHolds)
        return;
    std::fprintf(stderr, "%s\n", pFailure);
    std::abort();
}

/// Commands, answers and TCP segments. The filter sees a burst of stream packets as one, so the belts lose single
/// ones on top.
void LoseOnePercent()
{
    Require(std::system("nft 'table ip loss { "
                        "chain in { type filter hook input priority 0; numgen random mod 100 0 drop; }; "
                        "chain out { type filter hook postrouting priority 0; "
                        "meta l4proto tcp numgen random mod 100 0 drop; }; }'") == 0,
            "The packet filter cannot be set.");
}

/// One sample a second.
std::vector<Usage> Watch(const std::list<soak::Station>& stations, int nSeconds)
{
    std::vector<Usage> samples;
    // No station has this many rounds, so the check at 120 seconds just records the counts. A
    // station with 7 rounds at both 120 and 240 seconds ends the run.
    std::vector<uint64_t> earlierRounds(kReaders, UINT64_MAX);
    for (int nSecond = 1; nSecond <= nSeconds; ++nSecond)
    {
        std::this_thread::sleep_for(1s);
        samples.push_back(Usage::Now());
        if (nSecond % kHangSeconds != 0)
            continue;
        Usage::Mean(std::span(samples).last(kHangSeconds)).Print("minute " + std::to_string(nSecond / 60));
        auto earlier = earlierRounds.begin();
        for (const soak::Station& station : stations)
            Require(std::exchange(*earlier++, station.Rounds()) != station.Rounds(), "A call hangs.");
    }
    return samples;
}

/// The first quarter is left to the buffers, which grow to the largest frame.
void RequireFlat(std::span<const Usage> samples)
{
    // With 240 samples a quarter is 60, so samples 60 to 119 are compared with 180 to 239. Growth
    // of a tenth or more fails.
    const size_t nQuarter = samples.size() / 4;
    const Usage early = Usage::Mean(samples.subspan(nQuarter, nQuarter));
    const Usage late = Usage::Mean(samples.last(nQuarter));
    early.Print("second quarter");
    late.Print("last quarter");
    Require(late.fMegabytes < early.fMegabytes * 1.1, "Memory grows.");
    Require(late.fThreads < early.fThreads * 1.1, "Threads pile up.");
    Require(late.fDescriptors < early.fDescriptors * 1.1, "Descriptors pile up.");
}

void PrintCounts(const soak::Counts& counts, uint64_t nSent)
{
    // The words "none wrong" hold because Station::OnFrame() aborts at the first wrong frame.
    std::printf("frames: %" PRIu64 " sent, %" PRIu64 " delivered whole, %" PRIu64 " raw ones with holes, none wrong\n",
                nSent, counts.nWhole.load(), counts.nHoled.load());
    std::printf("losses: %" PRIu64 " caused, %" PRIu64 " reported\n", counts.nLossesCaused.load(),
                counts.nLossesReported.load());
    std::printf("also: %" PRIu64 " reopens, %" PRIu64 " stops and starts, %" PRIu64 " short cuts of a link\n",
                counts.nReopens.load(), counts.nStopsAndStarts.load(), counts.nShortCuts.load());
}

}  // namespace

int main(int argc, char** argv)
{
    // The drop rules set below apply to the whole network namespace, so they must not reach the
    // machine's ordinary one.
    if (!sim::CNetwork::IsPrivate())
    {
        std::puts("This needs a network namespace of its own: see scripts/private-net.");
        return kSkipped;
    }
    const int nSeconds = argc > 1 ? std::atoi(argv[1]) : 60;

    // The shared network and the library are set up before the baseline is taken, so that what
    // they keep open does not count as left behind.
    sim::CNetwork::Default();
    ZQ_LYNSOR_Initialize();
    const Usage before = Usage::Now();

    soak::Counts counts;
    // A list, because threads and library callbacks hold the stations' addresses.
    std::list<soak::Station> stations;
    for (unsigned nIndex = 0; nIndex < kReaders; ++nIndex)
        stations.emplace_back(nIndex, counts);
    // Follows the stations' construction, which looks up the readers and so is spared these
    // losses.
    LoseOnePercent();

    std::vector<std::jthread> threads;
    for (soak::Station& station : stations)
        threads.emplace_back([&station](const std::stop_token& stop) { station.Run(stop); });
    const std::vector<Usage> samples = Watch(stations, nSeconds);
    // Unless handled, SIGALRM ends the process, so a hang in the shutdown cannot last beyond this
    // limit.
    alarm(kHangSeconds);
    // All are asked before any is joined. Otherwise clear() would stop and await the stations one
    // after another.
    for (std::jthread& thread : threads)
        thread.request_stop();
    threads.clear();

    // Must come before the stations are cleared, since their belts hold the counts.
    PrintCounts(counts, std::accumulate(stations.begin(), stations.end(), uint64_t{0},
                                        [](uint64_t nSum, auto& station) { return nSum + station.FramesSent(); }));
    stations.clear();
    // Threads may take a moment to end, so this check is repeated. The descriptors are checked
    // once, after the threads are gone.
    Require(Eventually([&] { return ThreadCount() <= before.fThreads; }), "Threads are left behind.");
    Require(DescriptorCount() <= before.fDescriptors, "Descriptors are left behind.");
    if (samples.size() >= kSecondsForATrend)
        RequireFlat(samples);
    return EXIT_SUCCESS;
}
