#pragma once

#include <chrono>
#include <cstdint>

using Seconds = std::chrono::duration<double>;

// The command time-out follows from the type code in the reader's discovery answer.
constexpr uint32_t kOrdinaryType = 0x03051234;
constexpr uint32_t kSlowType = 0;  // Gets a command time-out of 10 s.

template <typename Call>
Seconds TimeOf(Call call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::steady_clock::now() - start;
}
