/*
 * Small helpers for text, memory, paths and buffers, which share no state. The two path helpers
 * ask the loader and the kernel for a full path and split it with GetFileBaseName.
 */
#include "common/Utilities.h"

#include "ZqLynsor.h"
#include "common/AlignedBuffer.h"

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

char* StrCopyN(char* pDestination, uint32_t nSize, const char* pSource)
{
    return ZQ_Strncpy(pDestination, pSource, nSize);
}

int SafeMemcpy(void* pDestination, size_t nDestinationSize, const void* pSource, size_t nSourceSize)
{
    if (!pDestination || !pSource || nDestinationSize < nSourceSize)
        return -1;
    std::memcpy(pDestination, pSource, nSourceSize);
    return 1;
}

void GetModulePath(std::string& path)
{
    // Its address lies inside the library that holds this code, so dladdr reports that library and
    // not the main program.
    static const char kInThisModule = 0;
    Dl_info module{};
    // Copies from the start of the path up to the base name: "/opt/a/libx.so" gives "/opt/a/".
    if (dladdr(&kInThisModule, &module) != 0 && module.dli_fname)
        path.assign(module.dli_fname, GetFileBaseName(module.dli_fname));
}

std::string GetProcessName()
{
    // readlink adds no terminator, so one zeroed byte is held back for it.
    char path[PATH_MAX] = {};
    return readlink("/proc/self/exe", path, sizeof path - 1) > 0 ? GetFileBaseName(path) : "";
}

const char* GetFileBaseName(const char* pPath)
{
    const char* pSlash = std::strrchr(pPath, '/');
    return pSlash ? pSlash + 1 : pPath;
}

uint32_t GrowBuffer(CAlignedBuffer& buffer, size_t nNewSize)
{
    if (buffer.Size() >= nNewSize)
        return 0;
    const auto fill = buffer ? CAlignedBuffer::Fill::None : CAlignedBuffer::Fill::Zero;
    return buffer.Allocate(nNewSize, fill, buffer.Size()) ? 0 : ZQ_LYNSOR_E_RESOURCE;
}
