#pragma once

#include <cstddef>
#include <new>

/// Holds an object that is never destroyed, for `static Immortal<Registry> registry;` inside a function.
///
/// An application may exit with a device open. The library's threads then run on beside the exit handlers and still
/// need their locks and singletons.
template <typename T>
class Immortal
{
public:
    Immortal() : m_pObject(new (m_storage) T) {}
    Immortal(const Immortal&) = delete;
    Immortal& operator=(const Immortal&) = delete;

    T& operator*() const { return *m_pObject; }
    T* operator->() const { return m_pObject; }

private:
    alignas(T) std::byte m_storage[sizeof(T)];
    T* m_pObject;
};
