#include "simulator/FileStore.h"

#include "simulator/Description.h"

namespace sim {
namespace {

// The entries of "FileOperationSelector", "FileOpenMode" and "ScFileOperationSelector".
enum StandardOperation : uint32_t
{
    kOpen,
    kClose,
    kRead,
    kWrite,
};
constexpr uint32_t kModeRead = 0;
constexpr uint32_t kScRead = 1;
constexpr uint32_t kScWrite = 2;
constexpr uint32_t kScDelete = 3;

constexpr uint32_t kOperationBlockSize = 12;

}  // namespace

CFileStore::CFileStore(CMemory& memory) : m_memory(memory)
{
    m_executeHook = memory.OnWrite(reg::kFileExecute, [this](uint32_t) { Execute(); });
    memory.Map(
        {reg::kScFileOperation, kOperationBlockSize, {}, std::bind_front(&CFileStore::WriteOperationBlock, this)});
    memory.Map({reg::kScFileWindow, kWindowSize, std::bind_front(&CFileStore::ReadWindow, this),
                std::bind_front(&CFileStore::WriteWindow, this)});
}

std::optional<Bytes> CFileStore::Get(std::string_view name) const
{
    const std::lock_guard lock(m_mutex);
    const auto file = m_files.find(name);
    return file != m_files.end() ? std::optional(file->second) : std::nullopt;
}

void CFileStore::Put(std::string_view name, Bytes contents)
{
    const std::lock_guard lock(m_mutex);
    m_files[std::string(name)] = std::move(contents);
}

bool CFileStore::IsOpen() const
{
    const std::lock_guard lock(m_mutex);
    return m_standardFile.has_value();
}

void CFileStore::SetCapacity(size_t nBytes)
{
    const std::lock_guard lock(m_mutex);
    m_nCapacity = nBytes;
}

void CFileStore::CloseAll()
{
    const std::lock_guard lock(m_mutex);
    m_standardFile.reset();
    m_scFile.reset();
}

bool CFileStore::Open(std::optional<Opened>& opened, uint32_t nSelector, bool bWriting)
{
    opened.reset();
    if (nSelector >= std::size(kFileNames) || (!bWriting && !m_files.contains(kFileNames[nSelector])))
        return false;

    opened = Opened{std::string(kFileNames[nSelector]), bWriting};
    if (bWriting)
        m_files[opened->name].clear();
    return true;
}

size_t CFileStore::Read(const Opened& file, size_t nOffset, std::span<uint8_t> out)
{
    const ByteView bytes = Slice(m_files[file.name], nOffset, out.size());
    std::ranges::copy(bytes, out.data());
    return bytes.size();
}

size_t CFileStore::Write(const Opened& file, size_t nOffset, ByteView bytes)
{
    if (nOffset >= m_nCapacity)
        return 0;

    bytes = Slice(bytes, 0, m_nCapacity - nOffset);
    Bytes& contents = m_files[file.name];
    contents = CPacket(std::move(contents)).Put(nOffset, bytes).Take();
    return bytes.size();
}

void CFileStore::Execute()
{
    const std::lock_guard lock(m_mutex);
    const auto count = RunStandardOperation();
    m_memory.SetRegister(reg::kFileStatus, count ? 0 : 1);
    m_memory.SetRegister(reg::kFileResult, count.value_or(0));
    if (m_standardFile)
        m_memory.SetRegister(reg::kFileSize, m_files[m_standardFile->name].size());
}

/// The number of bytes moved, or nothing for a failure.
std::optional<size_t> CFileStore::RunStandardOperation()
{
    const uint32_t nOperation = m_memory.Register(reg::kFileOperation);
    if (nOperation == kOpen)
    {
        const bool bWriting = m_memory.Register(reg::kFileOpenMode) != kModeRead;
        if (!Open(m_standardFile, m_memory.Register(reg::kFileSelector), bWriting))
            return std::nullopt;
        return 0;
    }
    if (!m_standardFile)
        return std::nullopt;
    if (nOperation == kClose)
    {
        m_standardFile.reset();
        return 0;
    }

    const uint32_t nOffset = m_memory.Register(reg::kFileOffset);
    const uint32_t nLength = m_memory.Register(reg::kFileLength);
    if (nLength > kBufferSize || nOperation != (m_standardFile->bWriting ? kWrite : kRead))
        return std::nullopt;
    if (nOperation == kWrite)
        return Write(*m_standardFile, nOffset, m_memory.Load(reg::kFileBuffer, nLength));

    Bytes buffer(nLength);
    const size_t nRead = Read(*m_standardFile, nOffset, buffer);
    m_memory.Store(reg::kFileBuffer, buffer);
    return nRead;
}

/// Only a write of the whole block starts an operation.
uint16_t CFileStore::WriteOperationBlock(uint32_t nOffset, ByteView bytes)
{
    m_memory.Store(reg::kScFileOperation + nOffset, bytes);
    if (bytes.size() != kOperationBlockSize)
        return status::kSuccess;

    const std::lock_guard lock(m_mutex);
    const uint32_t nOperation = Be32(bytes, 4);
    if (nOperation < kScRead || nOperation > kScDelete || !Open(m_scFile, Be32(bytes, 0), nOperation == kScWrite))
        return status::kError;

    if (nOperation == kScRead)
        m_memory.SetRegister(reg::kScFileOperation + 8, m_files[m_scFile->name].size());
    if (nOperation == kScDelete)
        m_files.erase(std::exchange(m_scFile, std::nullopt)->name);
    return status::kSuccess;
}

uint16_t CFileStore::ReadWindow(uint32_t nOffset, std::span<uint8_t> out)
{
    const std::lock_guard lock(m_mutex);
    if (!m_scFile || m_scFile->bWriting)
        return status::kError;

    const size_t nRead = Read(*m_scFile, size_t{m_memory.Register(reg::kScFileSeek)} + nOffset, out);
    std::ranges::fill(out.subspan(nRead), 0);
    return status::kSuccess;
}

uint16_t CFileStore::WriteWindow(uint32_t nOffset, ByteView bytes)
{
    const std::lock_guard lock(m_mutex);
    const uint32_t nAnnounced = m_memory.Register(reg::kScFileSeek + 4);
    if (!m_scFile || !m_scFile->bWriting || nOffset >= nAnnounced)
        return status::kError;

    bytes = Slice(bytes, 0, nAnnounced - nOffset);  // Up to 4 bytes come as a whole register.
    const size_t nWritten = Write(*m_scFile, size_t{m_memory.Register(reg::kScFileSeek)} + nOffset, bytes);
    return nWritten == bytes.size() ? status::kSuccess : status::kError;
}

}  // namespace sim
