#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

/// The recursive lock of one handle, which knows of the application's callbacks.
///
/// A close holds the lock while it waits for the threads that call back, and a callback may call the library. With a
/// plain mutex the two would wait for each other; here the callback's call is turned away.
class CHandleGate
{
public:
    /// A set of kinds of callback, one bit each; the owner names them.
    using Kinds = uint8_t;
    static constexpr Kinds kAllKinds = 0xFF;

    /// Holds the gate for a call. False, also after waiting, when the caller is a callback that someone awaits.
    class Lock
    {
    public:
        explicit Lock(CHandleGate& gate) : m_gate(gate), m_bHeld(gate.Enter()) {}
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

        explicit operator bool() const { return m_bHeld; }

    private:
        CHandleGate& m_gate;
        const bool m_bHeld;
    };

    /// Marks the calling thread while it is in a callback of the application. It never touches the gate, so the
    /// callback may destroy that.
    class InCallback
    {
    public:
        InCallback(const CHandleGate& gate, Kinds kind);
        ~InCallback();
        InCallback(const InCallback&) = delete;
        InCallback& operator=(const InCallback&) = delete;

    private:
        friend CHandleGate;

        const CHandleGate* m_pGate;
        const Kinds m_kind;
        const InCallback* m_pOuter;
    };

    /// Turns callbacks of these kinds away while it lives. Make one before joining their threads.
    class Awaiting
    {
    public:
        Awaiting(CHandleGate& gate, Kinds kinds) : m_gate(gate), m_kinds(kinds) { gate.CountAwaited(kinds, 1); }
        ~Awaiting() { m_gate.CountAwaited(m_kinds, -1); }
        Awaiting(const Awaiting&) = delete;
        Awaiting& operator=(const Awaiting&) = delete;

    private:
        CHandleGate& m_gate;
        const Kinds m_kinds;
    };

    /// True when the caller is in such a callback of this handle: a call that joins those threads would join itself.
    bool CallerIsIn(Kinds kinds) const { return (CallerKinds() & kinds) != 0; }

private:
    bool Enter();
    void Leave();
    Kinds CallerKinds() const;
    bool IsAwaited(Kinds kinds) const;
    void CountAwaited(Kinds kinds, int nChange);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread::id m_owner;
    int m_nDepth = 0;
    std::array<int, 8> m_awaited{};  // For each kind, how many calls wait for its threads.
};
