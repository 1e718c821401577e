#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nsZqLynsor {

/// Where in device memory a description file lies.
struct DescriptionUrl
{
    std::string fileName;
    bool bZipped = false;
    uint64_t nAddress = 0;
    uint64_t nLength = 0;
};

/// Reads "Local:name.xml;address;length" with its hexadecimal numbers. Nothing for another scheme; an empty record for
/// a local URL that lacks a part.
std::optional<DescriptionUrl> ParseXmlURL(std::string_view url);

}  // namespace nsZqLynsor
