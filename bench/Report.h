#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace bench {

/// With CLOCK_PROCESS_CPUTIME_ID or CLOCK_THREAD_CPUTIME_ID, the CPU time used so far.
inline double Seconds(clockid_t clock = CLOCK_MONOTONIC)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <typename Work>
double Time(Work work, clockid_t clock = CLOCK_MONOTONIC)
{
    const double fStart = Seconds(clock);
    work();
    return Seconds(clock) - fStart;
}

inline double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

struct Pair
{
    double fMeasured;
    double fFloor;
};

/// Median seconds of each. They run in turns, so that both meet the same noise.
template <typename Work, typename Floor>
Pair Compare(int nRounds, Work work, Floor floor)
{
    std::vector<double> measured;
    std::vector<double> floors;
    for (int i = 0; i < nRounds; ++i)
    {
        measured.push_back(Time(work));
        floors.push_back(Time(floor));
    }
    return {Median(measured), Median(floors)};
}

/// A benchmark whose work failed has no figure.
inline void Require(bool bHolds, const char* pWhat)
{
    if (bHolds)
        return;
    std::fprintf(stderr, "benchmark failed: %s\n", pWhat);
    std::_Exit(EXIT_FAILURE);
}

/// One row of the table: a cost beside its floor, with the highest ratio that meets the target.
inline void Report(const std::string& name, double fMeasured, double fFloor, const char* pUnit, double fTarget)
{
    const double fRatio = fMeasured / fFloor;
    std::printf("| %-58s | %9.2f %-4s | %9.2f %-4s | %6.2f | <= %-4g %-4s |\n", name.c_str(), fMeasured, pUnit, fFloor,
                pUnit, fRatio, fTarget, fRatio <= fTarget ? "" : "MISS");
    std::fflush(stdout);
}

/// A figure that has no floor.
inline void Report(const std::string& name, double fMeasured, const char* pUnit)
{
    std::printf("| %-58s | %9.2f %-4s | %14s | %6s | %-12s |\n", name.c_str(), fMeasured, pUnit, "", "", "");
    std::fflush(stdout);
}

}  // namespace bench
