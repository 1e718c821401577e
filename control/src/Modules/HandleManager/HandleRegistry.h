#pragma once

#include "Modules/HandleManager/Manager.h"

#include <memory>
#include <mutex>
#include <vector>

/**
 * The handles that the application holds. A handle is the address of its Manager, and is only ever compared.
 *
 * A call keeps the Manager that it found alive, so one that loses the race with a destroy finds an ended Manager and
 * not freed memory. The registry's mutex is never held while a handle's gate is taken or a Manager ends.
 */
class HandleRegistry
{
public:
    static HandleRegistry& GetInstance();

    void Add(std::shared_ptr<Manager> pManager);
    void Remove(const Manager* pManager);
    void DestroyAll();

    /// Null for anything but a registered handle.
    std::shared_ptr<Manager> FindHandle(const void* handle) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Manager>> m_managers;
};
