/*
 * Holds the address space as sparse pages of 4096 bytes, created on first write. The device's own
 * accesses go straight to the pages, while a host's are checked first and may be diverted to a
 * window's functions. A host write that lands in the pages then runs the hooks on the registers it
 * covers. One mutex guards the pages and the protected ranges.
 */
#include "simulator/Memory.h"

#include "simulator/Protocol.h"

namespace sim {
namespace {

bool IsValid(uint32_t nAddress, size_t nLength)
{
    return nAddress + nLength <= reg::kInvalid;
}

}  // namespace

uint32_t CMemory::Register(uint32_t nAddress) const
{
    uint8_t bytes[4];
    LoadInto(nAddress, bytes);
    return Be32(bytes, 0);
}

void CMemory::SetRegister(uint32_t nAddress, uint32_t nValue)
{
    Store(nAddress, CPacket().Be32(0, nValue).Take());
}

Bytes CMemory::Load(uint32_t nAddress, size_t nLength) const
{
    Bytes bytes(nLength);
    LoadInto(nAddress, bytes);
    return bytes;
}

void CMemory::LoadInto(uint32_t nAddress, std::span<uint8_t> out) const
{
    const std::lock_guard lock(m_mutex);
    while (!out.empty())
    {
        // Each round stops at a page boundary: 8 bytes at address 4092 are taken as 4 from page 0
        // and 4 from page 1.
        const size_t nCount = std::min<size_t>(out.size(), kPageSize - nAddress % kPageSize);
        if (const auto page = m_pages.find(nAddress / kPageSize); page != m_pages.end())
            std::copy_n(&page->second[nAddress % kPageSize], nCount, out.data());
        else
            std::fill_n(out.data(), nCount, 0);
        out = out.subspan(nCount);
        nAddress += nCount;
    }
}

void CMemory::Store(uint32_t nAddress, ByteView bytes)
{
    const std::lock_guard lock(m_mutex);
    while (!bytes.empty())
    {
        const size_t nCount = std::min<size_t>(bytes.size(), kPageSize - nAddress % kPageSize);
        // Indexing the map creates a missing page filled with zeros, so the bytes around the
        // written ones still read as zero.
        std::copy_n(bytes.data(), nCount, &m_pages[nAddress / kPageSize][nAddress % kPageSize]);
        bytes = bytes.subspan(nCount);
        nAddress += nCount;
    }
}

uint16_t CMemory::HostRead(uint32_t nAddress, std::span<uint8_t> out) const
{
    if (!IsValid(nAddress, out.size()))
        return status::kInvalidAddress;
    // The start address alone selects the window, which gets the whole span even if that runs past
    // its end. Without a read function the pages answer.
    if (const Window* pWindow = WindowAt(nAddress); pWindow && pWindow->read)
        return pWindow->read(nAddress - pWindow->nAddress, out);

    LoadInto(nAddress, out);
    return status::kSuccess;
}

uint16_t CMemory::HostWrite(uint32_t nAddress, ByteView bytes)
{
    // An empty write must stop here, because the last address passed to the hooks below is
    // computed as size minus 1.
    if (bytes.empty())
        return status::kInvalidParameter;
    if (!IsValid(nAddress, bytes.size()))
        return status::kInvalidAddress;
    if (IsProtected(nAddress, bytes.size()))
        return status::kWriteProtect;
    if (const Window* pWindow = WindowAt(nAddress); pWindow && pWindow->write)
        return pWindow->write(nAddress - pWindow->nAddress, bytes);

    Store(nAddress, bytes);
    // Store has released the mutex by now, so a hook may itself read or set registers. Writing 8
    // bytes at 0x100 gives a hook on 0x104 the word at offset 4.
    m_hooks.Visit(nAddress, nAddress + bytes.size() - 1,
                  [&](const auto& hook, uint32_t nRegister) { hook(Be32(bytes, nRegister - nAddress)); });
    return status::kSuccess;
}

Hook CMemory::OnWrite(uint32_t nAddress, std::function<void(uint32_t)> hook)
{
    return m_hooks.Add(nAddress, std::move(hook));
}

void CMemory::Protect(uint32_t nAddress, uint32_t nLength)
{
    const std::lock_guard lock(m_mutex);
    m_protected.emplace_back(nAddress, nAddress + nLength);
}

void CMemory::Map(Window window)
{
    // WindowAt walks this list without a lock and returns a pointer into it, which a later
    // push_back could invalidate.
    m_windows.push_back(std::move(window));
}

bool CMemory::IsProtected(uint32_t nAddress, size_t nLength) const
{
    const std::lock_guard lock(m_mutex);
    return std::ranges::any_of(
        m_protected, [&](const auto& range) { return nAddress < range.second && range.first < nAddress + nLength; });
}

const CMemory::Window* CMemory::WindowAt(uint32_t nAddress) const
{
    for (const Window& window : m_windows)
    {
        // The unsigned difference wraps for addresses below the window, so one comparison checks
        // both ends: 0x0FF0 against a window at 0x1000 gives 0xFFFFFFF0.
        if (nAddress - window.nAddress < window.nLength)
            return &window;
    }
    return nullptr;
}

}  // namespace sim
