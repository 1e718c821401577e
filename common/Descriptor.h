#pragma once

#include "common/Clock.h"

#include <poll.h>
#include <span>
#include <unistd.h>
#include <utility>

/// Owns a file or socket descriptor.
class CDescriptor
{
public:
    CDescriptor() = default;
    explicit CDescriptor(int nDescriptor) : m_nDescriptor(nDescriptor) {}
    ~CDescriptor() { Close(); }
    CDescriptor(CDescriptor&& other) noexcept : m_nDescriptor(std::exchange(other.m_nDescriptor, -1)) {}
    CDescriptor& operator=(CDescriptor other) noexcept
    {
        std::swap(m_nDescriptor, other.m_nDescriptor);
        return *this;
    }

    explicit operator bool() const { return m_nDescriptor >= 0; }
    int Get() const { return m_nDescriptor; }

    void Close()
    {
        if (m_nDescriptor >= 0)
            close(std::exchange(m_nDescriptor, -1));
    }

private:
    int m_nDescriptor = -1;
};

enum class Readiness
{
    Ready,  ///< The next read or write does not block; it may report an error or the end of the stream.
    TimedOut,
    Failed,
};

/// The application's signal handlers do not end these waits.
Readiness WaitForAny(std::span<pollfd> descriptors, const Deadline& deadline);
Readiness WaitReadable(int nDescriptor, const Deadline& deadline);
Readiness WaitWritable(int nDescriptor, const Deadline& deadline);
