// The log. Each library has its own, with its own settings, writer thread and files.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <string>

/// A line is written when its level is at most the log's.
enum LogLevel : int32_t
{
    kLogFatal = 1,
    kLogError,
    kLogWarning,
    kLogInfo,
    kLogDebug,
    kLogTrace,
};

constexpr int32_t kLogNotRunning = -2;
constexpr int32_t kLogAlreadyStarted = -3;
constexpr int32_t kLogBadArgument = -5;
constexpr int32_t kLogNoResource = -6;
constexpr int32_t kLogNameTooLong = -7;

/// The output mode that sends lines to the local log server when that runs at the start. Any other writes files.
constexpr int32_t kLogModeServerIfRunning = 2;

/// Runs on the writer thread when the configuration file sets the library's own level key.
using LogLevelCallback = void (*)(int32_t nLevel, const char* pKey, void* pUser);

// Refused once the log is started.
int32_t ZQ_LogSetPath(const char* pFolder, const char* pFilePrefix);
int32_t ZQ_LogSetModuleName(const char* pTag);
int32_t ZQ_LogSetMode(int32_t nMode);
int32_t ZQ_LogSetNodeNum(int32_t nCount);
int32_t ZQ_LogSetLineSize(int32_t nSize);

// Applied at once.
int32_t ZQ_LogSetLevel(int32_t nLevel);
int32_t ZQ_LogGetLevel(int32_t* pLevel);
int32_t ZQ_LogSetFileSize(int32_t nMegabytes);
int32_t ZQ_LogSetFileNum(int32_t nCount);

// Taken over at the next start.
int32_t ZQ_LogRegisterLevelCallBack(LogLevelCallback pCallback, const char* pKey, void* pUser);
int32_t ZQ_LogSetConfigFile(const char* pPath);

/// Starts and stops are counted. The last stop writes what is queued and restores the default settings.
int32_t ZQ_LogInit();
int32_t ZQ_LogDeInit();

/// Starts the log as both libraries do: eight files in the folder beside the library. True when it needs a stop.
bool OpenLibraryLog(const char* pFilePrefix, const char* pModuleTag, const char* pLevelKey, LogLevelCallback pCallback,
                    void* pUser);

/// Never waits for the disk: a line is dropped when the queue is full.
[[gnu::format(printf, 6, 7)]] void ZQ_LogWrite(int32_t nLevel, const char* pSource, int32_t nLine,
                                               const char* pFunction, const char* pDeviceId, const char* pFormat, ...);
[[gnu::format(printf, 7, 8)]] void ZQ_LogWriteEx(int32_t nLevel, const char* pSource, int32_t nLine,
                                                 const char* pFunction, const char* pDeviceId, int32_t nThreadId,
                                                 const char* pFormat, ...);
/// Queues the text without header or line end.
void ZQ_LogWriteRaw(const char* pText);
/// Prints to standard output at once.
[[gnu::format(printf, 3, 4)]] void ZQ_LogPrintf(const char* pSource, int32_t nLine, const char* pFormat, ...);

namespace logging {

constexpr int32_t kStopped = INT32_MIN;
inline std::atomic<int32_t> g_nLevel{kStopped};

inline bool Passes(int32_t nLevel)
{
    return nLevel <= g_nLevel.load(std::memory_order_relaxed);
}

inline const char* CText(const char* pText)
{
    return pText;
}

inline const char* CText(const std::string& text)
{
    return text.c_str();
}

}  // namespace logging

#ifdef ZQ_LOG_THREAD_ID
#define ZQ_LOG_CALL(level, function, deviceId, ...)                                                                    \
    ZQ_LogWriteEx(level, __FILE_NAME__, __LINE__, function, deviceId, static_cast<int32_t>(pthread_self()), __VA_ARGS__)
#else
#define ZQ_LOG_CALL(level, function, deviceId, ...)                                                                    \
    ZQ_LogWrite(level, __FILE_NAME__, __LINE__, function, deviceId, __VA_ARGS__)
#endif

/// Logs under the name of an operation; for lambdas and for steps of a longer function. The device id is a C string
/// or a std::string. A filtered line evaluates no argument.
#define ZQ_LOG_AS(level, function, deviceId, ...)                                                                      \
    (logging::Passes(level) ? ZQ_LOG_CALL(level, function, logging::CText(deviceId), __VA_ARGS__) : void())

#define ZQ_LOG_FATAL(deviceId, ...) ZQ_LOG_AS(kLogFatal, __func__, deviceId, __VA_ARGS__)
#define ZQ_LOG_ERROR(deviceId, ...) ZQ_LOG_AS(kLogError, __func__, deviceId, __VA_ARGS__)
#define ZQ_LOG_WARNING(deviceId, ...) ZQ_LOG_AS(kLogWarning, __func__, deviceId, __VA_ARGS__)
#define ZQ_LOG_INFO(deviceId, ...) ZQ_LOG_AS(kLogInfo, __func__, deviceId, __VA_ARGS__)
#define ZQ_LOG_DEBUG(deviceId, ...) ZQ_LOG_AS(kLogDebug, __func__, deviceId, __VA_ARGS__)
#define ZQ_LOG_TRACE(deviceId, ...) ZQ_LOG_AS(kLogTrace, __func__, deviceId, __VA_ARGS__)
