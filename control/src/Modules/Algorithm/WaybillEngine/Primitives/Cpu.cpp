/*
 * Reads the processor's features through CPUID and the auxiliary vector and condenses them into
 * small levels that callers can branch on. The SSE level is worked out on the first request and
 * kept from then on, while the cap is applied at each request and so can change at any time. The
 * AVX and FMA queries keep no such copy and run CPUID again on each call.
 */
#include "Modules/Algorithm/WaybillEngine/Primitives/Cpu.h"

#include <algorithm>
#include <atomic>
#include <cpuid.h>
#include <iterator>
#include <sys/auxv.h>

namespace nsWaybill {
namespace {

std::atomic<int32_t> g_nMaxLevel = kCpuLevelSse42;

/// All zero when the processor does not have the leaf.
struct CpuidLeaf
{
    explicit CpuidLeaf(unsigned nLeaf) { __get_cpuid_count(nLeaf, 0, &eax, &ebx, &ecx, &edx); }

    // These zeros are in place before the constructor's body runs, and __get_cpuid_count leaves
    // its outputs alone when the leaf is not supported.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

int32_t DetectLevel()
{
    const ZQB_CPU_FEATURES cpu = ZQB_GetCpuFeatures();
    // The index of the first false entry is the level: with SSE to SSSE3 present and SSE4.1
    // missing it is 4, and with none missing the search ends at 6.
    const bool ladder[] = {cpu.bSse, cpu.bSse2, cpu.bSse3, cpu.bSsse3, cpu.bSse41, cpu.bSse42};
    return static_cast<int32_t>(std::ranges::find(ladder, false) - std::begin(ladder));
}

}  // namespace

int32_t ZQB_GetCpuLevel()
{
    // Once only: in a virtual machine every CPUID traps.
    static const int32_t nLevel = DetectLevel();
    return std::min(nLevel, g_nMaxLevel.load(std::memory_order_relaxed));
}

void LimitCpuLevel(int32_t nMaxLevel)
{
    g_nMaxLevel = nMaxLevel;
}

ZQB_CPU_FEATURES ZQB_GetCpuFeatures()
{
    constexpr unsigned kSseAndAvxState = 0x6;
    const CpuidLeaf basic(1), extended(7), state(13);

    ZQB_CPU_FEATURES cpu{};
    cpu.bHardwareCapability12 = getauxval(AT_HWCAP) >> 12 & 1;
    const unsigned nFamily = basic.eax >> 8 & 0xF;
    if (nFamily <= 5)
        return cpu;

    cpu.bMmx = basic.edx & bit_MMX;
    cpu.bSse = basic.edx & bit_SSE;
    cpu.bSse2 = basic.edx & bit_SSE2;
    cpu.bSse3 = basic.ecx & bit_SSE3;
    cpu.bSsse3 = basic.ecx & bit_SSSE3;
    cpu.bSse41 = basic.ecx & bit_SSE4_1;
    cpu.bSse42 = basic.ecx & bit_SSE4_2;
    cpu.bPopcnt = basic.ecx & bit_POPCNT;
    cpu.bAvx = (basic.ecx & bit_AVX) && (basic.ecx & bit_OSXSAVE) && (state.eax & kSseAndAvxState) == kSseAndAvxState;
    cpu.bFma = basic.ecx & bit_FMA;
    cpu.bAvx2 = extended.ebx & bit_AVX2;
    cpu.bAvx512F = extended.ebx & bit_AVX512F;
    cpu.bAvx512Dq = extended.ebx & bit_AVX512DQ;
    cpu.bAvx512Ifma = extended.ebx & bit_AVX512IFMA;
    cpu.bAvx512Pf = extended.ebx >> 26 & 1;  // Newer compilers no longer name these two bits.
    cpu.bAvx512Er = extended.ebx >> 27 & 1;
    cpu.bAvx512Cd = extended.ebx & bit_AVX512CD;
    cpu.bAvx512Bw = extended.ebx & bit_AVX512BW;
    cpu.bAvx512Vl = extended.ebx & bit_AVX512VL;
    cpu.bAvx512Vbmi = extended.ecx & bit_AVX512VBMI;
    return cpu;
}

int32_t ZQB_GetAvxLevel()
{
    const ZQB_CPU_FEATURES cpu = ZQB_GetCpuFeatures();
    // bAvx2 is the bare processor bit, so it counts only once bAvx holds.
    return cpu.bAvx ? 1 + cpu.bAvx2 : 0;
}

bool ZQB_HasFma()
{
    const ZQB_CPU_FEATURES cpu = ZQB_GetCpuFeatures();
    return cpu.bAvx && cpu.bFma;
}

}  // namespace nsWaybill
