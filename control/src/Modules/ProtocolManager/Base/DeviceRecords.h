// Records that describe a device and its connection inside the control library.
#pragma once

#include "ZQGigEVision.h"

constexpr uint32_t kTransportLayerGigE = ZQ_LYNSOR_GIGE_DEVICE;
constexpr uint32_t kMaxDeviceCount = ZQ_LYNSOR_MAX_DEVICES;

/// Device families that a discovery can ask for.
constexpr uint32_t kEnumMaskStandard = ZQ_GIGE_DISCOVER_STANDARD;
constexpr uint32_t kEnumMaskFamily1 = ZQ_GIGE_DISCOVER_COMMAND_6;
constexpr uint32_t kEnumMaskFamily2 = ZQ_GIGE_DISCOVER_PORT_3966;  ///< Accepted, but never yields a record.
constexpr uint32_t kEnumMaskFamily3 = ZQ_GIGE_DISCOVER_PORT_8000;
constexpr uint32_t kEnumMaskFamily4 = ZQ_GIGE_DISCOVER_COMMAND_7;

/// Limits of the transport settings.
constexpr uint32_t kMaxGvcpTimeoutMs = 10000;
constexpr uint32_t kMaxGvcpRetries = 100;
constexpr uint32_t kMaxResendPercent = 100;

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
