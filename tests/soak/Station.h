#pragma once

#include "soak/Belt.h"
#include "support/ReaderHandle.h"

#include <random>

namespace soak {

struct Counts
{
    std::atomic<uint64_t> nWhole{0};
    std::atomic<uint64_t> nHoled{0};
    std::atomic<uint64_t> nLossesCaused{0};
    std::atomic<uint64_t> nLossesReported{0};
    std::atomic<uint64_t> nShortCuts{0};
    std::atomic<uint64_t> nStopsAndStarts{0};
    std::atomic<uint64_t> nReopens{0};
};

/// One reader with the application that serves it, and the mishaps that befall both. A broken promise aborts.
class Station
{
public:
    Station(unsigned nIndex, Counts& counts);

    /// Ends with the handle destroyed.
    void Run(const std::stop_token& stop);

    uint64_t FramesSent() const { return m_belt.FramesSent(); }

    /// Rises with every mishap survived; it stands still when a call hangs.
    uint64_t Rounds() const { return m_nRounds; }

private:
    void CreateHandle();
    void Open();
    void Start();
    void Close();
    void TakeFrames(std::chrono::milliseconds duration);
    void OnFrame(const uint8_t* pImage, const ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame);
    void SufferMishap();
    void SufferLoss(const std::function<void()>& cause, const std::function<void()>& repair);
    void Require(bool bHolds, const char* pPromise) const;

    const unsigned m_nIndex;
    const bool m_bRaw = m_nIndex % 4 == 3;
    const bool m_bPolled = m_nIndex % 3 == 1;
    const bool m_bKeepsItsHandle = m_nIndex < 8;  // So that what a handle hoards shows in the process's size.
    Counts& m_counts;
    std::mt19937 m_random{std::random_device()()};
    Belt m_belt;
    ZQ_LYNSOR_DEVICE_INFO m_device;
    void* m_handle = nullptr;

    std::array<std::atomic<uint32_t>, ZQ_LYNSOR_MAX_CHANNELS> m_lastParcel{};
    std::atomic<uint64_t> m_nFrames{0};
    std::atomic<uint64_t> m_nRounds{0};
    std::atomic<bool> m_bLossExpected{false};
};

}  // namespace soak
