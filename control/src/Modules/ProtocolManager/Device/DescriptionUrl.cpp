#include "Modules/ProtocolManager/Device/DescriptionUrl.h"

#include <algorithm>
#include <cstdlib>

namespace nsZqLynsor {
namespace {

constexpr size_t kSchemeSize = std::string_view("Local:").size();
constexpr size_t kExtensionSize = std::string_view(".xml").size();

/// Up to the first character that is no digit.
uint64_t LeadingHex(std::string_view text)
{
    return std::strtoull(std::string(text).c_str(), nullptr, 16);
}

}  // namespace

std::optional<DescriptionUrl> ParseXmlURL(std::string_view url)
{
    const size_t nScheme = std::min(url.find("Local:"), url.find("local:"));
    if (nScheme == url.npos)
        return std::nullopt;
    url.remove_prefix(nScheme + kSchemeSize);

    const bool bZipped = url.find(".zip") != url.npos;
    const size_t nExtension = url.find(bZipped ? ".zip" : ".xml");
    const size_t nFirstSeparator = url.find(';', nExtension);
    const size_t nLastSeparator = url.rfind(';');
    if (nFirstSeparator == url.npos || nFirstSeparator == nLastSeparator)
        return DescriptionUrl{};

    return DescriptionUrl{
        .fileName = std::string(url.substr(0, nExtension + kExtensionSize)),
        .bZipped = bZipped,
        .nAddress = LeadingHex(url.substr(nFirstSeparator + 1)),
        .nLength = LeadingHex(url.substr(nLastSeparator + 1)),
    };
}

}  // namespace nsZqLynsor
