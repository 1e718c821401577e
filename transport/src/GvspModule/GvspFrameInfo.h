#pragma once

#include "ZQGigEVision.h"

#include <cstdint>
#include <span>

/// Describes the frame in a buffer node. Assembly fills the first part, the chunk parser the values behind it.
#pragma pack(push, 4)
struct GVSP_FRAME_INFO
{
    uint32_t nWidth;
    uint32_t nHeight;
    uint32_t nPixelFormat;
    uint64_t nBlockId;
    uint64_t nHostTimeStamp;  ///< Milliseconds since the epoch, taken when the leader came.
    uint32_t nDevTimeStampHigh;
    uint32_t nDevTimeStampLow;
    uint32_t nReserved0[2];
    uint32_t nLostPacketCount;
    uint32_t nReserved1[2];
    uint64_t nDataLen;  ///< The announced size, then the frame's length, then that of its image chunk.
    uint32_t nReserved2;
    uint32_t nTimeStampSec;
    uint32_t nTimeStampCycle;
    uint32_t nTimeStampCycleOffset;
    uint32_t nChunkValue02;
    uint32_t nChunkValue03;
    uint32_t nChunkValue04;
    uint32_t nChunkValue08A;
    uint32_t nChunkValue08B;
    uint32_t nChunkValue08C;
    uint32_t nChunkValue05;
    uint32_t nChunkValue06;
    uint32_t nChunkValue07A;
    uint32_t nChunkValue07B;
    uint16_t nRoiOffsetX;
    uint16_t nRoiOffsetY;
    uint16_t nRoiWidth;
    uint16_t nRoiHeight;
    uint32_t nReserved3[3];
    uint32_t nPayloadType;
    uint32_t nReserved4[34];
};
#pragma pack(pop)
static_assert(sizeof(GVSP_FRAME_INFO) == 280);

/// Decodes one of the devices' value chunks into `info`; a chunk too short for its value changes nothing.
/// Returns ZQ_LYNSOR_E_SUPPORT for any other id.
uint32_t ParseChunk(uint32_t nChunkId, GVSP_FRAME_INFO& info, std::span<const uint8_t> data);

/// Walks a frame's chunks from its end back to the image chunk, decodes them and lists as many as `chunkList` holds.
/// A damaged chunk ends the walk. Returns what ParseChunk said of the last one.
uint32_t ParseChunkData(std::span<uint8_t> frame, GVSP_FRAME_INFO& info, std::span<ZQ_GIGE_CHUNK_ENTRY> chunkList,
                        uint32_t& nChunkCount);
