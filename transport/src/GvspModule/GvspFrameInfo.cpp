/*
 * Reads the chunks that a device appends to a frame and stores their values in the frame's info
 * record. ParseChunkData walks from the end, because a tag lies behind its data, and hands each
 * body it passes to ParseChunk until it meets the image chunk. ParseChunk settles the byte order,
 * reads one or two words and lets DecodeChunk pick the fields by id. Chunks nearer the front are
 * decoded later, so where two set the same field, the front one wins.
 */
#include "GvspModule/GvspFrameInfo.h"

#include "common/ByteReader.h"

namespace {

constexpr uint32_t kImageChunkId = 0x617D18DB;
constexpr size_t kChunkTagSize = 8;  // Id and length, behind the chunk's data.

/// Chunks 0xA5A50001 to 0xA5A50009 are big-endian twins of the little-endian ones with this bit set.
constexpr uint32_t kLittleEndianBit = 0x100;

enum ChunkId : uint32_t
{
    kChunkTimeStamp = 0xA5A50101,
    kChunkValue02,
    kChunkValue03,
    kChunkValue04,
    kChunkValue05,
    kChunkValue06,
    kChunkValue07,
    kChunkValue08,
    kChunkRegion,
    kChunkRoiWidth,
    kChunkRoiHeight,
    kChunkRoiOffsetX,
    kChunkRoiOffsetY,
    kChunkPixelFormat,
    kChunkValue08Short,
    kChunkWidth = 0xA5A53D01,
    kChunkHeight,
};

constexpr uint16_t Low(uint32_t nWord)
{
    return static_cast<uint16_t>(nWord);
}

constexpr uint16_t High(uint32_t nWord)
{
    return static_cast<uint16_t>(nWord >> 16);
}

/// The lowest bit tells 16-bit values from packed 12-bit ones.
void DecodeRegion(uint32_t nOffsets, uint32_t nSizes, GVSP_FRAME_INFO& info)
{
    // The flag sits in the offsets word but rules the sizes word too. Offsets 0x00200011 are wide
    // and give x 16 and y 32; 0x00020010 is packed and gives the same pair.
    const bool bWide = nOffsets & 1;
    info.nRoiOffsetX = Low(nOffsets & (bWide ? 0xFFFE : 0x0FFF));
    info.nRoiOffsetY = bWide ? High(nOffsets) : Low((nOffsets >> 12) & 0x0FFF);
    info.nRoiWidth = Low(nSizes & (bWide ? 0xFFFE : 0x0FFF));
    info.nRoiHeight = bWide ? High(nSizes) : Low(nSizes >> 12);
}

uint32_t DecodeChunk(uint32_t nId, uint32_t nFirst, uint32_t nSecond, GVSP_FRAME_INFO& info)
{
    switch (nId)
    {
    case kChunkTimeStamp:
        // Five bits of seconds, thirteen of cycle and fourteen of offset share the word:
        // 0x08004001 gives 1, 1 and 1.
        info.nTimeStampSec = nFirst >> 27;
        info.nTimeStampCycle = (nFirst >> 14) & 0x1FFF;
        info.nTimeStampCycleOffset = nFirst & 0x3FFF;
        break;
    case kChunkValue02:
        // The value has a float's precision. Rounding can take it to 2^32, hence the step through 64 bits.
        info.nChunkValue02 = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<float>(nFirst)));
        break;
    case kChunkValue03:
        info.nChunkValue03 = nFirst;
        break;
    case kChunkValue04:
        info.nChunkValue04 = nFirst;
        break;
    case kChunkValue05:
        info.nChunkValue05 = nFirst;
        break;
    case kChunkValue06:
        info.nChunkValue06 = nFirst;
        break;
    case kChunkValue07:
        info.nChunkValue07A = nFirst & 0xFF;
        info.nChunkValue07B = (nFirst >> 8) & 0xFF;
        break;
    case kChunkValue08:
    case kChunkValue08Short:
        info.nChunkValue08A = Low(nFirst);
        info.nChunkValue08B = High(nFirst);
        info.nChunkValue08C = nId == kChunkValue08 ? nSecond : Low(nSecond);
        break;
    case kChunkRegion:
        DecodeRegion(nFirst, nSecond, info);
        break;
    case kChunkRoiWidth:
        info.nRoiWidth = Low(nFirst);
        break;
    case kChunkRoiHeight:
        info.nRoiHeight = Low(nFirst);
        break;
    case kChunkRoiOffsetX:
        info.nRoiOffsetX = Low(nFirst);
        break;
    case kChunkRoiOffsetY:
        info.nRoiOffsetY = Low(nFirst);
        break;
    case kChunkPixelFormat:
        info.nPixelFormat = nFirst;
        break;
    case kChunkWidth:
        info.nWidth = nFirst;
        break;
    case kChunkHeight:
        info.nHeight = nFirst;
        break;
    default:
        return ZQ_LYNSOR_E_SUPPORT;
    }
    return 0;
}

}  // namespace

uint32_t ParseChunk(uint32_t nChunkId, GVSP_FRAME_INFO& info, std::span<const uint8_t> data)
{
    // 0xA5A50003 becomes 0xA5A50103 and is read big-endian. An id that already has the bit stays
    // as it is and is read little-endian. 0xA5A5000A would land beyond kChunkRegion, so it keeps
    // its own id and DecodeChunk refuses it.
    const uint32_t nTwinId = nChunkId | kLittleEndianBit;
    const bool bBigEndian = nTwinId != nChunkId && nTwinId >= kChunkTimeStamp && nTwinId <= kChunkRegion;
    const uint32_t nId = bBigEndian ? nTwinId : nChunkId;

    ByteReader in(data);
    const auto word = [&] { return bBigEndian ? in.U32Be() : in.U32Le(); };
    const uint32_t nFirst = word();
    uint32_t nSecond = 0;
    if (nId == kChunkValue08 || nId == kChunkRegion)
        nSecond = word();
    else if (nId == kChunkValue08Short)
        nSecond = in.U16Le();

    // A short body is still decoded, but into a throwaway, so the result tells whether the id is
    // known while `info` keeps its old values.
    GVSP_FRAME_INFO discarded;
    return DecodeChunk(nId, nFirst, nSecond, in.Overrun() ? discarded : info);
}

uint32_t ParseChunkData(std::span<uint8_t> frame, GVSP_FRAME_INFO& info, std::span<ZQ_GIGE_CHUNK_ENTRY> chunkList,
                        uint32_t& nChunkCount)
{
    uint32_t nRet = 0;
    nChunkCount = 0;
    // Take 100 image bytes, their tag, a 4-byte chunk and its tag, 120 bytes in all. The first
    // round reads the tag at 112 and the data at 108; the second finds the image tag at 100 and
    // stops.
    while (frame.size() > kChunkTagSize)
    {
        ByteReader tag(frame.last(kChunkTagSize));
        const uint32_t nId = tag.U32Be();
        const uint32_t nLength = tag.U32Be();
        frame = frame.first(frame.size() - kChunkTagSize);
        if (nLength > frame.size())
            break;
        if (nId == kImageChunkId)
        {
            info.nDataLen = nLength;
            break;
        }

        const auto data = frame.last(nLength);
        frame = frame.first(frame.size() - nLength);
        // An unknown id does not stop the walk, and the next chunk decoded overwrites its error.
        nRet = ParseChunk(nId, info, data);
        // Chunks beyond the list's capacity are still decoded. Entries point into the frame
        // itself, so they are valid only as long as its memory is.
        if (nChunkCount < chunkList.size())
        {
            ZQ_GIGE_CHUNK_ENTRY& entry = chunkList[nChunkCount++];
            entry.pChunkData = data.data();
            entry.nChunkID = nId;
            entry.nChunkLen = nLength;
        }
    }
    return nRet;
}
