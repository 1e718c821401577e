#include "GvcpModule/GvcpProtocol.h"

#include <cstdlib>

namespace {

constexpr size_t kDiscoveryAckSize = 256;

/// Like strtoul: a "0x" may come first and anything may follow. False when the number has more than 32 bits.
bool ParseHex(std::string_view text, uint32_t& nValue)
{
    const unsigned long long nParsed = std::strtoull(std::string(text).c_str(), nullptr, 16);
    nValue = static_cast<uint32_t>(nParsed);
    return nValue == nParsed;
}

}  // namespace

CGvcpCommand::CGvcpCommand(uint16_t nCode, uint8_t nFlags) : ByteWriter({data(), size()})
{
    U8(kGvcpKey).U8(nFlags).U16Be(nCode).Zeros(4);
}

ByteView CGvcpCommand::Finish(uint16_t nRequestId)
{
    ByteWriter({data() + 4, 4}).U16Be(static_cast<uint16_t>(Position() - kGvcpHeaderSize)).U16Be(nRequestId);
    return Written();
}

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
    const size_t nBeforeAddress = url.find(';', nExtension);
    const size_t nBeforeLength = url.rfind(';');
    if (nBeforeAddress == kNowhere || nBeforeAddress == nBeforeLength)
        return ZQ_LYNSOR_E_RESOURCE;

    XmlInfo parsed{std::string(url.substr(0, nExtension + kExtensionLength)), bZipped};
    if (!ParseHex(url.substr(nBeforeAddress + 1), parsed.nAddress) ||
        !ParseHex(url.substr(nBeforeLength + 1), parsed.nLength))
        return ZQ_LYNSOR_E_BAD_PACKET;
    info = std::move(parsed);
    return 0;
}

bool ParseDiscoveryAck(ByteView datagram, ZQ_GIGE_DEVICE_INFO& info)
{
    if (datagram.size() < kDiscoveryAckSize)
        return false;

    ByteReader in(datagram);
    info.nSpecVersionMajor = in.Seek(kGvcpHeaderSize).U16Be();
    info.nSpecVersionMinor = in.U16Be();
    info.nDeviceMode = in.U32Be();
    info.nAckHalf16 = in.U16Be();
    info.nMacHigh = info.nDevMacHigh = in.U16Be();
    info.nMacLow = info.nDevMacLow = in.U32Be();
    info.nIpConfigOptions = in.U32Be();
    info.nIpConfigCurrent = in.U32Be();
    info.byAck32 = in.U8();
    info.byAck33 = in.U8();
    info.byAck34 = in.U8();
    info.byAck36 = in.Seek(36).U8();
    info.byAck37 = in.U8();
    info.nAckHalf38 = in.U16Be();
    info.nCurrentIp = in.Seek(44).U32Be();
    info.nAckWord56 = in.Seek(56).U32Be();
    info.nSubnetMask = in.U32Be();
    info.nAckWord72 = in.Seek(72).U32Be();
    info.nDefaultGateway = in.U32Be();
    in.CopyTo(info.chManufacturerName);
    in.CopyTo(info.chModelName);
    in.CopyTo(info.chDeviceVersion);
    in.CopyTo(info.chManufacturerInfo);
    in.CopyTo(info.chSerialNumber);
    in.CopyTo(info.chUserDefinedName);
    return true;
}

ByteView ParseReadMemAck(ByteView datagram)
{
    ByteReader in(datagram);
    const uint16_t nPayloadLength = in.Seek(4).U16Be();
    ByteReader payload(in.Seek(kGvcpHeaderSize).Bytes(nPayloadLength));
    return payload.Skip(sizeof(uint32_t)).Rest();  // The data follows its address.
}
