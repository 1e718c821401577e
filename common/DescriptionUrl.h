#pragma once

#include <cstdint>
#include <string>

/// Where the device keeps its description file.
struct XmlInfo
{
    std::string fileName;
    bool bZipped = false;
    uint32_t nAddress = 0;
    uint32_t nLength = 0;

    bool operator==(const XmlInfo&) const = default;
};

/// Reads "Local:name.xml;address;length", the numbers in hexadecimal, with or without a "?SchemaVersion=" suffix.
uint32_t ParseFirstUrl(std::string_view url, XmlInfo& info);
