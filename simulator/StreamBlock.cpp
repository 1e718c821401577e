/*
 * Builds blocks from images, JPEG data or chunks, and cuts them into numbered packets. A block
 * with n payload packets has the leader as packet 0, data in 1 to n and the trailer at n + 1.
 * AppendPacket computes any packet from the block and its number alone, so packets can be made in
 * any order and made again for a resend.
 */
#include "simulator/StreamBlock.h"

namespace sim {
namespace {

enum PacketFormat : uint8_t
{
    kLeader = 1,
    kTrailer = 2,
    kPayload = 3,
};

bool HasChunks(const Block& block)
{
    return block.nPayloadType == payload::kChunks || block.nPayloadType == payload::kChunks + 1;
}

Bytes Header(bool bExtended, uint16_t nStatus, uint64_t nBlockId, PacketFormat format, uint32_t nPacketId)
{
    CPacket header(bExtended ? 20 : 8);
    header.Be16(0, nStatus);
    if (bExtended)
        return header.U8(4, 0x80 | format).Be64(8, nBlockId).Be32(16, nPacketId).Take();
    // The packet id and the format share the word at 4, with the format in its top byte. The id
    // must be written first, or it would wipe the format: payload packet 5 becomes 03 00 00 05.
    return header.Be16(2, static_cast<uint16_t>(nBlockId)).Be32(4, nPacketId).U8(4, format).Take();
}

Bytes Leader(const Block& block)
{
    CPacket leader;
    leader.Be16(2, block.nPayloadType).Be64(4, block.nTimestamp);
    if (block.nPayloadType == payload::kImage)
    {
        leader.Be32(12, block.nPixelFormat).Be32(16, block.nWidth);
        leader.Be32(20, block.announced.value_or(block.nHeight)).Be32(32, 0);
    }
    else if (!HasChunks(block))
    {
        leader.Be64(12, block.announced.value_or(block.data.size())).Be32(28, 0);
    }
    return leader.Take();
}

// An announced height replaces the true one in an image's leader, while the trailer still states
// the true height. Chunk blocks state their size here, as their leader has none.
Bytes Trailer(const Block& block)
{
    CPacket trailer;
    trailer.Be16(2, block.nPayloadType);
    if (block.nPayloadType == payload::kImage)
        trailer.Be32(4, block.nHeight);
    else if (HasChunks(block))
        trailer.Be32(4, block.announced.value_or(block.data.size()));
    return trailer.Take();
}

}  // namespace

Block ImageBlock(uint64_t nId, uint32_t nWidth, Bytes greyPixels)
{
    // 307200 bytes at a width of 640 make 480 rows. The width must not be 0, and a partial last
    // row is not counted though its bytes stay in the data.
    const auto nHeight = static_cast<uint32_t>(greyPixels.size() / nWidth);
    return {.nId = nId, .nWidth = nWidth, .nHeight = nHeight, .data = std::move(greyPixels)};
}

Block JpegBlock(uint64_t nId, Bytes jpeg)
{
    return {.nId = nId, .nPayloadType = payload::kJpeg, .data = std::move(jpeg)};
}

Block ChunkBlock(uint64_t nId, ByteView image, const std::vector<Chunk>& chunks)
{
    CPacket layer;
    // The id and length follow the data they describe, so a parser has to start from the end.
    // After 100 bytes of image the id is at 100, the length at 104, and the next chunk begins at
    // 108.
    const auto append = [&](uint32_t nChunkId, ByteView data) {
        const size_t nEnd = layer.Append(data).Size();
        layer.Be32(nEnd, nChunkId).Be32(nEnd + 4, static_cast<uint32_t>(data.size()));
    };
    append(chunk::kImage, image);
    for (const Chunk& each : chunks)
        append(each.nId, each.data);
    return {.nId = nId, .nPayloadType = payload::kChunks, .data = layer.Take()};
}

uint32_t Packetizer::TrailerId(const Block& block) const
{
    // Rounds up: 3000 bytes at 1464 per packet take 3 packets, so the trailer is packet 4. An
    // empty block has its trailer at 1.
    return static_cast<uint32_t>((block.data.size() + PayloadSize() - 1) / PayloadSize()) + 1;
}

Bytes Packetizer::Packet(const Block& block, uint32_t nPacketId, uint16_t nStatus) const
{
    Bytes packet;
    AppendPacket(packet, block, nPacketId, nStatus);
    return packet;
}

void Packetizer::AppendPacket(Bytes& out, const Block& block, uint32_t nPacketId, uint16_t nStatus) const
{
    const auto append = [&](ByteView bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
    // Tested first, because a removed leader or trailer is a bare header too.
    if (nStatus == stream_status::kPacketRemoved)
    {
        append(Header(false, nStatus, block.nId, kPayload, nPacketId));
    }
    else if (nPacketId == 0)
    {
        append(Header(bExtendedIds, nStatus, block.nId, kLeader, nPacketId));
        append(Leader(block));
    }
    else if (nPacketId == TrailerId(block))
    {
        append(Header(bExtendedIds, nStatus, block.nId, kTrailer, nPacketId));
        append(Trailer(block));
    }
    else
    {
        append(Header(bExtendedIds, nStatus, block.nId, kPayload, nPacketId));
        // Data packets count from 1: with 1464 bytes each, packet 2 starts at offset 1464.
        append(Slice(block.data, (nPacketId - 1) * PayloadSize(), PayloadSize()));
    }
}

}  // namespace sim
