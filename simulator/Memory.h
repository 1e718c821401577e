#pragma once

#include "simulator/Wire.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace sim {

/// Keeps a hook installed. Once it is destroyed the hook neither runs nor is running.
using Hook = std::shared_ptr<void>;

/// Functions that other parts hang on a number, a register address or a command code.
template <typename Argument>
class CHooks
{
public:
    using Function = std::function<void(Argument)>;

    [[nodiscard]] Hook Add(uint32_t nKey, Function function)
    {
        const std::lock_guard lock(m_state->mutex);
        const auto entry = m_state->functions.emplace(nKey, std::move(function));
        return Hook(m_state.get(), [state = m_state, entry](void*) {
            const std::lock_guard removal(state->mutex);
            state->functions.erase(entry);
        });
    }

    /// Calls the function with each hook whose key lies in the range, and with that key.
    template <typename Visitor>
    void Visit(uint32_t nFirst, uint32_t nLast, Visitor visit) const
    {
        const std::lock_guard lock(m_state->mutex);
        const auto& functions = m_state->functions;
        for (auto entry = functions.lower_bound(nFirst); entry != functions.end() && entry->first <= nLast; ++entry)
            visit(entry->second, entry->first);
    }

private:
    struct State
    {
        std::recursive_mutex mutex;
        std::multimap<uint32_t, Function> functions;
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

/// The device's address space. Registers are big-endian words in it; what was never written reads as zero.
class CMemory
{
public:
    /// A range that hosts reach through functions, where given. They take offsets into it and return a status.
    struct Window
    {
        uint32_t nAddress = 0;
        uint32_t nLength = 0;
        std::function<uint16_t(uint32_t, std::span<uint8_t>)> read;
        std::function<uint16_t(uint32_t, ByteView)> write;
    };

    // The device's own accesses: nothing is refused and no hook runs.
    uint32_t Register(uint32_t nAddress) const;
    void SetRegister(uint32_t nAddress, uint32_t nValue);
    Bytes Load(uint32_t nAddress, size_t nLength) const;
    void Store(uint32_t nAddress, ByteView bytes);

    // A host's accesses; they return a status.
    uint16_t HostRead(uint32_t nAddress, std::span<uint8_t> out) const;
    uint16_t HostWrite(uint32_t nAddress, ByteView bytes);

    /// Runs after a host has written the register, before the answer, on the thread of the port that took the write.
    [[nodiscard]] Hook OnWrite(uint32_t nAddress, std::function<void(uint32_t nValue)> hook);

    /// Hosts that write into the range get status::kWriteProtect.
    void Protect(uint32_t nAddress, uint32_t nLength);

    /// To be called before the device is switched on.
    void Map(Window window);

private:
    static constexpr uint32_t kPageSize = 4096;

    void LoadInto(uint32_t nAddress, std::span<uint8_t> out) const;
    bool IsProtected(uint32_t nAddress, size_t nLength) const;
    const Window* WindowAt(uint32_t nAddress) const;

    mutable std::mutex m_mutex;
    std::map<uint32_t, std::array<uint8_t, kPageSize>> m_pages;
    std::vector<std::pair<uint32_t, uint32_t>> m_protected;

    std::vector<Window> m_windows;
    CHooks<uint32_t> m_hooks;
};

}  // namespace sim
