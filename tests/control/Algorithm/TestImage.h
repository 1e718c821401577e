/*
 * Supplies grey test pictures whose memory ends right before an inaccessible page. FencedBytes
 * maps the memory, and TestImage builds a row-packed Plane8u on it, filled with one grey, a list
 * or a function of x and y. Noise gives such a function with a fixed seed, so equal calls draw
 * equal pictures.
 */
#pragma once

#include "Modules/Algorithm/WaybillEngine/Primitives/Cpu.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Geometry.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Image.h"
#include "Modules/Algorithm/WaybillEngine/Primitives/Scratch.h"

#include <gmock/gmock.h>
#include <random>
#include <sys/mman.h>
#include <vector>

namespace nsWaybill {

using Pixels = std::vector<uint8_t>;

/// Zeroed bytes that end at an inaccessible page, so that an overrun crashes in every build.
class FencedBytes
{
public:
    // Rounds up to whole pages, adds the fence page and places the data against it: 5000 bytes map
    // 12288 and start at offset 3192, so they end at 8192. The start is therefore aligned only as
    // far as nSize allows.
    explicit FencedBytes(size_t nSize) : m_nSize(nSize), m_nMapped((nSize + kPage - 1) / kPage * kPage + kPage)
    {
        m_pMap =
            static_cast<uint8_t*>(mmap(nullptr, m_nMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(Data() + nSize, kPage, PROT_NONE);
    }
    ~FencedBytes() { munmap(m_pMap, m_nMapped); }
    FencedBytes(const FencedBytes&) = delete;

    uint8_t* Data() const { return m_pMap + m_nMapped - kPage - m_nSize; }
    operator Scratch() const { return {Data(), m_nSize}; }

private:
    static constexpr size_t kPage = 4096;

    size_t m_nSize;
    size_t m_nMapped;
    uint8_t* m_pMap;
};

// FencedBytes must stay the first base, because Plane8u is built from its Data().
class TestImage : private FencedBytes, public Plane8u
{
public:
    explicit TestImage(Size size, uint8_t nGrey = 0) : FencedBytes(size.Area()), Plane8u(Packed(Data(), size))
    {
        ZQB_Fill<uint8_t>(*this, nGrey);
    }

    TestImage(Size size, std::initializer_list<uint8_t> pixels) : TestImage(size) { std::ranges::copy(pixels, pData); }

    /// Each pixel is draw(x, y).
    TestImage(Size size, std::invocable<int, int> auto draw) : TestImage(size)
    {
        for (int y = 0; y < nHeight; ++y)
        {
            for (int x = 0; x < nWidth; ++x)
                Row(y)[x] = static_cast<uint8_t>(draw(x, y));
        }
    }

    int At(int x, int y) const { return Row(y)[x]; }
    Pixels All() const { return {pData, pData + GetSize().Area()}; }
    ZQB_IMAGE Descriptor() const { return PackedMono8(pData, GetSize()); }
};

inline auto Noise(uint32_t nSeed = 1)
{
    return [random = std::mt19937(nSeed)](int, int) mutable { return random() % 256; };
}

/// Runs each test with the plain forms of the primitives and with the SSE4.2 ones.
class OnBothCpuLevels : public testing::TestWithParam<int32_t>
{
protected:
    OnBothCpuLevels() { LimitCpuLevel(GetParam()); }
    // Sets the level back, so that a later test does not inherit the limit.
    ~OnBothCpuLevels() override { LimitCpuLevel(kCpuLevelSse42); }
};

inline const auto kCpuLevels = testing::Values(2, kCpuLevelSse42);

}  // namespace nsWaybill
