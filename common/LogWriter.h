#pragma once

#include "common/ByteReader.h"
#include "common/DataNodeList.h"
#include "common/Event.h"
#include "common/Log.h"
#include "common/Thread.h"
#include "common/UdpSocket.h"

#include <optional>
#include <string_view>

struct LogSettings
{
    static constexpr int32_t kMinFiles = 2;
    static constexpr int32_t kMaxFiles = 10;
    static constexpr int32_t kMinFileMegabytes = 10;
    static constexpr int32_t kMaxFileMegabytes = 200;

    std::string folder;
    std::string filePrefix;
    std::string moduleTag;
    std::string configPath;
    int32_t nMode = kLogModeServerIfRunning;
    int32_t nNodeCount = 1024;
    int32_t nLevel = kLogInfo;
    int32_t nFileMegabytes = 20;
    int32_t nFileCount = kMaxFiles;
    std::string levelKey;
    LogLevelCallback pLevelCallback = nullptr;
    void* pUser = nullptr;
};

/// The values of a configuration file that are present and in range.
struct LogConfig
{
    std::optional<int32_t> level;
    std::optional<int32_t> privateLevel;
    std::optional<int32_t> fileMegabytes;
    std::optional<int32_t> fileCount;

    static LogConfig Read(const std::string& path, const std::string& levelKey);
};

/// In seconds; 0 when there is no such file.
int64_t GetFileModifyTime(const char* pPath);

/// The queue of lines and the thread that empties it into rotating files or to the log server.
class CLogWriter
{
public:
    static constexpr size_t kLineSize = 1024;

    /// A changed configuration file sets the level.
    CLogWriter(const LogSettings& settings, std::atomic<int32_t>& level);
    ~CLogWriter() { Stop(); }

    int32_t Start();
    /// Writes what is queued, or discards it when no file can be opened.
    void Stop();

    /// One caller at a time.
    int32_t Push(std::string_view line);

    void SetFileNum(int32_t nCount) { m_nFileCount = nCount; }
    void SetFileSize(int32_t nMegabytes) { m_nFileSizeLimit = int64_t{nMegabytes} << 20; }

private:
    enum class OpenMode
    {
        Truncate,
        Append,
    };

    void Run();
    void AwaitLines(const Deadline& pollUntil);
    void SendToServer(ByteView line);
    void WriteToFile(ByteView line);
    void ConnectToServer();
    std::string FileName(int32_t nIndex) const;
    std::string FilePath(const std::string& name) const { return m_settings.folder + '/' + name; }
    int32_t OpenFile(const std::string& name, OpenMode mode);
    int32_t RotateFiles();
    static void MakeDirs(const std::string& path);
    void WatchConfig();
    void ReloadConfig();

    const LogSettings m_settings;
    std::atomic<int32_t>& m_nLevel;
    std::atomic<int32_t> m_nFileCount;
    std::atomic<int64_t> m_nFileSizeLimit;

    // The thread's own while it runs.
    CDescriptor m_file;
    std::optional<CUdpSocket> m_server;
    int64_t m_nConfigTime = 0;
    Deadline m_nextConfigCheck = Deadline::AfterMs(0);

    CDataNodeList m_queue{kLogRingRules};
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bAsleep{false};
    CEvent m_wakeUp;
    CThread m_thread;
};
