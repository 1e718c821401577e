#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

/// Milliseconds since the epoch, for time stamps only: the wall clock can step.
inline double GetTimeMillis()
{
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

inline uint64_t GetTimeMillis64()
{
    return static_cast<uint64_t>(GetTimeMillis());
}

/// For intervals.
inline double GetMonotonicMillis()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// The end of a wait that may take several steps.
class Deadline
{
public:
    /// A negative time-out never ends.
    static Deadline AfterMs(int64_t nMilliseconds) { return AfterUs(nMilliseconds * 1000); }
    static Deadline AfterUs(int64_t nMicroseconds)
    {
        return Deadline(nMicroseconds < 0 ? kNever : Clock::now() + std::chrono::microseconds(nMicroseconds));
    }

    bool Expired() const { return RemainingUs() == 0; }

    /// Rounded up, so that a wait of this length reaches the deadline; -1 when there is no end.
    int64_t RemainingUs() const
    {
        if (m_end == kNever)
            return -1;
        return std::max<int64_t>(0, std::chrono::ceil<std::chrono::microseconds>(m_end - Clock::now()).count());
    }

    int32_t RemainingMs() const
    {
        const int64_t nMicroseconds = RemainingUs();
        return nMicroseconds < 0 ? -1
                                 : static_cast<int32_t>(std::min<int64_t>((nMicroseconds + 999) / 1000, INT32_MAX));
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::time_point kNever = Clock::time_point::max();

    explicit Deadline(Clock::time_point end) : m_end(end) {}

    Clock::time_point m_end;
};
