#pragma once

#include <cstdint>
#include <string>

class CAlignedBuffer;

/// Like strncpy: a source of nSize characters or more stays unterminated.
char* StrCopyN(char* pDestination, uint32_t nSize, const char* pSource);

/// 1, or -1 without copying when the source does not fit or a pointer is null.
int SafeMemcpy(void* pDestination, size_t nDestinationSize, const void* pSource, size_t nSourceSize);

/// The folder of the library that holds this code, with its closing '/'. Left as it is when the loader cannot tell.
void GetModulePath(std::string& path);

/// The file name of the running program; empty when unknown.
std::string GetProcessName();

/// The text after the last '/'.
const char* GetFileBaseName(const char* pPath);

/// Reads a value from an INI file and returns its length. An empty key lists the section's keys and an empty section
/// the sections, each name with a terminator. Names are matched by case, from the first column.
int64_t GetProfileString(const char* pSection, const char* pKey, const char* pDefault, char* pBuffer, size_t nSize,
                         const char* pPath);

/// Makes the buffer at least this large and keeps its bytes; a first block is cleared. 0 or ZQ_LYNSOR_E_RESOURCE.
uint32_t GrowBuffer(CAlignedBuffer& buffer, size_t nNewSize);

/// Marks a point worth tracing in a debugger; prints nothing.
[[gnu::format(printf, 1, 2)]] inline void DebugPrint(const char*, ...) {}

inline int SetTimeFlagHook()
{
    return 0;
}
