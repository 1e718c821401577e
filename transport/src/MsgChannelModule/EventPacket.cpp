#include "MsgChannelModule/EventPacket.h"

#include "common/ByteReader.h"

#include <algorithm>

namespace {

constexpr uint8_t kFlagsExtendedIds = 0x18;  // Devices differ on which of the two bits says so.

}  // namespace

std::optional<EventPacket> EventPacket::Parse(std::span<const uint8_t> datagram)
{
    ByteReader in(datagram);
    const uint8_t nFlags = in.Skip(1).U8();
    const uint16_t nCommand = in.U16Be();
    const uint16_t nAnnounced = in.U16Be();
    const uint16_t nRequestId = in.U16Be();
    if (in.Overrun())
        return std::nullopt;

    return EventPacket{.bAckWanted = (nFlags & kFlagAcknowledge) != 0,
                       .bExtendedIds = (nFlags & kFlagsExtendedIds) != 0,
                       .nCommand = nCommand,
                       .nRequestId = nRequestId,
                       .entries = in.Bytes(std::min<size_t>(nAnnounced, in.Remaining()))};
}

std::optional<DeviceEvent> EventPacket::NextEvent()
{
    if (nCommand != kCmdEvent && nCommand != kCmdEventData)
        return std::nullopt;

    ByteReader in(entries);
    DeviceEvent event{};
    event.nEventID = in.Skip(2).U16Be();
    event.nChannel = in.U16Be();
    event.nBlockIdLo = in.U16Be();
    if (bExtendedIds)
    {
        event.nBlockIdHi = in.U32Be();
        event.nBlockIdLo = in.U32Be();
    }
    event.nDevTimeStampHi = in.U32Be();
    event.nDevTimeStampLo = in.U32Be();
    if (in.Overrun())
        return std::nullopt;

    if (nCommand == kCmdEventData)
        event.data = in.Rest();
    entries = in.Rest();
    return event;
}
