/*
 * Holds the numbers that the simulated device and its hosts must agree on: ports, command codes,
 * statuses, capability bits and register addresses. There is no state here, and the only functions
 * compute the registers of a result channel.
 */
#pragma once

#include <cstdint>

namespace sim {

// The port registered for GVCP, the control protocol of GigE Vision.
constexpr uint16_t kControlPort = 3956;
constexpr uint16_t kPlainLoginPort = 3966;
constexpr uint16_t kUpgradePort = 8000;
constexpr uint16_t kFilePort = 8100;

/// Command codes. An answer carries its command's code plus one.
namespace cmd {
constexpr uint16_t kDiscovery = 0x0002;
constexpr uint16_t kForceIp = 0x0004;
constexpr uint16_t kDiscoveryFamily6 = 0x0006;
constexpr uint16_t kDiscoveryFamily7 = 0x0007;
constexpr uint16_t kPacketResend = 0x0040;
constexpr uint16_t kReadReg = 0x0080;
constexpr uint16_t kWriteReg = 0x0082;
constexpr uint16_t kReadMem = 0x0084;
constexpr uint16_t kWriteMem = 0x0086;
// Odd because it is itself an answer: it tells the host that a command needs more time.
constexpr uint16_t kPendingAck = 0x0089;
constexpr uint16_t kEvent = 0x00C0;
constexpr uint16_t kEventData = 0x00C2;
constexpr uint16_t kAction = 0x0100;
// The account commands keep to even codes, which leaves the next number free for the answer:
// kLogin is 0x1004 and is answered with 0x1005.
constexpr uint16_t kChallenge = 0x1000;
constexpr uint16_t kActivate = 0x1002;
constexpr uint16_t kLogin = 0x1004;
constexpr uint16_t kChangePassword = 0x1006;
constexpr uint16_t kResetPassword = 0x1008;
constexpr uint16_t kAuthorizeUpgrade = 0x100A;
constexpr uint16_t kDeactivate = 0x100C;
constexpr uint16_t kDeviceCode = 0x100E;
constexpr uint16_t kLockInfo = 0x1010;
}  // namespace cmd

/// Packet types of the upgrade port.
namespace upgrade {
constexpr uint16_t kData = 1;
constexpr uint16_t kStart = 2;
constexpr uint16_t kEnd = 3;
constexpr uint16_t kQuery = 4;
}  // namespace upgrade

namespace status {
// Failures of the control protocol have the top bit set, so they cannot be mistaken for success.
constexpr uint16_t kSuccess = 0;
constexpr uint16_t kNotImplemented = 0x8001;
constexpr uint16_t kInvalidParameter = 0x8002;
constexpr uint16_t kInvalidAddress = 0x8003;
constexpr uint16_t kWriteProtect = 0x8004;
constexpr uint16_t kBadAlignment = 0x8005;
constexpr uint16_t kAccessDenied = 0x8006;
constexpr uint16_t kBusy = 0x8007;
constexpr uint16_t kError = 0x80FF;

// The account service. The meaning of each number is the simulator's choice.
constexpr uint16_t kNotActivated = 0x8601;
// The account service's codes start with 0x86, apart from the general ones with 0x80.
constexpr uint16_t kWrongPassword = 0x8602;
constexpr uint16_t kAlreadyActivated = 0x8603;
constexpr uint16_t kLocked = 0x8604;
constexpr uint16_t kWrongResetWord = 0x8605;
constexpr uint16_t kUndecipherable = 0x8606;
constexpr uint16_t kLoginRequired = 0x8607;
constexpr uint16_t kWrongCookie = 0x8608;

// The upgrade port.
constexpr uint16_t kUpgradeProgress = 1;
// These small numbers overlap with the packet types in the upgrade namespace, so a value has a
// meaning only together with its field.
constexpr uint16_t kUpgradeBusy = 2;
constexpr uint16_t kUpgradeUnready = 3;
constexpr uint16_t kUpgradeRefused = 4;
}  // namespace status

/// Bits of reg::kCapability.
namespace capability {
constexpr uint32_t kConcatenation = 0x1;
constexpr uint32_t kWriteMem = 0x2;
constexpr uint32_t kPacketResend = 0x4;
constexpr uint32_t kEvent = 0x8;
constexpr uint32_t kEventData = 0x10;
constexpr uint32_t kPendingAck = 0x20;
constexpr uint32_t kSwitchover = 1u << 21;
// Comes to 0x20003F. A new bit must be added here too, or kAll will lack it.
constexpr uint32_t kAll = kConcatenation | kWriteMem | kPacketResend | kEvent | kEventData | kPendingAck | kSwitchover;
}  // namespace capability

/// Addresses that the protocol fixes, or that both the description file and the device's behaviour need.
namespace reg {
constexpr uint32_t kVersion = 0x0000;
constexpr uint32_t kDeviceMode = 0x0004;
// Six bytes need two registers: the upper two bytes of the MAC address go into the low half of
// this one, the other four into kMacLow.
constexpr uint32_t kMacHigh = 0x0008;
constexpr uint32_t kMacLow = 0x000C;
constexpr uint32_t kIpOptions = 0x0010;
constexpr uint32_t kIpConfig = 0x0014;
constexpr uint32_t kCurrentIp = 0x0024;
constexpr uint32_t kSubnetMask = 0x0034;
constexpr uint32_t kGateway = 0x0044;
// The distance to the next address limits each text: 32 bytes for manufacturer, model and version,
// 48 for the manufacturer's information and 16 for the serial number.
constexpr uint32_t kManufacturer = 0x0048;
constexpr uint32_t kModel = 0x0068;
constexpr uint32_t kDeviceVersion = 0x0088;
constexpr uint32_t kManufacturerInfo = 0x00A8;
constexpr uint32_t kSerialNumber = 0x00D8;
constexpr uint32_t kUserName = 0x00E8;
constexpr uint32_t kFirstUrl = 0x0200;
constexpr uint32_t kLinkSpeed = 0x0670;
constexpr uint32_t kCapability = 0x0934;
// In milliseconds; CPrivilege treats anything below 500 as 500.
constexpr uint32_t kHeartbeatTimeout = 0x0938;
// Bit 0 switches the heartbeat off, and CPrivilege then lets no holder expire.
constexpr uint32_t kGvcpConfig = 0x0954;
constexpr uint32_t kPendingTimeout = 0x0958;
// Compared with the upper 16 bits of a write to kPrivilege when another host wants to take over.
constexpr uint32_t kSwitchoverKey = 0x095C;
constexpr uint32_t kPrivilege = 0x0A00;
constexpr uint32_t kMessagePort = 0x0B00;
constexpr uint32_t kMessageAddress = 0x0B10;
constexpr uint32_t kStreamPort = 0x0D00;
constexpr uint32_t kStreamPacketSize = 0x0D04;
constexpr uint32_t kStreamPacketDelay = 0x0D08;
constexpr uint32_t kStreamAddress = 0x0D18;
constexpr uint32_t kStreamSourcePort = 0x0D1C;
constexpr uint32_t kCookie = 0xB000;
constexpr uint32_t kCookiePeriod = 0xB024;
constexpr uint32_t kDebugUrl = 0x11340;
constexpr uint32_t kAlgorithmAbility = 0x12000;
constexpr uint32_t kQuickTrigger = 0x50130;  ///< 16 registers.
// Neither this address nor kLogLength is a multiple of four, unlike the others here, which matters
// wherever alignment is checked.
constexpr uint32_t kJobLength = 0x80301;
constexpr uint32_t kLogLength = 0x80303;
// The job has 8 MiB of address space before kLog begins.
constexpr uint32_t kJob = 0x800000;
constexpr uint32_t kLog = 0x1000000;

constexpr uint32_t kResultDestinations = 0x13000;
// Each channel has 8 bytes, an address and then a port: channel 2 has 0x13010 and 0x13014. The
// channel is not checked; kMaxChannels of them end at 0x13080, well before kFileSelector.
constexpr uint32_t ResultAddress(unsigned nChannel)
{
    return kResultDestinations + 8 * nChannel;
}
constexpr uint32_t ResultPort(unsigned nChannel)
{
    return ResultAddress(nChannel) + 4;
}

constexpr uint32_t kFileSelector = 0x14000;
constexpr uint32_t kFileOperation = 0x14004;
constexpr uint32_t kFileExecute = 0x14008;
constexpr uint32_t kFileOpenMode = 0x1400C;
constexpr uint32_t kFileOffset = 0x14010;
constexpr uint32_t kFileLength = 0x14014;
constexpr uint32_t kFileStatus = 0x14018;
constexpr uint32_t kFileResult = 0x1401C;
constexpr uint32_t kFileSize = 0x14020;
// There are 4096 bytes from here to kScFileOperation.
constexpr uint32_t kFileBuffer = 0x15000;

constexpr uint32_t kScFileOperation = 0x16000;  ///< Selector, operation and size.
constexpr uint32_t kScFileSeek = 0x16010;       ///< Offset and length.
constexpr uint32_t kScFileWindow = 0x40000000;

// More than 0x30130 bytes of features would run into kQuickTrigger.
constexpr uint32_t kFeatures = 0x20000;  ///< The features without a fixed address follow from here.
constexpr uint32_t kDescription = 0x10000000;
// Ends at 0x30000000, below kScFileWindow.
constexpr uint32_t kScratch = 0x20000000;  ///< 256 MiB of plain memory that means nothing to the device.
constexpr uint32_t kInvalid = 0xF0000000;  ///< From here on every access gives status::kInvalidAddress.
}  // namespace reg

constexpr unsigned kMaxChannels = 16;

}  // namespace sim
