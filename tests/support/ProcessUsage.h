/*
 * Reads the process's own threads, descriptors and memory from Linux's /proc, for comparison
 * before and after some work.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <unistd.h>

inline long CountEntries(const char* pFolder)
{
    return std::distance(std::filesystem::directory_iterator(pFolder), {});
}

/// A joined thread can stay listed for a moment: compare with Eventually.
inline long ThreadCount()
{
    return CountEntries("/proc/self/task");
}

// Listing the folder opens a descriptor that is counted too; the surplus cancels out when two
// counts are compared.
inline long DescriptorCount()
{
    return CountEntries("/proc/self/fd");
}

inline long ResidentBytes()
{
    long nMappedPages = 0;
    long nResidentPages = 0;
    std::ifstream("/proc/self/statm") >> nMappedPages >> nResidentPages;
    return nResidentPages * sysconf(_SC_PAGESIZE);
}

inline long AddressSpaceBytes()
{
    long nMappedPages = 0;
    std::ifstream("/proc/self/statm") >> nMappedPages;
    return nMappedPages * sysconf(_SC_PAGESIZE);
}
