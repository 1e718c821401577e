#pragma once

#include <filesystem>
#include <string>
#include <string_view>

/// A folder that goes with its object.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string operator/(std::string_view name) const { return m_path / name; }

    /// Returns the file's path.
    std::string Write(std::string_view name, std::string_view content) const;
    /// A missing file reads as empty.
    std::string Read(std::string_view name) const;

private:
    std::filesystem::path m_path;
};
