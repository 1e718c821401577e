// What one more reader costs. The readers run in a process of their own, so this one's usage is the libraries'.
#include "Report.h"
#include "ZqLynsor.h"
#include "simulator/Reader.h"
#include "support/ProcessUsage.h"

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr size_t kReaders = 16;
// Text, because it is passed on as a command line argument.
constexpr const char* kResultsPerSecond = "50";

// Counts for all handles together. It is atomic because the callbacks raise it while the main
// thread reads and resets it.
std::atomic<uint64_t> g_nResults{0};

// Replaces this process by the simulator from the same directory, and hands it this program's path
// to run with the argument "host". That argument makes argc 2, so the second start goes on to
// measure. execl returns only if it failed.
[[noreturn]] void RestartBesideReaders(const char* pProgram)
{
    const std::string simulator = std::filesystem::path(pProgram).replace_filename("zq_reader_simulator");
    execl(simulator.c_str(), simulator.c_str(), "--readers", std::to_string(kReaders).c_str(), "--rate",
          kResultsPerSecond, "--", pProgram, "host", nullptr);
    std::perror(simulator.c_str());
    std::exit(EXIT_FAILURE);
}

std::vector<ZQ_LYNSOR_DEVICE_INFO> FindReaders()
{
    ZQ_LYNSOR_DEVICE_INFO_LIST list{};
    ZQ_LYNSOR_EnumDevices(&list, ZQ_LYNSOR_GIGE_DEVICE, ZQ_LYNSOR_DEVICE_CLASS_STANDARD);
    std::vector<ZQ_LYNSOR_DEVICE_INFO> readers;
    for (const ZQ_LYNSOR_DEVICE_INFO* pDevice : std::span(list.pDeviceInfo, list.nDeviceNum))
    {
        // Leaves out other devices on the network. The comparison covers just the length of the
        // prefix, and the entry is copied, so the result does not depend on the list's pointers.
        if (std::string_view(pDevice->stDevice.chSerialNumber, sim::kSerialPrefix.size()) == sim::kSerialPrefix)
            readers.push_back(*pDevice);
    }
    // main indexes up to readers[kReaders - 1].
    bench::Require(readers.size() >= kReaders, "enumeration");
    return readers;
}

void* Grab(const ZQ_LYNSOR_DEVICE_INFO& reader)
{
    const auto count = [](unsigned char*, ZQ_LYNSOR_CODEREADER_FRAME_INFO*, void*) { ++g_nResults; };
    void* handle = nullptr;
    bench::Require(ZQ_LYNSOR_CreateHandle(&handle, &reader, ZQ_LYNSOR_BUSINESS_CODE_READER) == ZQ_LYNSOR_OK &&
                       ZQ_LYNSOR_OpenDevice(handle, {ZQ_LYNSOR_ACCESS_EXCLUSIVE}) == ZQ_LYNSOR_OK &&
                       ZQ_LYNSOR_RegisterImageCallBackForCodeReader(handle, count, nullptr) == ZQ_LYNSOR_OK &&
                       ZQ_LYNSOR_StartGrabbing(handle) == ZQ_LYNSOR_OK,
                   "start");
    return handle;
}

double CpuSecondsIn(std::chrono::seconds duration)
{
    // The calling thread sleeps and so uses next to no CPU time; what the process used meanwhile
    // is the work of the library's threads.
    return bench::Time([&] { std::this_thread::sleep_for(duration); }, CLOCK_PROCESS_CPUTIME_ID);
}

double CpuMicrosecondsPerResult()
{
    std::this_thread::sleep_for(1s);  // The first frames pay for their buffers' pages.
    // Reset after the warm-up, right before the timed stretch, so that the results and the CPU
    // time cover the same four seconds. With 200 results, 0.02 s would give 100 us each.
    g_nResults = 0;
    const double fSeconds = CpuSecondsIn(4s);
    bench::Require(g_nResults > 0, "results");
    return fSeconds * 1e6 / static_cast<double>(g_nResults);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 1)
        RestartBesideReaders(argv[0]);

    const auto readers = FindReaders();
    // Taken before the first handle exists, so that the difference further down covers all 16.
    const long nResidentBefore = ResidentBytes();
    std::vector<void*> handles{Grab(readers[0])};
    const double fWithOne = CpuMicrosecondsPerResult();
    bench::Report("CPU per result, 1 reader at 50 results/s", fWithOne, "us");
    // Adds only the handles that are missing, first 3 and then 12 more. The cost per result with
    // one reader serves as the floor, so a ratio near 1 means that further readers cost no more
    // than the first.
    for (const size_t nCount : {size_t{4}, kReaders})
    {
        while (handles.size() < nCount)
            handles.push_back(Grab(readers[handles.size()]));
        bench::Report("CPU per result, " + std::to_string(nCount) + " readers / 1 reader", CpuMicrosecondsPerResult(),
                      fWithOne, "us", 1.25);
    }
    bench::Report("Resident memory per grabbing reader", (ResidentBytes() - nResidentBefore) / 1e6 / kReaders, "MB");

    // No trigger is sent after this, so the handles go on grabbing without results.
    for (void* handle : handles)
        bench::Require(ZQ_LYNSOR_SetEnumValue(handle, "TriggerMode", 1) == ZQ_LYNSOR_OK, "trigger mode");
    // CPU milliseconds per second and handle: 0.08 s used within the 5 s would be 80 / 5 / 16 = 1
    // ms/s.
    bench::Report("CPU of an idle grabbing handle", CpuSecondsIn(5s) * 1e3 / 5 / kReaders, "ms/s");
    ZQ_LYNSOR_Finalize();
}
