/*
 * Makes a uniquely named folder under the system's temporary directory and removes it with its
 * contents in the destructor. Files are opened in binary mode, so bytes pass unchanged.
 */
#include "support/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

TempFolder::TempFolder()
{
    std::string path = std::filesystem::temp_directory_path() / "zqlynsor-XXXXXX";
    // Replaces the six X characters in place, so path holds the real name afterwards.
    if (!mkdtemp(path.data()))
        throw std::system_error(errno, std::generic_category(), path);
    m_path = path;
}

TempFolder::~TempFolder()
{
    // A failed removal is ignored, because a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempFolder::Write(std::string_view name, std::string_view content) const
{
    std::ofstream(m_path / name, std::ios::binary) << content;
    return m_path / name;
}

std::string TempFolder::Read(std::string_view name) const
{
    std::ostringstream content;
    content << std::ifstream(m_path / name, std::ios::binary).rdbuf();
    return content.str();
}
