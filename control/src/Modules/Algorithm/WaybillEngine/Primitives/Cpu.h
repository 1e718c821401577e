#pragma once

#include <cstdint>

/// Marks a function that may only run when HasSse42() holds. The library as a whole targets plain x86-64.
#define ZQB_SSE42 __attribute__((target("sse4.2")))

namespace nsWaybill {

constexpr int32_t kCpuLevelSse42 = 6;

/// How many of SSE, SSE2, SSE3, SSSE3, SSE4.1 and SSE4.2 the processor has, counted up to the first it lacks.
int32_t ZQB_GetCpuLevel();

/// Caps what ZQB_GetCpuLevel reports, so that tests reach the plain forms on any processor.
void LimitCpuLevel(int32_t nMaxLevel);

inline bool HasSse42()
{
    return ZQB_GetCpuLevel() == kCpuLevelSse42;
}

struct ZQB_CPU_FEATURES
{
    bool bMmx, bSse, bSse2, bSse3, bSsse3, bSse41, bSse42, bPopcnt;
    bool bAvx;  ///< Only where the operating system saves its registers.
    bool bFma, bAvx2;
    bool bAvx512F, bAvx512Dq, bAvx512Ifma, bAvx512Pf, bAvx512Er, bAvx512Cd, bAvx512Bw, bAvx512Vl, bAvx512Vbmi;
    bool bHardwareCapability12;  ///< That bit of the auxiliary vector's capability word.
};

ZQB_CPU_FEATURES ZQB_GetCpuFeatures();

/// 0 without AVX, 1 with AVX, 2 with AVX2.
int32_t ZQB_GetAvxLevel();
bool ZQB_HasFma();

}  // namespace nsWaybill
