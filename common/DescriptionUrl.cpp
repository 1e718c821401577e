/*
 * Cuts a device's description URL into file name, zip flag, address and length by searching for
 * its separators. The caller's info is assigned only after every part has parsed, so a failure
 * leaves it unchanged.
 */
#include "common/DescriptionUrl.h"

#include "ZqLynsor.h"

#include <cstdlib>

namespace {

/// Like strtoul: a "0x" may come first and anything may follow. False when the number has more than 32 bits.
bool ParseHex(std::string_view text, uint32_t& nValue)
{
    const unsigned long long nParsed = std::strtoull(std::string(text).c_str(), nullptr, 16);
    nValue = static_cast<uint32_t>(nParsed);
    // 0x100000000 is cut to 0, which differs from the parsed value and is refused. Text without
    // digits gives 0 and is accepted.
    return nValue == nParsed;
}

}  // namespace

uint32_t ParseFirstUrl(std::string_view url, XmlInfo& info)
{
    constexpr size_t kSchemeLength = 6;
    constexpr size_t kExtensionLength = 4;
    constexpr size_t kNowhere = std::string_view::npos;

    url = url.substr(0, url.find("?SchemaVersion="));
    const size_t nScheme = url.find("Local:") != kNowhere ? url.find("Local:") : url.find("local:");
    if (nScheme == kNowhere)
        return ZQ_LYNSOR_E_RESOURCE;
    url.remove_prefix(nScheme + kSchemeLength);

    const bool bZipped = url.find(".zip") != kNowhere;
    const size_t nExtension = url.find(bZipped ? ".zip" : ".xml");
    // Without an extension the search starts at npos and finds nothing, so the check below rejects
    // the URL.
    const size_t nBeforeAddress = url.find(';', nExtension);
    const size_t nBeforeLength = url.rfind(';');
    // Equal positions mean that there is a single semicolon, so one of the numbers is absent.
    if (nBeforeAddress == kNowhere || nBeforeAddress == nBeforeLength)
        return ZQ_LYNSOR_E_RESOURCE;

    XmlInfo parsed{std::string(url.substr(0, nExtension + kExtensionLength)), bZipped};
    if (!ParseHex(url.substr(nBeforeAddress + 1), parsed.nAddress) ||
        !ParseHex(url.substr(nBeforeLength + 1), parsed.nLength))
        return ZQ_LYNSOR_E_BAD_PACKET;
    info = std::move(parsed);
    return 0;
}
