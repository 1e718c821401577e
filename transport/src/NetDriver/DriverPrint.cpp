/*
 * Prints debugging output in printf style and makes local time stamps for lines and file names.
 * Both stamps share one helper, which passes six integers, year first, so a format has to take
 * them in that order.
 */
#include "NetDriver/DriverPrint.h"

#include <cstdarg>
#include <ctime>

namespace {

std::string LocalTime(const char* pFormat)
{
    const time_t nNow = std::time(nullptr);
    tm now{};
    localtime_r(&nNow, &now);
    char text[80];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024 and 01.
    std::snprintf(text, sizeof text, pFormat, now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min,
                  now.tm_sec);
    return text;
}

}  // namespace

std::string NetDrv_TimeForFileName()
{
    return LocalTime("%04d-%02d-%02d-%02d-%02d-%02d");
}

std::string NetDrv_TimeForLine()
{
    return LocalTime("[%04d-%02d-%02d %02d:%02d:%02d] ");
}

void NetDrv_Print(const char* pFormat, ...)
{
    va_list arguments;
    va_start(arguments, pFormat);
    std::vprintf(pFormat, arguments);
    va_end(arguments);
}

void NetDrv_PrintTo(FILE* pStream, const char* pFormat, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, pFormat);
    std::vsnprintf(text, sizeof text, pFormat, arguments);
    va_end(arguments);
    std::fprintf(pStream, "%s%s", NetDrv_TimeForLine().c_str(), text);
    std::fflush(pStream);
}
