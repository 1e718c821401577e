// Records that describe a stream and carry its frames from the transport library to the code reader.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kMaxStreamChannels = 16;
constexpr uint32_t kMaxFrameChunks = 131;

/// How many result channels an open device has.
struct ZQ_LYNSOR_ACQUISITION_INFO
{
    uint32_t nReserved0;
    int32_t bMultiChannel;
    uint32_t nChannelCount;  ///< 1 to kMaxStreamChannels.
    uint32_t nReserved1;
};

struct ZQ_LYNSOR_CHUNK_ENTRY
{
    unsigned char* pChunkData;
    uint32_t nChunkID;  ///< On a result channel: the event id of the message.
    uint32_t nChunkLen;
    uint32_t nReserved[8];
};

struct ZQ_LYNSOR_FRAME_OUT_INFO
{
    uint16_t nWidth;
    uint16_t nHeight;
    uint32_t nReserved0;
    uint64_t nPixelType;
    uint32_t nFrameNum;
    uint32_t nDevTimeStampHigh;
    uint32_t nDevTimeStampLow;
    uint32_t nReserved1;
    int64_t nHostTimeStamp;
    uint32_t nFrameLen;  ///< Bytes of image data.
    uint32_t nReserved2[2];

    // Set on a result channel.
    uint32_t nEventID;
    uint32_t nPackageIndex;
    uint32_t nChannelID;
    uint32_t nImageCost;
    uint32_t nWholeFlag;
    uint32_t nFlaseTrigger;
    uint32_t nNoReadNum;

    // Set on the raw stream.
    uint32_t nChunkValues[13];  ///< The transport record's values from nTimeStampSec on, bit for bit.
    uint16_t nRoiOffsetX;
    uint16_t nRoiOffsetY;
    uint16_t nRoiWidth;
    uint16_t nRoiHeight;
    uint32_t nLostPacketCount;

    uint32_t nChunkNum;  ///< At most kMaxFrameChunks.
    uint32_t nReserved3;
    ZQ_LYNSOR_CHUNK_ENTRY stChunks[kMaxFrameChunks];
};
static_assert(sizeof(ZQ_LYNSOR_FRAME_OUT_INFO) == 6440);
static_assert(offsetof(ZQ_LYNSOR_FRAME_OUT_INFO, nEventID) == 52 &&
              offsetof(ZQ_LYNSOR_FRAME_OUT_INFO, stChunks) == 152);

/// A lent frame: the buffer and the chunk data stay valid until it is given back.
struct ZQ_LYNSOR_FRAME_OUT
{
    unsigned char* pBufAddr;
    ZQ_LYNSOR_FRAME_OUT_INFO stFrameInfo;
    uint32_t nReserved[16];
};
static_assert(sizeof(ZQ_LYNSOR_FRAME_OUT) == 6512);

/// The device features that describe a stream. A feature that cannot be read stays 0.
struct ZQ_LYNSOR_STREAM_KEY_PARAM
{
    int64_t nDeviceUptime;
    uint32_t nWidth;
    uint32_t nHeight;
    uint32_t nPixelFormat;
    int64_t nPayloadSize;
    uint32_t nChunkCount;
    uint32_t nCompressMode;
    char chModelName[32];
    char chDeviceVersion[32];
    char chUserID[32];
    char chFirmwareVersion[32];
    int64_t nMaxThroughput;
    uint32_t nOffsetX;
    uint32_t nOffsetY;
    uint32_t nAcquisitionMode;
    uint32_t nTriggerMode;
    uint32_t nTriggerSource;
    float fResultingFrameRate;
    float fExposureTime;
    uint32_t nExposureAuto;
    uint32_t bPauseFrameReception;
    uint32_t nLinkSpeed;
    uint32_t nHeartbeatTimeout;
    uint32_t nPacketSize;
    uint32_t nPacketDelay;
    uint32_t nGvspExtendIdMode;
    uint32_t nRawRunMode;  ///< 1: the device sends a raw stream instead of result messages.
};
