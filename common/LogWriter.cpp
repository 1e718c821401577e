#include "common/LogWriter.h"

#include "common/Utilities.h"

#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>

namespace {

constexpr const char* kServerProcess = "ZqVaskLogServer";
constexpr uint16_t kServerPort = 12123;
constexpr uint16_t kSenderPort = 32121;
constexpr uint32_t kSenderReceiveSize = 8192;

constexpr size_t kMaxFileNameLength = 127;
constexpr int32_t kMaxConfigLevel = 7;
constexpr int32_t kConfigCheckMs = 1500;
constexpr int32_t kReopenPauseMs = 100;
constexpr int32_t kPollMs = 5;
constexpr int32_t kPollSpanMs = 1000;

std::optional<int32_t> ReadNumber(const std::string& path, const char* pSection, const char* pKey, int32_t nMin,
                                  int32_t nMax)
{
    char text[16];
    if (*pKey == '\0' || GetProfileString(pSection, pKey, "", text, sizeof text, path.c_str()) == 0)
        return std::nullopt;
    const long nValue = std::strtol(text, nullptr, 10);
    return nValue >= nMin && nValue <= nMax ? std::optional<int32_t>(nValue) : std::nullopt;
}

bool IsServerRunning()
{
    char command[64];
    std::snprintf(command, sizeof command, "pidof %s", kServerProcess);
    FILE* pOutput = popen(command, "re");
    if (!pOutput)
        return false;
    char line[63];
    const bool bRunning = std::fgets(line, sizeof line, pOutput) && std::strtol(line, nullptr, 10) > 0;
    pclose(pOutput);
    return bRunning;
}

}  // namespace

LogConfig LogConfig::Read(const std::string& path, const std::string& levelKey)
{
    return {
        .level = ReadNumber(path, "Level", "LogLevel", 0, kMaxConfigLevel),
        .privateLevel = ReadNumber(path, "Level", levelKey.c_str(), 0, kMaxConfigLevel),
        .fileMegabytes =
            ReadNumber(path, "File", "FileSize", LogSettings::kMinFileMegabytes, LogSettings::kMaxFileMegabytes),
        .fileCount = ReadNumber(path, "File", "FileNum", LogSettings::kMinFiles, LogSettings::kMaxFiles),
    };
}

int64_t GetFileModifyTime(const char* pPath)
{
    struct stat status;
    return pPath && stat(pPath, &status) == 0 ? status.st_mtime : 0;
}

CLogWriter::CLogWriter(const LogSettings& settings, std::atomic<int32_t>& level) : m_settings(settings), m_nLevel(level)
{
    SetFileNum(settings.nFileCount);
    SetFileSize(settings.nFileMegabytes);
}

int32_t CLogWriter::Start()
{
    if (m_settings.filePrefix.empty())
        return kLogBadArgument;
    if (m_settings.nMode == kLogModeServerIfRunning && IsServerRunning())
        ConnectToServer();
    if (!m_server)
    {
        if (const int32_t nRet = OpenFile(FileName(0), OpenMode::Append))
            return nRet;
    }
    if (!m_wakeUp || m_queue.Init(m_settings.nNodeCount, kLineSize, 0) != 0)
        return kLogNoResource;

    m_nConfigTime = GetFileModifyTime(m_settings.configPath.c_str());
    m_nextConfigCheck = Deadline::AfterMs(m_settings.configPath.empty() ? kWaitForever : kConfigCheckMs);
    m_bRunning = true;
    return m_thread.Start([this] { Run(); }) ? 0 : kLogNoResource;
}

void CLogWriter::Stop()
{
    m_bRunning = false;
    m_wakeUp.Set();
    m_thread.Join();
}

int32_t CLogWriter::Push(std::string_view line)
{
    if (!m_bRunning)
        return kLogNotRunning;
    DATA_NODE* pNode = m_queue.GetWriteNode();
    if (!pNode)
        return kLogNoResource;
    if (line.size() >= pNode->main.Size())
        return kLogBadArgument;

    pNode->nDataLen = static_cast<uint32_t>(line.copy(pNode->main.As<char>(), line.size()));
    m_queue.CommitWriteNode();
    if (m_bAsleep.exchange(false) || m_queue.GetUsedCount() > m_settings.nNodeCount / 8)
        m_wakeUp.Set();
    return 0;
}

void CLogWriter::Run()
{
    Deadline pollUntil = Deadline::AfterMs(0);
    while (m_bRunning || m_queue.HasData())
    {
        WatchConfig();
        const DATA_NODE* pNode = m_queue.GetReadNode();
        if (!pNode)
        {
            AwaitLines(pollUntil);
        }
        else if (m_server || m_file || OpenFile(FileName(0), OpenMode::Append) == 0)
        {
            const ByteView line = pNode->main.Bytes().first(pNode->nDataLen);
            m_server ? SendToServer(line) : WriteToFile(line);
            m_queue.ReleaseReadNode();
            pollUntil = Deadline::AfterMs(kPollSpanMs);
        }
        else if (m_bRunning)
        {
            m_wakeUp.Wait(kReopenPauseMs);
        }
        else
        {
            return;
        }
    }
}

/// Waking this thread for each line would put its file writes between a result and its callback. So it polls while
/// lines keep coming, and is woken only from a long silence or by a backlog.
void CLogWriter::AwaitLines(const Deadline& pollUntil)
{
    if (!pollUntil.Expired())
    {
        m_wakeUp.Wait(kPollMs);
        return;
    }
    m_bAsleep.exchange(true);  // Like Push's, so that one of the two sees what the other has done.
    if (!m_queue.HasData())
        m_wakeUp.Wait(m_nextConfigCheck);
}

void CLogWriter::ConnectToServer()
{
    if (m_server.emplace(INADDR_LOOPBACK, kSenderPort, kSenderReceiveSize).SetupStatus() != 0)
        m_server.reset();
}

void CLogWriter::SendToServer(ByteView line)
{
    UDP_SEND_RECORD record{line.data(), static_cast<uint32_t>(line.size()), INADDR_LOOPBACK, kServerPort};
    m_server->Send(record);
}

void CLogWriter::WriteToFile(ByteView line)
{
    // A line that a full disk refuses is lost; there is nobody to tell.
    if (write(m_file.Get(), line.data(), line.size()) < 0 || lseek(m_file.Get(), 0, SEEK_CUR) < m_nFileSizeLimit)
        return;
    m_file.Close();
    if (RotateFiles() == 0)
        OpenFile(FileName(0), OpenMode::Truncate);
}

std::string CLogWriter::FileName(int32_t nIndex) const
{
    return m_settings.filePrefix + "_0" + std::to_string(nIndex) + ".log";
}

int32_t CLogWriter::OpenFile(const std::string& name, OpenMode mode)
{
    if (name.size() > kMaxFileNameLength)
        return kLogNameTooLong;
    MakeDirs(m_settings.folder);
    // Always appending, so that processes which share the folder do not overwrite each other's lines.
    const int nFlags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (mode == OpenMode::Truncate ? O_TRUNC : 0);
    m_file = CDescriptor(open(FilePath(name).c_str(), nFlags, 0666));
    return m_file ? 0 : kLogNoResource;
}

int32_t CLogWriter::RotateFiles()
{
    for (int32_t nIndex = m_nFileCount - 2; nIndex >= 0; --nIndex)
    {
        if (rename(FilePath(FileName(nIndex)).c_str(), FilePath(FileName(nIndex + 1)).c_str()) != 0 && errno != ENOENT)
            return kLogBadArgument;
    }
    return 0;
}

void CLogWriter::MakeDirs(const std::string& path)
{
    size_t nEnd = 0;
    while (nEnd != std::string::npos)
    {
        nEnd = path.find('/', nEnd + 1);
        mkdir(path.substr(0, nEnd).c_str(), 0775);
    }
}

void CLogWriter::WatchConfig()
{
    if (!m_nextConfigCheck.Expired())
        return;
    m_nextConfigCheck = Deadline::AfterMs(kConfigCheckMs);

    const int64_t nTime = GetFileModifyTime(m_settings.configPath.c_str());
    if (nTime == 0 || m_nConfigTime == 0 || std::abs(nTime - m_nConfigTime) >= 2)
    {
        ReloadConfig();
        m_nConfigTime = nTime;
    }
}

void CLogWriter::ReloadConfig()
{
    const LogConfig config = LogConfig::Read(m_settings.configPath, m_settings.levelKey);
    if (config.level)
        m_nLevel = *config.level;
    if (config.privateLevel)
    {
        m_nLevel = *config.privateLevel;
        m_settings.pLevelCallback(*config.privateLevel, m_settings.levelKey.c_str(), m_settings.pUser);
    }
    if (config.fileMegabytes)
        SetFileSize(*config.fileMegabytes);
    if (config.fileCount)
        SetFileNum(*config.fileCount);
}
