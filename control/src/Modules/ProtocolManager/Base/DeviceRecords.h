// Records that describe a device and its connection inside the control library.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kTransportLayerGigE = 1;
constexpr uint32_t kMaxDeviceCount = 256;

/// Device families that a discovery can ask for.
constexpr uint32_t kEnumMaskStandard = 0x00000001;
constexpr uint32_t kEnumMaskFamily1 = 0x10000000;
constexpr uint32_t kEnumMaskFamily2 = 0x20000000;  ///< Accepted, but never yields a record.
constexpr uint32_t kEnumMaskFamily3 = 0x40000000;
constexpr uint32_t kEnumMaskFamily4 = 0x80000000;

/// A device as discovery found it; the public ZQ_LYNSOR_DEVICE_INFO begins with the same bytes.
/// Numbers are in host byte order. A text that fills its field has no terminator.
struct ZQ_JT_DEVICE_INFO
{
    uint16_t nMajorVer;
    uint16_t nMinorVer;
    uint32_t nMacAddrHigh;
    uint32_t nMacAddrLow;
    uint32_t nTLayerType;
    uint32_t nDeviceType;  ///< A type code, or 0.
    uint32_t nReserved[6];
    uint32_t nIpCfgOption;
    uint32_t nIpCfgCurrent;
    uint32_t nCurrentIp;
    uint32_t nCurrentSubNetMask;
    uint32_t nDefaultGateway;
    char chManufacturerName[32];
    char chModelName[32];
    char chDeviceVersion[32];
    char chManufacturerSpecificInfo[48];
    char chSerialNumber[16];
    char chUserDefinedName[16];
    uint32_t nHostIp;  ///< The host interface on which the device answered.
    uint32_t nVendorWord;
    uint32_t nMulticastWord;  ///< Not 0: the device refuses the multicast-status query.
    uint8_t nAckByte32;       ///< This and the following: the maker's bytes of the discovery acknowledgement.
    uint8_t nAckByte33;
    uint8_t nAckByte36;
    uint8_t nAckByte37;
    uint16_t nAckWord38;
    uint8_t nAckByte34;
    uint8_t nReservedByte;
};
static_assert(sizeof(ZQ_JT_DEVICE_INFO) == 260);
static_assert(offsetof(ZQ_JT_DEVICE_INFO, nCurrentIp) == 52 && offsetof(ZQ_JT_DEVICE_INFO, nHostIp) == 240);

/// The records live until the process ends; the next enumeration overwrites them.
struct ZQ_JT_DEVICE_INFO_LIST
{
    uint32_t nDeviceNum;
    ZQ_JT_DEVICE_INFO* pDeviceInfo[kMaxDeviceCount];
};

/// Summary of the raw stream's receive statistics.
struct ZQ_JT_NET_TRANS_INFO
{
    uint64_t nReceivedDataSize;
    uint32_t nLostFrameCount;
    uint32_t nReceivedFrameCount;
    uint64_t nRequestedResendCount;
    uint64_t nResentPacketCount;
};

constexpr uint32_t ZQ_MATCH_TYPE_NET_DETECT = 1;

struct ZQ_JT_MATCH_INFO
{
    uint32_t nType;  ///< ZQ_MATCH_TYPE_NET_DETECT: pInfo is a ZQ_JT_MATCH_INFO_NET_DETECT.
    void* pInfo;
    uint32_t nInfoSize;
};

struct ZQ_JT_MATCH_INFO_NET_DETECT
{
    uint64_t nReceivedDataSize;
    uint64_t nLostPacketCount;
    uint32_t nLostFrameCount;
    uint32_t nReceivedFrameCount;
    uint64_t nRequestedResendCount;
    uint64_t nResentPacketCount;
};

struct ZQ_JT_TRANSMISSION_TYPE
{
    uint32_t nType;
    uint32_t nDestIp;
    uint32_t nDestPort;
};

struct ZQ_JT_ACTION_CMD_INFO
{
    uint32_t nDeviceKey;
    uint32_t nGroupKey;
    uint32_t nGroupMask;
    uint32_t bActionTimeEnable;
    int64_t nActionTime;
    const char* pBroadcastAddress;  ///< Dotted IPv4 text.
    uint32_t nTimeoutMs;
};

struct ZQ_JT_ACTION_CMD_RESULT_LIST
{
    uint32_t nResultNum;
    void* pResults;  ///< Owned by the library; valid until the next action command.
};

/// A transfer between a local file and a device file.
struct ZQ_JT_FILE_NAMES
{
    const char* pUserFileName;
    const char* pDevFileName;
};
