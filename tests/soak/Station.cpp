/*
 * Plays an application that uses one reader through the library while things go wrong. Each round
 * takes frames for a while and then causes a random mishap, after which frames must flow again.
 * Frames come by callback or by polling and pass through the same checks. A broken promise aborts
 * the whole process with the reader's number. The flag for an expected loss ties the mishaps to
 * the exception callback, so a report without a cause counts as a failure.
 */
#include "soak/Station.h"

#include "soak/Frames.h"
#include "support/Eventually.h"

namespace soak {

using namespace std::chrono_literals;

namespace {

constexpr auto kPatience = 60s;

}  // namespace

// A raw station has one channel. For the others, indices 0 to 3 give one, 4 to 7 two, 8 to 11
// three, and 12 to 15 one again.
Station::Station(unsigned nIndex, Counts& counts)
    : m_nIndex(nIndex), m_counts(counts), m_belt(nIndex, m_bRaw, m_bRaw ? 1 : 1 + nIndex / 4 % 3),
      m_device(FindReader(m_belt.Reader()))
{}

void Station::Run(const std::stop_token& stop)
{
    CreateHandle();
    Open();
    while (!stop.stop_requested())
    {
        TakeFrames(std::chrono::milliseconds(m_random() % 4000));
        SufferMishap();
        // Soak.cpp watches this count to find a station that hangs.
        ++m_nRounds;
    }
    TakeFrames(0ms);
    Require(ZQ_LYNSOR_DestroyHandle(m_handle) == ZQ_LYNSOR_OK, "a grabbing handle can be destroyed");
}

void Station::CreateHandle()
{
    Require(ZQ_LYNSOR_CreateHandle(&m_handle, &m_device, ZQ_LYNSOR_BUSINESS_CODE_READER) == ZQ_LYNSOR_OK,
            "a handle can be made");
}

void Station::Open()
{
    const auto open = [&] {
        if (ZQ_LYNSOR_OpenDevice(m_handle, {ZQ_LYNSOR_ACCESS_EXCLUSIVE}) == ZQ_LYNSOR_OK)
            return true;
        std::this_thread::sleep_for(200ms);  // The reader may still hold the lost connection's privilege.
        return false;
    };
    Require(Eventually(open, kPatience), "a reader that is there can be opened");

    const auto onLoss = [](uint32_t, void* pUser) {
        auto& station = *static_cast<Station*>(pUser);
        ++station.m_counts.nLossesReported;
        // The exchange clears the flag, so a second report of the same loss fails.
        station.Require(station.m_bLossExpected.exchange(false), "only a real loss is reported, and only once");
    };
    const auto onFrame = [](unsigned char* pImage, ZQ_LYNSOR_CODEREADER_FRAME_INFO* pFrame, void* pUser) {
        static_cast<Station*>(pUser)->OnFrame(pImage, *pFrame);
    };
    Require(ZQ_LYNSOR_RegisterExceptionCallBack(m_handle, onLoss, this) == ZQ_LYNSOR_OK &&
                (m_bPolled || ZQ_LYNSOR_RegisterImageCallBackForCodeReader(m_handle, onFrame, this) == ZQ_LYNSOR_OK),
            "callbacks can be registered");
    // Grabbing starts after the callbacks are registered, so the first frame already finds its
    // receiver.
    Start();
}

void Station::Start()
{
    Require(Eventually([&] { return ZQ_LYNSOR_StartGrabbing(m_handle) == ZQ_LYNSOR_OK; }, kPatience),
            "an open reader can be started");
}

// Leaves a handle ready for Open(), either the old one closed or a new one.
void Station::Close()
{
    if (!m_bKeepsItsHandle && m_random() % 2 == 0)
    {
        Require(ZQ_LYNSOR_DestroyHandle(m_handle) == ZQ_LYNSOR_OK, "a handle can be destroyed in any state");
        CreateHandle();
    }
    else
    {
        ZQ_LYNSOR_CloseDevice(m_handle);  // A lost reader makes it fail; the next open shows that it closed.
    }
    ++m_counts.nReopens;
}

void Station::TakeFrames(std::chrono::milliseconds duration)
{
    // Demands five more whole frames as well as the elapsed time, so even a duration of zero
    // proves that frames flow. Holed ones do not count.
    const uint64_t nEnough = m_nFrames + 5;
    const auto end = std::chrono::steady_clock::now() + duration;
    const auto take = [&] {
        unsigned char* pImage = nullptr;
        ZQ_LYNSOR_CODEREADER_FRAME_INFO frame;
        if (!m_bPolled)
            std::this_thread::sleep_for(50ms);
        else if (ZQ_LYNSOR_GetOneFrameTimeoutForCodeReader(m_handle, &pImage, &frame, 100) == ZQ_LYNSOR_OK)
            OnFrame(pImage, frame);
        return m_nFrames >= nEnough && std::chrono::steady_clock::now() >= end;
    };
    Require(Eventually(take, kPatience), "frames come again after every mishap");
}

void Station::OnFrame(const uint8_t* pImage, const ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame)
{
    // Holds up the frame when 49, 99 and so on have been counted. Judging comes after the pause,
    // so a buffer reused too early shows up as damage.
    if (m_nFrames % 50 == 49)
    {
        // A slow application that calls back into the library. The frame must still be intact afterwards.
        ZQ_LYNSOR_INT_VALUE_EX width;
        ZQ_LYNSOR_GetIntValue(m_handle, "Width", &width);
        std::this_thread::sleep_for(300ms);
    }

    const auto [verdict, nParcel] = Judge(m_nIndex, pImage, frame);
    Require(verdict != Verdict::Wrong, "code and image belong together");
    if (verdict == Verdict::Holed)
    {
        Require(m_bRaw, "a result channel delivers only whole frames");
        ++m_counts.nHoled;
        return;
    }
    const uint32_t nPrevious = m_lastParcel.at(frame.nChannelID).exchange(nParcel);
    // Parcels may be missing but not repeated: 7 then 9 passes, 9 then 9 fails. Raw frames need
    // only differ from the one before. The belt keeps counting through restarts, so the order
    // holds across them.
    Require(m_bRaw ? nParcel != nPrevious : nParcel > nPrevious, "a channel's frames come once and in order");
    ++m_counts.nWhole;
    ++m_nFrames;
}

void Station::SufferMishap()
{
    sim::CReader& reader = m_belt.Reader();
    switch (m_random() % 6)
    {
    case 0:
        return SufferLoss([&] { reader.CutLink(); }, [&] { reader.RestoreLink(); });
    case 1:
        return SufferLoss([&] { reader.PowerOff(); }, [&] { reader.PowerOn(); });
    case 2:
        return SufferLoss([&] { reader.Restart(); }, [] {});
    case 3:
        // No loss is expected here, so a report during this 150 ms cut would fail: the connection
        // has to survive it.
        reader.CutLink();
        std::this_thread::sleep_for(150ms);
        reader.RestoreLink();
        ++m_counts.nShortCuts;
        return;
    case 4:
        ZQ_LYNSOR_StopGrabbing(m_handle);
        ++m_counts.nStopsAndStarts;
        return Start();
    default:
        Close();
        return Open();
    }
}

void Station::SufferLoss(const std::function<void()>& cause, const std::function<void()>& repair)
{
    // Set before the cause, because the report may arrive on another thread at once.
    m_bLossExpected = true;
    ++m_counts.nLossesCaused;
    cause();
    Require(Eventually([&] { return !m_bLossExpected; }, kPatience), "a loss is reported");
    // The repair waits for the report, so a cut or switched-off reader stays away until the loss
    // is noticed.
    repair();
    Close();
    Open();
}

void Station::Require(bool bHolds, const char* pPromise) const
{
    if (bHolds)
        return;
    std::fprintf(stderr, "Reader %u (%s, %s) broke the promise that %s.\n", m_nIndex, m_device.stDevice.chSerialNumber,
                 m_bRaw ? "raw" : "results", pPromise);
    // This may run inside a library callback, and aborting avoids unwinding through the library.
    std::abort();
}

}  // namespace soak
