#include "Modules/HandleManager/HandleRegistry.h"

#include "common/Immortal.h"

HandleRegistry& HandleRegistry::GetInstance()
{
    static Immortal<HandleRegistry> registry;
    return *registry;
}

void HandleRegistry::Add(std::shared_ptr<Manager> pManager)
{
    const std::lock_guard lock(m_mutex);
    m_managers.push_back(std::move(pManager));
}

void HandleRegistry::Remove(const Manager* pManager)
{
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_managers, [&](const auto& pEntry) { return pEntry.get() == pManager; });
}

void HandleRegistry::DestroyAll()
{
    std::vector<std::shared_ptr<Manager>> managers;
    {
        const std::lock_guard lock(m_mutex);
        managers.swap(m_managers);
    }
    for (const auto& pManager : managers)
    {
        if (const CHandleGate::Lock lock(pManager->Gate()); lock)
            pManager->DeInit();
    }
}

std::shared_ptr<Manager> HandleRegistry::FindHandle(const void* handle) const
{
    const std::lock_guard lock(m_mutex);
    for (const auto& pManager : m_managers)
    {
        if (pManager.get() == handle)
            return pManager;
    }
    return nullptr;
}
