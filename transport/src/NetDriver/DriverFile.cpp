/*
 * Gives the system's file calls one shape: a bool for success and counts through a pointer. Open
 * and ioctl go through a replaceable table, the other calls straight to the system. An ioctl packs
 * its input and output buffers into one control block, and the driver gets the address of that
 * block.
 */
#include "NetDriver/DriverFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Clears bits 16 to 29, where a Linux ioctl code keeps the size of its argument.
constexpr uint32_t kDirectionAndNumberBits = 0xC000FFFF;

int OpenFlags(FileMode mode)
{
    switch (mode)
    {
    case FileMode::WriteNew:
        return O_WRONLY | O_CREAT | O_TRUNC;
    case FileMode::ReadWrite:
        return O_RDWR;
    case FileMode::ReadWriteNew:
        return O_RDWR | O_CREAT | O_TRUNC;
    case FileMode::Append:
        return O_WRONLY | O_CREAT | O_APPEND;
    case FileMode::ReadWriteCreate:
        return O_RDWR | O_CREAT;
    default:
        return O_RDONLY;
    }
}

template <typename Call, typename Buffer>
bool Transfer(Call call, int hFile, Buffer* pBuffer, uint32_t nLength, uint32_t* pnCount)
{
    if (hFile == 0 || nLength == 0 || !pBuffer)
    {
        // No system call has been made at this point, so errno has to be set by hand.
        errno = EINVAL;
        return false;
    }
    const ssize_t nCount = call(hFile, pBuffer, nLength);
    // Written only on success. A short transfer or the end of the file, with a count of 0, is also
    // a success, so the caller has to look at the count.
    if (nCount >= 0 && pnCount)
        *pnCount = static_cast<uint32_t>(nCount);
    return nCount >= 0;
}

}  // namespace

constinit DriverSystemCalls g_driverSystemCalls{
    [](const char* pPath, int nFlags) { return open(pPath, nFlags | O_CLOEXEC, 0644); },
    [](int hFile, unsigned long nRequest, DriverControlBlock* pBlock) { return ioctl(hFile, nRequest, pBlock); },
};

int ZQ_CreateFile(const char* pPath, FileMode mode)
{
    return pPath ? g_driverSystemCalls.pfnOpen(pPath, OpenFlags(mode)) : kNoFile;
}

bool ZQ_CloseHandle(int hFile)
{
    return close(hFile) == 0;
}

bool ZQ_DeviceIoControl(int hFile, uint32_t nCode, const void* pIn, uint32_t nInLength, void* pOut, uint32_t nOutLength,
                        uint32_t* pnReturned)
{
    DriverControlBlock block{pIn, nInLength, pOut, nOutLength};
    // Puts the block's size, 284 or 0x11C, into the cleared bits: code 0xC0000202 becomes
    // 0xC11C0202.
    const unsigned long nRequest = (nCode & kDirectionAndNumberBits) | sizeof block << _IOC_SIZESHIFT;
    const bool bDone = g_driverSystemCalls.pfnIoctl(hFile, nRequest, &block) >= 0;
    // The block starts with 0 here, and the value is passed on even if the call failed.
    if (pnReturned)
        *pnReturned = block.nReturned;
    return bDone;
}

uint32_t ZQ_SetFilePointer(int hFile, int32_t nOffset, int nWhence)
{
    if (hFile == 0 || nWhence < SEEK_SET || nWhence > SEEK_END)
        return kBadFilePosition;
    // A failed lseek gives -1, which the cast turns into kBadFilePosition.
    return static_cast<uint32_t>(lseek(hFile, nOffset, nWhence));
}

uint32_t ZQ_GetFileSize(int hFile)
{
    // Finding the size moves the file position for a moment, so nobody else may use the handle
    // until it is restored.
    const off_t nPosition = lseek(hFile, 0, SEEK_CUR);
    const uint32_t nSize = ZQ_SetFilePointer(hFile, 0, SEEK_END);
    lseek(hFile, nPosition, SEEK_SET);
    return nSize;
}

bool ZQ_ReadFile(int hFile, void* pBuffer, uint32_t nLength, uint32_t* pnCount)
{
    return Transfer(read, hFile, pBuffer, nLength, pnCount);
}

bool ZQ_WriteFile(int hFile, const void* pBuffer, uint32_t nLength, uint32_t* pnCount)
{
    return Transfer(write, hFile, pBuffer, nLength, pnCount);
}
