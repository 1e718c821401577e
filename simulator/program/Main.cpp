// Simulated readers as a program: each sends a drawn parcel after another for as long as a host is grabbing.

#include "simulator/Parcel.h"
#include "simulator/Reader.h"

#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace sim;

constexpr const char* kUsage = R"(Usage: zq_reader_simulator [OPTION]... [-- COMMAND [ARGUMENT]...]

Runs simulated code readers until it is interrupted, or until COMMAND ends, whose status it passes on.
An argument {serial} stands for the first reader's serial number.

Under scripts/private-net the readers sit behind a virtual cable, and only COMMAND can reach them.
Otherwise they take loopback addresses, where every program on this machine finds them.

  --readers N   how many readers, 1 to 64 (1)
  --channels N  result channels of each, 1 to 16 (1)
  --rate N      parcels per second on each channel, 1 to 1000 (5)
  --event ID    kind of result message, 50000 or 50004 to 50008 (50000)
  --restart N   restart the readers every N seconds (never)
)";

constexpr int kUsageError = 2;

struct Options
{
    int nReaders = 1;
    int nChannels = 1;
    int nRate = 5;
    int nEventId = message::kCodes;
    int nRestartSeconds = 0;
    std::vector<std::string> command;
};

// Gives nothing for an unknown option, a missing value or a number out of range, and main then
// prints the usage. What follows the options becomes the command.
std::optional<Options> ParseOptions(int argc, char** argv)
{
    Options options;
    const struct
    {
        const char* name;
        int* pValue;
        int nMin;
        int nMax;
    } numbers[] = {{"readers", &options.nReaders, 1, 64},
                   {"channels", &options.nChannels, 1, kMaxChannels},
                   {"rate", &options.nRate, 1, 1000},
                   {"event", &options.nEventId, message::kCodes, message::kImageOnly},
                   {"restart", &options.nRestartSeconds, 1, 86400}};

    // One entry more than there are options: getopt_long needs a zeroed one to find the end of the
    // table.
    option table[std::size(numbers) + 1] = {};
    for (size_t i = 0; i < std::size(numbers); ++i)
        table[i] = {numbers[i].name, required_argument};

    // The "+" stops the parsing at the first argument that is no option, so that COMMAND keeps its
    // own options.
    for (int nIndex = 0, nResult; (nResult = getopt_long(argc, argv, "+", table, &nIndex)) != -1;)
    {
        const auto& number = numbers[nIndex];
        // The result is 0 for a known option, and only then are nIndex and optarg of use, so it is
        // tested first. Text that is no number reads as 0, which lies below each minimum.
        if (nResult != 0 || (*number.pValue = std::atoi(optarg)) < number.nMin || *number.pValue > number.nMax)
            return std::nullopt;
    }
    options.command.assign(argv + optind, argv + argc);
    return options;
}

// Draws the parcels once, before any reader starts; the stations then share them and send copies.
std::vector<Result> DrawParcels(uint16_t nEventId)
{
    std::vector<Result> results;
    // Cardboard of several shades, with the label stuck anywhere on it.
    for (const auto& [fAngle, nBoxGrey] :
         {std::pair(0.0, 165), {17.0, 140}, {90.0, 185}, {200.0, 110}, {324.0, 150}, {135.0, 40}})
    {
        // Counts from 1 and spreads the parcels by remainders: number 1 has the text ZQ4006381137
        // and lies at -45, 0, while number 5 lies at -90, 20.
        const auto nNumber = static_cast<uint32_t>(results.size() + 1);
        const Parcel parcel = DrawParcel({.text = "ZQ" + std::to_string(4'006'381'000 + 137 * nNumber),
                                          .fAngle = fAngle,
                                          .fOffsetX = 45.0 * (nNumber % 5) - 90,
                                          .fOffsetY = 20.0 * (nNumber % 3) - 20,
                                          .nBoxWidth = 1040,
                                          .nBoxHeight = 780,
                                          .fBoxOffsetX = 30.0 * (nNumber % 3) - 30,
                                          .fBoxOffsetY = 40.0 - 20.0 * (nNumber % 5),
                                          .nBoxGrey = static_cast<uint8_t>(nBoxGrey),
                                          .nSeed = nNumber});
        results.push_back(ResultFor(parcel, nEventId));
    }
    return results;
}

/// A reader above a belt.
class CStation
{
public:
    // Keeps references to both arguments, so they must outlive the station.
    CStation(const Options& options, const std::vector<Result>& parcels)
        : m_options(options), m_parcels(parcels), m_reader({.nChannels = static_cast<unsigned>(options.nChannels)})
    {
        m_reader.Control().SetLogLimit(0);
        // The hook only raises a flag. Run, on the station's own thread, takes it down and sends
        // the parcel.
        m_triggerHook =
            m_reader.Memory().OnWrite(m_reader.AddressOf("TriggerSoftware"), [this](uint32_t) { m_bTriggered = true; });
        // Comes last, because Run uses the reader and the hook's flag from its first turn.
        m_thread = std::jthread([this](std::stop_token stop) { Run(stop); });
    }

    const CReader& Reader() const { return m_reader; }

private:
    // Sends at most one parcel a turn. A stop is noticed only between turns, so at rate 1 it can
    // take a second.
    void Run(std::stop_token stop)
    {
        const std::chrono::seconds uptime(m_options.nRestartSeconds);
        for (auto start = std::chrono::steady_clock::now(); !stop.stop_requested();)
        {
            // Whole milliseconds: rate 5 sleeps 200 ms and rate 300 sleeps 3 ms. The time spent on
            // sending comes on top.
            std::this_thread::sleep_for(milliseconds(1000 / m_options.nRate));
            // Clears the flag whatever follows, so several triggers within one turn give one
            // parcel, and a trigger that finds no host acquiring is dropped, not kept for later.
            const bool bDue = m_bTriggered.exchange(false) || m_reader.Integer("TriggerMode") == 0;
            if (bDue && m_reader.Privilege() != 0 && m_reader.IsAcquiring())
                SendParcel();

            if (uptime.count() > 0 && std::chrono::steady_clock::now() - start > uptime)
            {
                m_reader.Restart();
                // Taken again after the restart, so that its own duration does not count as
                // uptime.
                start = std::chrono::steady_clock::now();
            }
        }
    }

    void SendParcel()
    {
        // Counts from 1 and is not set back by a restart of the reader.
        const uint32_t nFrame = ++m_nFrames;
        const uint64_t nNow = std::chrono::steady_clock::now().time_since_epoch().count();
        // Goes out ahead of the results, which carry its index as their nTriggerIndex.
        m_reader.Results().Send(Trigger{.nIndex = nFrame, .nFlag = 1, .nTime = nNow, .nIsMainCamera = 1});
        for (uint16_t nChannel = 0; nChannel < m_options.nChannels; ++nChannel)
        {
            // A copy, since the parcels are shared by all stations. Neighbouring channels show
            // different parcels: with six of them, frame 1 sends the first on channel 0 and the
            // second on channel 1, and frame 7 starts over.
            Result result = m_parcels[(nFrame - 1 + nChannel) % m_parcels.size()];
            result.nChannel = nChannel;
            result.nFrame = result.nTriggerIndex = nFrame;
            result.nTimestamp = nNow;
            m_reader.Results(nChannel).Send(result);
        }
    }

    const Options& m_options;
    const std::vector<Result>& m_parcels;
    CReader m_reader;
    uint32_t m_nFrames = 0;
    std::atomic<bool> m_bTriggered = false;
    Hook m_triggerHook;
    // Declared last and so destroyed first: it is stopped and joined while the hook, the flag and
    // the reader still exist.
    std::jthread m_thread;
};

// Takes the command by value, because it fills in the serial number and posix_spawnp wants
// pointers to writable text.
int RunCommand(std::vector<std::string> command, const std::string& serialNumber)
{
    // Replaces only an argument that is {serial} as a whole; one that merely contains it stays as
    // it is.
    std::ranges::replace(command, std::string("{serial}"), serialNumber);
    std::vector<char*> arguments;
    for (std::string& argument : command)
        arguments.push_back(argument.data());
    arguments.push_back(nullptr);

    pid_t nChild = 0;
    // The error comes back as the result, not in errno. 127 is what a shell returns for a command
    // it cannot find.
    if (const int nError = posix_spawnp(&nChild, arguments[0], nullptr, nullptr, arguments.data(), environ))
    {
        std::fprintf(stderr, "%s: %s\n", arguments[0], std::strerror(nError));
        return 127;
    }

    int nStatus = 0;
    TEMP_FAILURE_RETRY(waitpid(nChild, &nStatus, 0));
    // Follows the shell's rule for a command ended by a signal: signal 15 gives 143.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
}

int Simulate(const Options& options)
{
    const std::vector<Result> parcels = DrawParcels(options.nEventId);
    // A deque, because a station cannot be moved: its thread and its hook hold its address. It
    // stands after the parcels, so the stations are gone before the parcels are.
    std::deque<CStation> stations;
    for (int i = 0; i < options.nReaders; ++i)
        stations.emplace_back(options, parcels);
    // The readers go on sending while the command runs, and are stopped by their destructors on
    // return.
    if (!options.command.empty())
        return RunCommand(options.command, stations.front().Reader().Id().serialNumber);

    for (const CStation& station : stations)
    {
        const CReader& reader = station.Reader();
        std::printf("%s is at %s\n", reader.Id().serialNumber.c_str(), IpText(reader.Address()).c_str());
    }
    // The loop below never ends, so lines buffered for a pipe would otherwise not get out.
    std::fflush(stdout);
    // pause returns after each handled signal, hence the loop.
    for (;;)
        pause();
}

}  // namespace

int main(int argc, char** argv)
{
    const auto options = ParseOptions(argc, argv);
    if (!options)
    {
        std::fputs(kUsage, stderr);
        return kUsageError;
    }

    try
    {
        return Simulate(*options);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "%s\n", error.what());
        return EXIT_FAILURE;
    }
}
