#pragma once

/// Output for debugging the driver client, apart from the library's log.

#include <cstdio>
#include <string>

// The local time.
std::string NetDrv_TimeForFileName();
std::string NetDrv_TimeForLine();

[[gnu::format(printf, 1, 2)]] void NetDrv_Print(const char* pFormat, ...);
/// Writes the time and at most 511 characters, and flushes.
[[gnu::format(printf, 2, 3)]] void NetDrv_PrintTo(FILE* pStream, const char* pFormat, ...);
