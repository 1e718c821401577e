#pragma once

#include <cstdint>
#include <span>

/// The wire format of the stream channel, as functions from bytes to values.
namespace gvsp {

constexpr uint16_t kStatusSuccess = 0x0000;
constexpr uint16_t kStatusResent = 0x0100;
constexpr uint16_t kStatusDataOverrun = 0x800D;
constexpr uint16_t kStatusPacketRemoved = 0x8011;  ///< Answers a resend request: the device no longer has the packet.

constexpr uint8_t kFormatLeader = 1;
constexpr uint8_t kFormatTrailer = 2;
constexpr uint8_t kFormatPayload = 3;
constexpr uint8_t kFormatAllIn = 4;
constexpr uint8_t kFormatPayloadH264 = 5;
constexpr uint8_t kFormatPayloadMultiZone = 6;

constexpr uint16_t kPayloadImage = 1;
constexpr uint16_t kPayloadChunk = 4;
constexpr uint16_t kPayloadExtendedChunk = 5;
constexpr uint16_t kPayloadJpeg = 6;
constexpr uint16_t kPayloadJpeg2000 = 7;
constexpr uint16_t kPayloadDeviceJpeg = 0x8006;

constexpr uint32_t kPixelFormatJpeg = 0x80180001;

/// The IP and UDP headers, which the device counts into its packet size.
constexpr uint32_t kIpUdpHeaderSize = 28;
constexpr uint32_t kMinPacketSize = 64;

/// Buffers grow to what a device announces, so what it may announce has a limit.
constexpr uint32_t kMaxBlockSize = 256u << 20;

constexpr bool IsChunkPayload(uint32_t nType)
{
    return nType == kPayloadChunk || nType == kPayloadExtendedChunk;
}

constexpr bool IsCompressedPayload(uint32_t nType)
{
    return nType == kPayloadJpeg || nType == kPayloadJpeg2000 || nType == kPayloadDeviceJpeg;
}

struct Header
{
    uint16_t nStatus = 0;
    uint8_t nFormat = 0;
    bool bExtendedId = false;
    uint32_t nSize = 0;  ///< Of the header itself.
    uint32_t nPacketId = 0;
    uint64_t nBlockId = 0;  ///< 16 bits in the standard form.
};

struct Leader
{
    uint16_t nPayloadType = 0;
    uint32_t nTimeStampHigh = 0;
    uint32_t nTimeStampLow = 0;
    uint32_t nPixelFormat = 0;
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    uint32_t nDataSize = 0;  ///< 0 when the leader does not tell.
};

struct Trailer
{
    uint16_t nPayloadType = 0;
    uint32_t nHeight = 0;    ///< Images only: the lines really sent.
    uint32_t nDataSize = 0;  ///< Chunk data only.
};

/// The bytes of an image. Any size above kMaxBlockSize comes back as kMaxBlockSize + 1.
uint32_t ImageSize(uint32_t nWidth, uint32_t nHeight, uint32_t nPixelFormat);

uint32_t ParseHeader(std::span<const uint8_t> datagram, Header& header);

/// These two take the bytes behind the header. The payload type is filled in even when it is refused.
uint32_t ParseLeader(std::span<const uint8_t> body, Leader& leader);
uint32_t ParseTrailer(std::span<const uint8_t> body, Trailer& trailer);

}  // namespace gvsp
