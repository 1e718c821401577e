#include "GvcpModule/GvcpProtocol.h"

namespace {

constexpr size_t kDiscoveryAckSize = 256;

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

bool ReleasesPrivilege(const CGvcpCommand& command)
{
    const ByteView datagram = command.Written();
    ByteReader payload = ByteReader(datagram).Seek(kGvcpHeaderSize);
    const uint32_t nAddress = payload.U32Be();
    const uint32_t nValue = payload.U32Be();
    return command.Code() == kCmdWriteReg && datagram.size() == kGvcpHeaderSize + 2 * sizeof(uint32_t) &&
           nAddress == kRegControlPrivilege && nValue == 0;
}

bool Concludes(const GvcpAnswer& answer, uint16_t nCommandCode)
{
    return answer.nSize >= kGvcpHeaderSize && (answer.Status() != 0 || answer.Code() == AcknowledgeCode(nCommandCode));
}

AnswerRole RoleOf(const GvcpAnswer& answer, uint16_t nRequestId, uint16_t nCommandCode)
{
    if (answer.Id() != nRequestId)
        return AnswerRole::Foreign;
    if (answer.Status() == 0 && answer.Code() == kAckPending)
        return AnswerRole::Pending;
    return Concludes(answer, nCommandCode) ? AnswerRole::Final : AnswerRole::Foreign;
}

std::optional<uint16_t> ParsePendingMs(const GvcpAnswer& answer)
{
    ByteReader in = answer.At(kGvcpHeaderSize);
    const uint16_t nMilliseconds = in.Skip(sizeof(uint16_t)).U16Be();  // The first half is reserved.
    return in.Overrun() ? std::nullopt : std::optional(nMilliseconds);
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
