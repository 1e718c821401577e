#pragma once

#include "GvcpModule/GvcpProtocol.h"

#include <optional>
#include <span>

struct DeviceEvent
{
    uint16_t nEventID;
    uint16_t nChannel;
    uint32_t nBlockIdHi;  ///< Only with extended ids.
    uint32_t nBlockIdLo;
    uint32_t nDevTimeStampHi;
    uint32_t nDevTimeStampLo;
    std::span<const uint8_t> data;
};

/// A datagram of the message channel.
struct EventPacket
{
    /// Nothing for a datagram shorter than a header.
    static std::optional<EventPacket> Parse(std::span<const uint8_t> datagram);

    /// Takes the next whole event off the packet. Only the two event commands carry any.
    std::optional<DeviceEvent> NextEvent();

    bool bAckWanted;
    bool bExtendedIds;
    uint16_t nCommand;
    uint16_t nRequestId;
    std::span<const uint8_t> entries;
};
