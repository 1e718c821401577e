#include "common/Log.h"

#include "common/Immortal.h"
#include "common/LogWriter.h"
#include "common/Text.h"
#include "common/Utilities.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace {

constexpr size_t kMaxPathLength = 255;
constexpr size_t kMaxNameLength = 127;
constexpr size_t kMaxKeyLength = 63;
constexpr size_t kMaxHeaderSize = 512;
constexpr std::string_view kLineEnd = "\r\n";

/// What every line says of its origin. Plain arrays, so that a line can copy it and be formatted outside the lock.
struct Origin
{
    char moduleTag[kMaxNameLength + 1];
    char processName[260];
    int nProcessId;
};

struct LogModule
{
    CMutex mutex;
    LogSettings settings;
    int32_t nStartCount = 0;
    Origin origin{};
    std::unique_ptr<CLogWriter> writer;
};

LogModule& Module()
{
    static Immortal<LogModule> module;
    return *module;
}

bool Fits(const char* pText, size_t nMinLength, size_t nMaxLength)
{
    return pText && std::strlen(pText) >= nMinLength && std::strlen(pText) <= nMaxLength;
}

/// Changes a setting that a running writer cannot follow.
template <typename Change>
int32_t SetBeforeStart(bool bValid, Change change)
{
    std::lock_guard lock(Module().mutex);
    if (Module().writer)
        return kLogAlreadyStarted;
    if (!bValid)
        return kLogBadArgument;
    change(Module().settings);
    return 0;
}

void Queue(std::string_view line)
{
    std::lock_guard lock(Module().mutex);
    if (Module().writer)
        Module().writer->Push(line);
}

Origin CurrentOrigin()
{
    std::lock_guard lock(Module().mutex);
    return Module().origin;
}

const char* LevelWord(int32_t nLevel)
{
    constexpr const char* kWords[] = {"Fatal", "Error", "Warning", "Info", "Debug"};
    return nLevel >= kLogFatal && nLevel <= kLogDebug ? kWords[nLevel - kLogFatal] : "Trace";
}

const char* Unqualified(const char* pFunction)
{
    const std::string_view name = TextOrEmpty(pFunction);
    const size_t nScope = name.rfind("::");
    return name.data() + (nScope == std::string_view::npos ? 0 : nScope + 2);
}

struct Stamp
{
    tm date{};
    long nMilliseconds = 0;

    Stamp()
    {
        timespec now{};
        if (clock_gettime(CLOCK_REALTIME, &now) != 0 || !localtime_r(&now.tv_sec, &date))
            return;
        date.tm_year += 1900;
        date.tm_mon += 1;
        nMilliseconds = now.tv_nsec / 1'000'000;
    }
};

struct CallSite
{
    int32_t nLevel;
    const char* pSource;
    int32_t nLine;
    const char* pFunction;
    const char* pDeviceId;
    std::optional<int32_t> threadId;
};

/// The length of what a snprintf into nSize bytes left there.
size_t Printed(int nResult, size_t nSize)
{
    return std::min<size_t>(std::max(nResult, 0), nSize - 1);
}

size_t FormatHeader(char* pBuffer, const CallSite& site)
{
    const Origin origin = CurrentOrigin();
    const Stamp stamp;
    char process[32];
    if (site.threadId)
        std::snprintf(process, sizeof process, "%d|%d", origin.nProcessId, *site.threadId);
    else
        std::snprintf(process, sizeof process, "%d", origin.nProcessId);

    const int nLength = std::snprintf(
        pBuffer, kMaxHeaderSize,
        "%-7s %d-%02d-%02d %02d:%02d:%02d:%03ld  DevID:%s  Source-Line:%s(%s-L%04d)  ProcessName:%s(%s)     "
        "Description:[%s]",
        LevelWord(site.nLevel), stamp.date.tm_year, stamp.date.tm_mon, stamp.date.tm_mday, stamp.date.tm_hour,
        stamp.date.tm_min, stamp.date.tm_sec, stamp.nMilliseconds, TextOrEmpty(site.pDeviceId).data(), origin.moduleTag,
        GetFileBaseName(site.pSource), site.nLine, origin.processName, process, Unqualified(site.pFunction));
    return Printed(nLength, kMaxHeaderSize);
}

[[gnu::format(printf, 2, 0)]] void WriteLine(const CallSite& site, const char* pFormat, va_list arguments)
{
    if (!logging::Passes(site.nLevel) || !site.pSource)
        return;
    const int nCallersError = errno;

    char line[CLogWriter::kLineSize];
    size_t nLength = FormatHeader(line, site);
    const size_t nRoom = sizeof line - kLineEnd.size() - nLength;
    nLength += Printed(std::vsnprintf(line + nLength, nRoom, pFormat, arguments), nRoom);
    nLength += kLineEnd.copy(line + nLength, kLineEnd.size());
    Queue({line, nLength});

    errno = nCallersError;
}

}  // namespace

int32_t ZQ_LogSetPath(const char* pFolder, const char* pFilePrefix)
{
    return SetBeforeStart(Fits(pFolder, 1, kMaxPathLength) && Fits(pFilePrefix, 1, kMaxNameLength),
                          [&](auto& settings) {
                              settings.folder = pFolder;
                              settings.filePrefix = pFilePrefix;
                          });
}

int32_t ZQ_LogSetModuleName(const char* pTag)
{
    return SetBeforeStart(Fits(pTag, 0, kMaxNameLength), [&](auto& settings) { settings.moduleTag = pTag; });
}

int32_t ZQ_LogSetMode(int32_t nMode)
{
    return SetBeforeStart(true, [&](auto& settings) { settings.nMode = nMode; });
}

int32_t ZQ_LogSetNodeNum(int32_t nCount)
{
    return SetBeforeStart(nCount >= kLogRingRules.nMinNodes && nCount <= kLogRingRules.nMaxNodes,
                          [&](auto& settings) { settings.nNodeCount = nCount; });
}

int32_t ZQ_LogSetLineSize(int32_t)
{
    return SetBeforeStart(true, [](auto&) {});  // Lines are always cut at CLogWriter::kLineSize.
}

int32_t ZQ_LogSetLevel(int32_t nLevel)
{
    std::lock_guard lock(Module().mutex);
    Module().settings.nLevel = nLevel;
    if (Module().writer)
        logging::g_nLevel = nLevel;
    return 0;
}

int32_t ZQ_LogGetLevel(int32_t* pLevel)
{
    if (!pLevel)
        return kLogBadArgument;
    std::lock_guard lock(Module().mutex);
    if (Module().writer)
        *pLevel = logging::g_nLevel;
    return 0;
}

int32_t ZQ_LogSetFileSize(int32_t nMegabytes)
{
    if (nMegabytes < LogSettings::kMinFileMegabytes || nMegabytes > LogSettings::kMaxFileMegabytes)
        return kLogBadArgument;
    std::lock_guard lock(Module().mutex);
    Module().settings.nFileMegabytes = nMegabytes;
    if (Module().writer)
        Module().writer->SetFileSize(nMegabytes);
    return 0;
}

int32_t ZQ_LogSetFileNum(int32_t nCount)
{
    if (nCount < LogSettings::kMinFiles || nCount > LogSettings::kMaxFiles)
        return kLogBadArgument;
    std::lock_guard lock(Module().mutex);
    Module().settings.nFileCount = nCount;
    if (Module().writer)
        Module().writer->SetFileNum(nCount);
    return 0;
}

int32_t ZQ_LogRegisterLevelCallBack(LogLevelCallback pCallback, const char* pKey, void* pUser)
{
    if (!pCallback || !Fits(pKey, 0, kMaxKeyLength))
        return kLogBadArgument;
    std::lock_guard lock(Module().mutex);
    LogSettings& settings = Module().settings;
    settings.pLevelCallback = pCallback;
    settings.levelKey = pKey;
    settings.pUser = pUser;
    return 0;
}

int32_t ZQ_LogSetConfigFile(const char* pPath)
{
    if (!Fits(pPath, 1, kMaxPathLength) || access(pPath, F_OK) != 0)
        return kLogBadArgument;
    const LogConfig config = LogConfig::Read(pPath, "");

    std::lock_guard lock(Module().mutex);
    LogSettings& settings = Module().settings;
    settings.configPath = pPath;
    settings.nLevel = config.level.value_or(settings.nLevel);
    ZQ_LogSetFileSize(config.fileMegabytes.value_or(settings.nFileMegabytes));
    ZQ_LogSetFileNum(config.fileCount.value_or(settings.nFileCount));
    return 0;
}

int32_t ZQ_LogInit()
{
    LogModule& module = Module();
    std::lock_guard lock(module.mutex);
    if (!module.writer)
    {
        std::unique_ptr<CLogWriter> writer(new (std::nothrow) CLogWriter(module.settings, logging::g_nLevel));
        if (const int32_t nRet = writer ? writer->Start() : kLogNoResource)
            return nRet;
        module.writer = std::move(writer);
        CopyText(module.origin.moduleTag, module.settings.moduleTag);
        CopyText(module.origin.processName, GetProcessName());
        module.origin.nProcessId = getpid();
        logging::g_nLevel = module.settings.nLevel;
    }
    ++module.nStartCount;
    return 0;
}

int32_t ZQ_LogDeInit()
{
    std::unique_ptr<CLogWriter> writer;  // Outlives the lock: its thread may be in a level callback that logs.

    LogModule& module = Module();
    std::lock_guard lock(module.mutex);
    module.nStartCount = std::max(module.nStartCount - 1, 0);
    if (module.nStartCount == 0)
    {
        logging::g_nLevel = logging::kStopped;
        writer = std::move(module.writer);
        module.settings = {};
    }
    return 0;
}

bool OpenLibraryLog(const char* pFilePrefix, const char* pModuleTag, const char* pLevelKey, LogLevelCallback pCallback,
                    void* pUser)
{
    std::string folder = "./";
    GetModulePath(folder);
    folder += "ZqVaskLog";

    std::lock_guard lock(Module().mutex);  // A last stop on another thread would reset the settings half-way.
    ZQ_LogSetPath(folder.c_str(), pFilePrefix);
    ZQ_LogSetFileNum(8);
    ZQ_LogRegisterLevelCallBack(pCallback, pLevelKey, pUser);
    ZQ_LogSetModuleName(pModuleTag);
    ZQ_LogSetMode(kLogModeServerIfRunning);
    if (ZQ_LogInit() == 0)
        return true;
    ZQ_LogDeInit();
    return false;
}

void ZQ_LogWrite(int32_t nLevel, const char* pSource, int32_t nLine, const char* pFunction, const char* pDeviceId,
                 const char* pFormat, ...)
{
    va_list arguments;
    va_start(arguments, pFormat);
    WriteLine({nLevel, pSource, nLine, pFunction, pDeviceId, std::nullopt}, pFormat, arguments);
    va_end(arguments);
}

void ZQ_LogWriteEx(int32_t nLevel, const char* pSource, int32_t nLine, const char* pFunction, const char* pDeviceId,
                   int32_t nThreadId, const char* pFormat, ...)
{
    va_list arguments;
    va_start(arguments, pFormat);
    WriteLine({nLevel, pSource, nLine, pFunction, pDeviceId, nThreadId}, pFormat, arguments);
    va_end(arguments);
}

void ZQ_LogWriteRaw(const char* pText)
{
    if (pText)
        Queue(pText);
}

void ZQ_LogPrintf(const char* pSource, int32_t nLine, const char* pFormat, ...)
{
    char text[512];
    const size_t nLength = Printed(std::snprintf(text, sizeof text, "[%-20s:(%04d)]", pSource, nLine), sizeof text);
    va_list arguments;
    va_start(arguments, pFormat);
    std::vsnprintf(text + nLength, sizeof text - nLength, pFormat, arguments);
    va_end(arguments);
    std::fputs(text, stdout);
    std::fflush(stdout);
}
