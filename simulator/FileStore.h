#pragma once

#include "simulator/Memory.h"

#include <optional>

namespace sim {

/// The device's files (see kFileNames), behind both the standard file features and the "ScFile" registers.
class CFileStore
{
public:
    static constexpr uint32_t kBufferSize = 1056;
    static constexpr uint32_t kWindowSize = 1 << 20;

    explicit CFileStore(CMemory& memory);

    /// A file that does not exist cannot be opened for reading.
    std::optional<Bytes> Get(std::string_view name) const;
    void Put(std::string_view name, Bytes contents);

    /// Whether a host has opened a file through the standard features and not closed it.
    bool IsOpen() const;

    /// Writes beyond this size fall short or fail, as on a full disk.
    void SetCapacity(size_t nBytes);

    void CloseAll();

private:
    struct Opened
    {
        std::string name;
        bool bWriting = false;
    };

    bool Open(std::optional<Opened>& opened, uint32_t nSelector, bool bWriting);
    size_t Read(const Opened& file, size_t nOffset, std::span<uint8_t> out);
    size_t Write(const Opened& file, size_t nOffset, ByteView bytes);

    void Execute();
    std::optional<size_t> RunStandardOperation();
    uint16_t WriteOperationBlock(uint32_t nOffset, ByteView bytes);
    uint16_t ReadWindow(uint32_t nOffset, std::span<uint8_t> out);
    uint16_t WriteWindow(uint32_t nOffset, ByteView bytes);

    CMemory& m_memory;

    mutable std::mutex m_mutex;
    std::map<std::string, Bytes, std::less<>> m_files;
    std::optional<Opened> m_standardFile;
    std::optional<Opened> m_scFile;
    size_t m_nCapacity = 1 << 30;

    Hook m_executeHook;
};

}  // namespace sim
