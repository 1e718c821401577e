/*
 * Serves port reads and writes from a block of zeroed bytes, so that code over a port can run
 * without a device. Hooks around the accesses let a test change memory or throw at a chosen
 * moment; Peek, Poke, Word and SetWord reach the same bytes without them.
 */
#pragma once

#include "ZqLynsor.h"
#include "genapi/Port.h"

#include <cstring>
#include <functional>
#include <string>

/// A device that is only memory, and counts its accesses.
class MemoryPort : public GenApi_3_0::IPort
{
public:
    explicit MemoryPort(size_t nSize = 0x1000) : m_memory(nSize, '\0') {}

    GenApi_3_0::EAccessMode GetAccessMode() const override { return GenApi_3_0::RW; }

    void Read(void* pBuffer, int64_t nAddress, int64_t nLength) override
    {
        ++nReads;
        // Runs before the copy, so a hook can still change the bytes that this read returns.
        if (beforeRead)
            beforeRead(nAddress);
        std::memcpy(pBuffer, At(nAddress, nLength), nLength);
    }

    void Write(const void* pBuffer, int64_t nAddress, int64_t nLength) override
    {
        ++nWrites;
        if (beforeWrite)
            beforeWrite(nAddress);
        std::memcpy(At(nAddress, nLength), pBuffer, nLength);
        // Reached only after the copy: a write out of range has thrown by then, though it was
        // counted.
        if (afterWrite)
            afterWrite(nAddress, nLength);
    }

    // The device's own view, which is not counted. Words are big-endian.
    std::string Peek(size_t nAddress, size_t nLength) const { return m_memory.substr(nAddress, nLength); }
    void Poke(size_t nAddress, const std::string& bytes) { m_memory.replace(nAddress, bytes.size(), bytes); }

    uint32_t Word(size_t nAddress)
    {
        uint32_t nWord = 0;
        std::memcpy(&nWord, At(nAddress, 4), 4);
        return __builtin_bswap32(nWord);
    }

    void SetWord(size_t nAddress, uint32_t nWord)
    {
        nWord = __builtin_bswap32(nWord);
        std::memcpy(At(nAddress, 4), &nWord, 4);
    }

    int nReads = 0;
    int nWrites = 0;
    std::function<void(int64_t nAddress)> beforeRead;
    std::function<void(int64_t nAddress)> beforeWrite;
    std::function<void(int64_t nAddress, int64_t nLength)> afterWrite;

private:
    char* At(uint64_t nAddress, uint64_t nLength)
    {
        // Subtracting, instead of adding address and length, cannot overflow. Of 0x1000 bytes,
        // address 0xFFC grants 4 but not 5. A negative address arrives as a huge unsigned one and
        // is refused.
        if (nAddress > m_memory.size() || nLength > m_memory.size() - nAddress)
            throw ZQ_LYNSOR_E_GEV_INVALID_ADDRESS;
        return m_memory.data() + nAddress;
    }

    std::string m_memory;
};
