#include "common/AlignedBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

void CAlignedBuffer::MakeResident()
{
    // Above any real frame: it keeps an absurd size from a device from filling the memory.
    constexpr size_t kLimit = 64 << 20;
    const size_t nSize = std::min(m_nSize, kLimit);
    const auto nPageSize = static_cast<size_t>(getpagesize());
    const size_t nIntoPage = reinterpret_cast<uintptr_t>(m_pData) % nPageSize;
    if (madvise(m_pData - nIntoPage, nIntoPage + nSize, MADV_POPULATE_WRITE) == 0)
        return;

    // Kernels before 5.14 do not know that advice.
    volatile uint8_t* pBytes = m_pData;
    for (size_t i = 0; i < nSize; i += nPageSize)
        pBytes[i] = pBytes[i];
}
