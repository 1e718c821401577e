#pragma once

/// The file and ioctl layer under the driver client. A function that fails leaves the reason in errno.

#include <cstdint>

constexpr int kNoFile = -1;
constexpr uint32_t kBadFilePosition = 0xFFFFFFFF;

enum class FileMode
{
    Read = 1,
    WriteNew = 2,
    ReadWrite = 3,
    ReadWriteNew = 4,
    Append = 5,
    ReadWriteCreate = 6,
};

/// The argument of every ioctl of the driver.
struct __attribute__((packed)) DriverControlBlock
{
    const void* pIn;
    uint32_t nInLength;
    void* pOut;
    uint32_t nOutLength;
    uint32_t nReturned;
    uint8_t byReserved[256];
};
static_assert(sizeof(DriverControlBlock) == 284);

/// The two system calls that need the driver. Tests stand in for it here.
struct DriverSystemCalls
{
    int (*pfnOpen)(const char* pPath, int nFlags);
    int (*pfnIoctl)(int hFile, unsigned long nRequest, DriverControlBlock* pBlock);
};
extern DriverSystemCalls g_driverSystemCalls;

/// An unknown mode opens for reading.
int ZQ_CreateFile(const char* pPath, FileMode mode);
bool ZQ_CloseHandle(int hFile);
bool ZQ_DeviceIoControl(int hFile, uint32_t nCode, const void* pIn, uint32_t nInLength, void* pOut, uint32_t nOutLength,
                        uint32_t* pnReturned);

// These take handle 0 for none.
uint32_t ZQ_SetFilePointer(int hFile, int32_t nOffset, int nWhence);
uint32_t ZQ_GetFileSize(int hFile);
bool ZQ_ReadFile(int hFile, void* pBuffer, uint32_t nLength, uint32_t* pnCount);
bool ZQ_WriteFile(int hFile, const void* pBuffer, uint32_t nLength, uint32_t* pnCount);
