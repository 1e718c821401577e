#pragma once

#include "Manager/GigEVisionManager.h"
#include "common/Mutex.h"

/// The live managers, each with the gate that serialises the calls on its handle.
///
/// Entries are only ever appended, and a free one takes the next manager. So look-ups need no lock, and a gate outlives
/// its manager: a caller that waited there through a destroy finds the handle gone. The lock order is a gate before
/// the factory mutex.
class CHandleFactory
{
public:
    CHandleFactory() = default;
    virtual ~CHandleFactory();

    /// A manager that is not set up yet, or null.
    CGigEVisionManager* CreateHandle();
    /// The caller holds the manager's gate.
    void DestroyHandle(CGigEVisionManager* pManager);

    /// The handle's gate; null for a handle that no entry holds.
    CHandleGate* FindMutex(const void* handle) const;
    /// The manager that a gate guards now; null while its entry is free.
    CGigEVisionManager* FindHandle(const CHandleGate& gate) const;

private:
    struct Entry
    {
        std::atomic<CGigEVisionManager*> pManager{nullptr};
        CHandleGate gate;
        std::atomic<Entry*> pNext{nullptr};
    };

    /// The first free entry for null.
    Entry* FindHolder(const void* pManager) const;
    Entry* AppendEntry();

    CMutex m_mutex;
    std::atomic<Entry*> m_pFirst{nullptr};
};

class CGigEVisionHandleFactory : public CHandleFactory
{};

CGigEVisionHandleFactory& GetHandleFactory();

/// No exception may cross an export.
template <typename Operation>
uint32_t WithoutExceptions(Operation operation) noexcept
{
    try
    {
        return operation();
    }
    catch (const std::bad_alloc&)
    {
        return ZQ_LYNSOR_E_RESOURCE;
    }
    catch (...)
    {
        return ZQ_LYNSOR_E_UNKNOWN;
    }
}

/// The body of an export that runs beside the other calls on its handle: a frame call.
template <typename Operation, typename... Arguments>
uint32_t WithUnlockedHandle(void* handle, Operation operation, Arguments... arguments)
{
    if (!GetHandleFactory().FindMutex(handle))
        return ZQ_LYNSOR_E_HANDLE;
    return WithoutExceptions(
        [&] { return std::invoke(operation, *static_cast<CGigEVisionManager*>(handle), arguments...); });
}

/// The body of every other export on a handle. The operation is a member of the manager, or takes the manager first.
template <typename Operation, typename... Arguments>
uint32_t WithHandle(void* handle, Operation operation, Arguments... arguments)
{
    CHandleGate* pGate = GetHandleFactory().FindMutex(handle);
    if (!pGate)
        return ZQ_LYNSOR_E_HANDLE;

    const CHandleGate::Lock lock(*pGate);
    if (!lock)
        return ZQ_LYNSOR_E_CALLORDER;
    CGigEVisionManager* pManager = GetHandleFactory().FindHandle(*pGate);
    if (pManager != handle)
        return ZQ_LYNSOR_E_HANDLE;
    return WithoutExceptions([&] { return std::invoke(operation, *pManager, arguments...); });
}
