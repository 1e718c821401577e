#pragma once

// What a reader streams in raw mode, as values and as packets.

#include "simulator/Wire.h"

#include <optional>

namespace sim {

namespace payload {
constexpr uint16_t kImage = 1;
constexpr uint16_t kChunks = 4;
constexpr uint16_t kJpeg = 6;
}  // namespace payload

namespace chunk {
constexpr uint32_t kImage = 0x617D18DB;
constexpr uint32_t kResultHeader = 0x2C2C0101;
constexpr uint32_t kResultCodes = 0x2C2C0102;
}  // namespace chunk

namespace stream_status {
constexpr uint16_t kResent = 0x0100;
constexpr uint16_t kOverrun = 0x800D;
constexpr uint16_t kPacketRemoved = 0x8011;
}  // namespace stream_status

constexpr uint32_t kMono8 = 0x01080001;

struct Block
{
    uint64_t nId = 1;
    uint16_t nPayloadType = payload::kImage;
    uint64_t nTimestamp = 0;
    uint32_t nPixelFormat = kMono8;
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    std::optional<uint32_t> announced;  ///< The height or the size to state in place of the true one.
    Bytes data;
};

struct Chunk
{
    uint32_t nId;
    Bytes data;
};

Block ImageBlock(uint64_t nId, uint32_t nWidth, Bytes greyPixels);
Block JpegBlock(uint64_t nId, Bytes jpeg);
Block ChunkBlock(uint64_t nId, ByteView image, const std::vector<Chunk>& chunks);

/// Cuts blocks into packets. Packet 0 is the leader, and the last one the trailer.
struct Packetizer
{
    uint32_t nPacketSize = 1500;  ///< With the IP and UDP headers, as in the register.
    bool bExtendedIds = false;

    size_t DatagramSize() const { return nPacketSize - 28; }
    size_t PayloadSize() const { return DatagramSize() - (bExtendedIds ? 20 : 8); }
    uint32_t TrailerId(const Block& block) const;

    Bytes Packet(const Block& block, uint32_t nPacketId, uint16_t nStatus = 0) const;
    void AppendPacket(Bytes& out, const Block& block, uint32_t nPacketId, uint16_t nStatus = 0) const;
};

}  // namespace sim
