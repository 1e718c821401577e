#include "common/Text.h"
#include "common/Utilities.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

class ProfileFile
{
public:
    explicit ProfileFile(const char* pPath) : m_file(std::fopen(pPath, "re"), std::fclose) {}

    explicit operator bool() const { return m_file != nullptr; }

    /// With its line end. A longer line than the buffer holds comes as several.
    std::optional<std::string_view> NextLine()
    {
        if (!std::fgets(m_line, sizeof m_line, m_file.get()))
            return std::nullopt;
        return m_line;
    }

    std::optional<std::string_view> NextLineOfSection()
    {
        const auto line = NextLine();
        return line && line->starts_with('[') ? std::nullopt : line;
    }

    /// Stops behind the section's header, or at the end of the file.
    void SeekSection(std::string_view section)
    {
        const std::string header = '[' + std::string(section) + ']';
        while (const auto line = NextLine())
        {
            if (line->starts_with(header))
                return;
        }
    }

private:
    std::unique_ptr<FILE, int (*)(FILE*)> m_file;
    char m_line[256];
};

std::string_view UpTo(std::string_view text, const char* pDelimiters)
{
    return text.substr(0, text.find_first_of(pDelimiters));
}

std::optional<std::string_view> ValueOf(std::string_view line, std::string_view key)
{
    if (!line.starts_with(key))
        return std::nullopt;
    line.remove_prefix(key.size());
    const size_t nValue = line.find_first_not_of(" =");
    if (nValue == std::string_view::npos || line.find('=') > nValue)
        return std::nullopt;
    return UpTo(line.substr(nValue), "\r\n");
}

std::string ListSections(ProfileFile& file)
{
    std::string names;
    while (const auto line = file.NextLine())
    {
        if (line->starts_with('['))
            names.append(UpTo(line->substr(1), "]\r\n")).push_back('\0');
    }
    return names;
}

std::string ListKeys(ProfileFile& file)
{
    std::string names;
    while (const auto line = file.NextLineOfSection())
        names.append(UpTo(*line, " =\r\n")).push_back('\0');
    return names;
}

int64_t PlaceText(std::string_view text, char* pBuffer, size_t nSize)
{
    const size_t nLength = text.copy(pBuffer, nSize - 1);
    pBuffer[nLength] = '\0';
    return static_cast<int64_t>(nLength);
}

/// A list ends with two terminators, also when it was cut.
int64_t PlaceList(std::string names, char* pBuffer, size_t nSize)
{
    const size_t nRoom = std::max<size_t>(nSize, 2) - 2;
    if (names.size() > nRoom)
    {
        names.resize(nRoom);
        if (!names.empty() && names.back() != '\0')
            names.push_back('\0');
    }
    return std::max<int64_t>(PlaceText(names, pBuffer, nSize) - 1, 0);
}

}  // namespace

int64_t GetProfileString(const char* pSection, const char* pKey, const char* pDefault, char* pBuffer, size_t nSize,
                         const char* pPath)
{
    const std::string_view section = TextOrEmpty(pSection);
    const std::string_view key = TextOrEmpty(pKey);
    const int64_t nDefaultLength = PlaceText(TextOrEmpty(pDefault), pBuffer, nSize);

    ProfileFile file(pPath);
    if (!file)
        return nDefaultLength;
    if (section.empty())
        return PlaceList(ListSections(file), pBuffer, nSize);

    file.SeekSection(section);
    if (key.empty())
        return PlaceList(ListKeys(file), pBuffer, nSize);
    while (const auto line = file.NextLineOfSection())
    {
        if (const auto value = ValueOf(*line, key))
            return PlaceText(*value, pBuffer, nSize);
    }
    return nDefaultLength;
}
