#include "common/Unzip.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <minizip/unzip.h>

namespace {

/// Lets minizip read a block of memory as its file.
struct MemoryFile
{
    ByteView bytes;
    size_t nPosition = 0;

    static MemoryFile& Of(voidpf pStream) { return *static_cast<MemoryFile*>(pStream); }

    static uLong Read(voidpf, voidpf pStream, void* pBuffer, uLong nSize)
    {
        MemoryFile& file = Of(pStream);
        const size_t nRead = std::min<size_t>(nSize, file.bytes.size() - file.nPosition);
        std::copy_n(file.bytes.begin() + file.nPosition, nRead, static_cast<uint8_t*>(pBuffer));
        file.nPosition += nRead;
        return nRead;
    }

    static long Seek(voidpf, voidpf pStream, ZPOS64_T nOffset, int nOrigin)
    {
        MemoryFile& file = Of(pStream);
        if (nOrigin == ZLIB_FILEFUNC_SEEK_CUR)
            nOffset += file.nPosition;
        else if (nOrigin == ZLIB_FILEFUNC_SEEK_END)
            nOffset += file.bytes.size();
        if (nOffset > file.bytes.size())
            return -1;
        file.nPosition = nOffset;
        return 0;
    }

    unzFile OpenArchive()
    {
        zlib_filefunc64_def functions{
            .zopen64_file = [](voidpf pOpaque, const void*, int) { return pOpaque; },
            .zread_file = Read,
            .ztell64_file = [](voidpf, voidpf pStream) -> ZPOS64_T { return Of(pStream).nPosition; },
            .zseek64_file = Seek,
            .zclose_file = [](voidpf, voidpf) { return 0; },
            .zerror_file = [](voidpf, voidpf) { return 0; },
            .opaque = this,
        };
        return unzOpen2_64("", &functions);
    }
};

bool ReadCurrentEntry(unzFile archive, std::span<uint8_t> output)
{
    if (output.size() > INT_MAX || unzOpenCurrentFile(archive) != UNZ_OK)
        return false;
    const int nRead = unzReadCurrentFile(archive, output.data(), static_cast<unsigned>(output.size()));
    const bool bChecksumMatches = unzCloseCurrentFile(archive) == UNZ_OK;
    return bChecksumMatches && nRead == static_cast<int>(output.size());
}

size_t ByteOrderMarkSize(std::string_view text)
{
    using namespace std::string_view_literals;
    for (const auto mark : {"\xFF\xFE\0\0"sv, "\0\0\xFE\xFF"sv, "\xEF\xBB\xBF"sv, "\xFF\xFE"sv, "\xFE\xFF"sv})
    {
        if (text.starts_with(mark))
            return mark.size();
    }
    return 0;
}

}  // namespace

UnzipResult UnzipFirstEntry(ByteView archive, std::span<uint8_t> output)
{
    MemoryFile file{archive};
    const std::unique_ptr<void, int (*)(unzFile)> zip(file.OpenArchive(), unzClose);
    unz_file_info64 entry{};
    if (!zip || unzGetCurrentFileInfo64(zip.get(), &entry, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return {UnzipStatus::BadArchive, 0};

    const uint64_t nSize = entry.uncompressed_size;
    if (nSize == 0)
        return {UnzipStatus::EmptyEntry, 0};
    if (nSize > output.size())
        return {UnzipStatus::OutputTooSmall, nSize};
    return {ReadCurrentEntry(zip.get(), output.first(nSize)) ? UnzipStatus::Done : UnzipStatus::BadData, nSize};
}

size_t CutXmlDeclaration(std::span<uint8_t> text)
{
    const std::string_view view = AsText(text);
    const size_t nMarkSize = ByteOrderMarkSize(view);
    const size_t nOpening = view.find_first_not_of(" \t\r\n", nMarkSize);
    if (nMarkSize == 0 || nOpening == std::string_view::npos || !view.substr(nOpening).starts_with("<?xml"))
        return 0;
    const size_t nClosing = view.find("?>", nOpening);
    if (nClosing == std::string_view::npos)
        return 0;

    size_t nCut = nClosing + 2;
    if (nCut < view.size() && view[nCut] != '<')
        ++nCut;
    std::fill(std::copy(text.begin() + nCut, text.end(), text.begin()), text.end(), 0);
    return nCut;
}
