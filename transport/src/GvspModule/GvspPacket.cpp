/*
 * Turns the big-endian bytes of stream packets into header, leader and trailer values. ParseHeader
 * comes first, since its nSize tells where the body starts that ParseLeader or ParseTrailer takes.
 * The parsers read first and check for overrun afterwards, so an output may be partly filled when
 * the result is not 0. No state is kept between calls.
 */
#include "GvspModule/GvspPacket.h"

#include "ZqLynsor.h"
#include "common/ByteReader.h"

#include <algorithm>

namespace gvsp {
namespace {

constexpr uint32_t kStandardHeaderSize = 8;
constexpr uint32_t kExtendedHeaderSize = 20;
constexpr uint32_t kExtendedIdFlag = 0x80000000;

// Bits 16 to 23 of a pixel format hold the pixel's size: 0x01080001 gives 8.
constexpr uint32_t BitsPerPixel(uint32_t nPixelFormat)
{
    return (nPixelFormat >> 16) & 0xFF;
}

}  // namespace

uint32_t ImageSize(uint32_t nWidth, uint32_t nHeight, uint32_t nPixelFormat)
{
    // Clamping the pixels keeps the product with up to 255 bits per pixel well inside 64 bits. It
    // cannot hide an oversized image, as even at 1 bit per pixel the clamped count yields
    // kTooLarge. 640 by 480 at 12 bits gives 460800.
    constexpr uint64_t kTooLarge = kMaxBlockSize + 1;
    const uint64_t nPixels = std::min(uint64_t{nWidth} * nHeight, kTooLarge * 8);
    return static_cast<uint32_t>(std::min(nPixels * BitsPerPixel(nPixelFormat) / 8, kTooLarge));
}

uint32_t ParseHeader(std::span<const uint8_t> datagram, Header& header)
{
    ByteReader in(datagram);
    header.nStatus = in.U16Be();
    header.nBlockId = in.U16Be();
    const uint32_t nFormatAndId = in.U32Be();
    header.nFormat = (nFormatAndId >> 24) & 0x0F;
    header.nPacketId = nFormatAndId & 0x00FFFFFF;
    // A packet-removed answer is read in the standard form even with the flag set, so its ids come
    // from the first 8 bytes.
    header.bExtendedId = (nFormatAndId & kExtendedIdFlag) && header.nStatus != kStatusPacketRemoved;
    header.nSize = header.bExtendedId ? kExtendedHeaderSize : kStandardHeaderSize;
    if (header.bExtendedId)
    {
        // The wider ids replace the short ones. Only here can a packet id exceed kMaxBlockSize, as
        // 24 bits end below it.
        header.nBlockId = in.U64Be();
        header.nPacketId = in.U32Be();
    }

    const bool bKnownStatus = header.nStatus == kStatusSuccess || header.nStatus == kStatusResent ||
                              header.nStatus == kStatusDataOverrun || header.nStatus == kStatusPacketRemoved;
    // A block has no more packets than bytes; the bound keeps all arithmetic on packet ids from wrapping.
    if (in.Overrun() || !bKnownStatus || header.nPacketId > kMaxBlockSize)
        return ZQ_LYNSOR_E_PARAMETER;
    return 0;
}

uint32_t ParseLeader(std::span<const uint8_t> body, Leader& leader)
{
    ByteReader in(body);
    leader = {};
    leader.nPayloadType = in.Skip(2).U16Be();
    if (in.Overrun())
        return ZQ_LYNSOR_E_PARAMETER;

    leader.nTimeStampHigh = in.U32Be();
    leader.nTimeStampLow = in.U32Be();
    if (leader.nPayloadType == kPayloadImage)
    {
        leader.nPixelFormat = in.U32Be();
        leader.nWidth = in.U32Be();
        leader.nHeight = in.U32Be();
        leader.nDataSize = ImageSize(leader.nWidth, leader.nHeight, leader.nPixelFormat);
        in.Skip(12);  // Offsets and padding.
        if (!in.Overrun() && BitsPerPixel(leader.nPixelFormat) == 0)
            return ZQ_LYNSOR_E_SUPPORT;
    }
    else if (IsCompressedPayload(leader.nPayloadType))
    {
        leader.nPixelFormat = kPixelFormatJpeg;
        leader.nDataSize = in.Skip(4).U32Be();  // The low word of a 64-bit size.
        in.Skip(12);                            // Tick frequency and data format.
    }
    else if (!IsChunkPayload(leader.nPayloadType))
    {
        return ZQ_LYNSOR_E_PARAMETER;
    }
    // An oversized image arrives here as kMaxBlockSize + 1 and is refused. For chunk payloads the
    // size is still 0, since it comes with the trailer.
    return in.Overrun() || leader.nDataSize > kMaxBlockSize ? ZQ_LYNSOR_E_BAD_PACKET : 0;
}

uint32_t ParseTrailer(std::span<const uint8_t> body, Trailer& trailer)
{
    ByteReader in(body);
    trailer = {};
    trailer.nPayloadType = in.Skip(2).U16Be();
    if (in.Overrun())
        return ZQ_LYNSOR_E_PARAMETER;

    if (trailer.nPayloadType == kPayloadImage)
        trailer.nHeight = in.U32Be();
    else if (IsChunkPayload(trailer.nPayloadType))
        trailer.nDataSize = in.U32Be();
    else if (!IsCompressedPayload(trailer.nPayloadType))
        return ZQ_LYNSOR_E_PARAMETER;

    if (in.Overrun() || trailer.nDataSize > kMaxBlockSize)
        return ZQ_LYNSOR_E_BAD_PACKET;
    // The trailer is completely filled by now, even when a height of 0 is reported.
    return trailer.nPayloadType == kPayloadImage && trailer.nHeight == 0 ? ZQ_LYNSOR_E_CALLORDER : 0;
}

}  // namespace gvsp
