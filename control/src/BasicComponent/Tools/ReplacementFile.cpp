/*
 * Writes new content to a temporary file beside the target and renames it over the target once it
 * is complete. Open chooses between that and writing in place, Commit writes and renames, and
 * Discard removes what was not committed. An empty m_temporaryPath tells the later steps that
 * there is nothing to rename or remove.
 */
#include "BasicComponent/Tools/ReplacementFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

bool CReplacementFile::Open(const char* pPath)
{
    struct stat old = {};
    const bool bExists = stat(pPath, &old) == 0;
    if (bExists && !S_ISREG(old.st_mode))
    {
        m_file = CDescriptor(open(pPath, O_WRONLY | O_CLOEXEC));
        return static_cast<bool>(m_file);
    }
    if (*pPath == '\0' || (bExists && access(pPath, W_OK) != 0))
        return false;

    // A link keeps pointing at the file, which is replaced in its own folder.
    char chResolved[PATH_MAX];
    m_path = bExists && realpath(pPath, chResolved) ? chResolved : pPath;

    static std::atomic<uint32_t> s_nFiles;
    std::string temporaryPath;
    do
    {
        // The same folder keeps the rename within one file system. A path without '/' gives an
        // empty folder part, as npos + 1 is 0.
        temporaryPath = m_path.substr(0, m_path.rfind('/') + 1) + ".zq-" + std::to_string(getpid()) + "-" +
                        std::to_string(s_nFiles++) + ".tmp";
        m_file = CDescriptor(open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    } while (!m_file && errno == EEXIST);
    if (!m_file)
        return false;

    m_temporaryPath = temporaryPath;
    if (bExists)
        fchmod(m_file.Get(), old.st_mode & 0777);  // Some file systems have no modes.
    return true;
}

bool CReplacementFile::Commit(ByteView content)
{
    while (!content.empty())
    {
        const ssize_t nWritten = write(m_file.Get(), content.data(), content.size());
        if (nWritten > 0)
            content = content.subspan(static_cast<size_t>(nWritten));
        else if (nWritten == 0 || errno != EINTR)
            return false;
    }
    if (m_temporaryPath.empty())
        return true;

    // The bytes are flushed first, so that a crash cannot leave the target's name on incomplete
    // content.
    if (fsync(m_file.Get()) != 0 || std::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0)
        return false;
    m_temporaryPath.clear();
    return true;
}

bool CReplacementFile::Discard()
{
    m_file.Close();
    return m_temporaryPath.empty() || unlink(std::exchange(m_temporaryPath, {}).c_str()) == 0;
}
