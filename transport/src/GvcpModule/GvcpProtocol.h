#pragma once

/// GVCP on the wire: its numbers, and the building and reading of datagrams. Nothing here knows a socket.

#include "ZQGigEVision.h"
#include "common/ByteWriter.h"
#include "common/DescriptionUrl.h"

#include <array>
#include <optional>
#include <string>

constexpr uint16_t kGvcpPort = ZQ_GIGE_GVCP_PORT;
constexpr uint16_t kGvcpPlainPort = 3966;
constexpr uint16_t kGvcpPlainSecondPort = 3976;

constexpr uint8_t kGvcpKey = 0x42;
constexpr size_t kGvcpHeaderSize = 8;
constexpr size_t kGvcpMaxDatagram = 1048;

constexpr uint8_t kFlagAcknowledge = 0x01;
constexpr uint8_t kFlagBroadcastAck = 0x10;
constexpr uint8_t kFlagExtendedId = 0x10;
constexpr uint8_t kFlagScheduledAction = 0x80;

// A command's answer has the next code; all three discovery commands share one.
constexpr uint16_t kCmdDiscovery = 0x0002;
constexpr uint16_t kCmdForceIp = 0x0004;
constexpr uint16_t kCmdDiscovery6 = 0x0006;
constexpr uint16_t kCmdDiscovery7 = 0x0007;
constexpr uint16_t kCmdPacketResend = 0x0040;
constexpr uint16_t kCmdReadReg = 0x0080;
constexpr uint16_t kCmdWriteReg = 0x0082;
constexpr uint16_t kCmdReadMem = 0x0084;
constexpr uint16_t kCmdWriteMem = 0x0086;
constexpr uint16_t kAckPending = 0x0089;
constexpr uint16_t kCmdEvent = 0x00C0;
constexpr uint16_t kCmdEventData = 0x00C2;
constexpr uint16_t kCmdAction = 0x0100;

constexpr uint32_t kRegIpConfig = 0x0014;
constexpr uint32_t kRegFirstUrl = 0x0200;
constexpr uint32_t kRegCapability = 0x0934;
constexpr uint32_t kRegHeartBeatTimeout = 0x0938;
constexpr uint32_t kRegGvcpConfig = 0x0954;
constexpr uint32_t kRegPendingTimeout = 0x0958;
constexpr uint32_t kRegSwitchoverKey = 0x095C;
constexpr uint32_t kRegControlPrivilege = 0x0A00;
constexpr uint32_t kRegMessagePort = 0x0B00;
constexpr uint32_t kRegMessageDestination = 0x0B10;
constexpr uint32_t kRegCookie = 0xB000;
constexpr uint32_t kRegCookiePeriod = 0xB024;

// Those of stream channel 0, the only one in use.
constexpr uint32_t kRegStreamPort = 0x0D00;
constexpr uint32_t kRegStreamPacketSize = 0x0D04;
constexpr uint32_t kRegStreamPacketDelay = 0x0D08;
constexpr uint32_t kRegStreamDestination = 0x0D18;

constexpr uint32_t kCapabilityPacketResend = 1u << 2;
constexpr uint32_t kCapabilityPendingAck = 1u << 5;
constexpr uint32_t kCapabilitySwitchover = 1u << 21;

constexpr uint32_t kPrivilegeExclusive = 0x1;
constexpr uint32_t kPrivilegeControl = 0x2;
constexpr uint32_t kPrivilegeSwitchable = 0x4;

constexpr uint32_t kPacketSizeDoNotFragment = 0x40000000;
constexpr uint32_t kPacketSizeFireTest = 0x80000000;

/// A command being built: the header first, then the payload through the writer's operations.
class CGvcpCommand : private std::array<uint8_t, kGvcpMaxDatagram>, public ByteWriter
{
public:
    explicit CGvcpCommand(uint16_t nCode, uint8_t nFlags = kFlagAcknowledge);
    CGvcpCommand(const CGvcpCommand&) = delete;
    CGvcpCommand& operator=(const CGvcpCommand&) = delete;

    uint16_t Code() const { return ByteReader(Written()).Seek(2).U16Be(); }
    uint16_t Id() const { return ByteReader(Written()).Seek(6).U16Be(); }

    /// The payload's first word, which in a register or memory command is the address; 0 when there is none.
    uint32_t Address() const { return ByteReader(Written()).Seek(kGvcpHeaderSize).U32Be(); }

    /// Completes the header, and returns the datagram.
    ByteView Finish(uint16_t nRequestId);

    bool bToSecondPort = false;  ///< To kGvcpPlainSecondPort in place of the device's command port.
};

/// A datagram received as an answer. A header field that did not come reads as 0.
struct GvcpAnswer
{
    std::array<uint8_t, kGvcpMaxDatagram> buffer;
    size_t nSize = 0;
    uint32_t nSourceIp = 0;
    uint16_t nSourcePort = 0;

    ByteView Bytes() const { return {buffer.data(), nSize}; }
    /// A cursor at this offset from the datagram's start.
    ByteReader At(size_t nOffset) const { return ByteReader(Bytes()).Seek(nOffset); }

    uint16_t Status() const { return At(0).U16Be(); }
    uint16_t Code() const { return At(2).U16Be(); }
    uint16_t Id() const { return At(6).U16Be(); }
};

/// A write of 0 to the privilege register. Unlike a grant it may go out twice: giving the privilege back twice does no
/// harm.
bool ReleasesPrivilege(const CGvcpCommand& command);

/// The answer code that acknowledges a command of this code.
constexpr uint16_t AcknowledgeCode(uint16_t nCommandCode)
{
    const bool bDiscovery = nCommandCode == kCmdDiscovery6 || nCommandCode == kCmdDiscovery7;
    return (bDiscovery ? kCmdDiscovery : nCommandCode) + 1;
}

/// What an answer means to the exchange of one command.
enum class AnswerRole
{
    Foreign,  ///< Another's, or the acknowledge of another kind of command: it is read past.
    Pending,  ///< The device asks for more time.
    Final,    ///< The command's acknowledge, or a refusal of it of any kind.
};

/// A device refuses with any answer code, but only the command's own acknowledge tells of its success.
bool Concludes(const GvcpAnswer& answer, uint16_t nCommandCode);
AnswerRole RoleOf(const GvcpAnswer& answer, uint16_t nRequestId, uint16_t nCommandCode);

/// The time that a pending acknowledge announces, in the low half of its word; nothing when the answer is too short.
std::optional<uint16_t> ParsePendingMs(const GvcpAnswer& answer);

/// False for a datagram that is too short. The fields that tell who sent and who heard it are left alone.
bool ParseDiscoveryAck(ByteView datagram, ZQ_GIGE_DEVICE_INFO& info);

/// The data of a memory read; empty when the answer has none, or less than it announces.
ByteView ParseReadMemAck(ByteView datagram);
