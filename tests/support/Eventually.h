#pragma once

#include <chrono>
#include <thread>

/// Waits until the condition holds. The limit is generous: only a failing test reaches it.
template <typename Condition>
[[nodiscard]] bool Eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
