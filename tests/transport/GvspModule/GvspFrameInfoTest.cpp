/*
 * Feeds hand-made chunk bytes to the chunk parser and compares the frame info it fills in. The
 * first test decodes one chunk at a time, while the other two walk a whole frame from its last
 * chunk back to the image. The walk tests share one layout: the image and its eight-byte tag come
 * first, and every chunk has its value in front of its own id and length.
 */
#include "GvspModule/GvspFrameInfo.h"

#include "simulator/StreamBlock.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(GvspChunks, ValuesAreDecodedInTheByteOrderOfTheirId)
{
    const sim::Bytes region = {0x11, 0x02, 0x33, 0x04, 0x55, 0x06, 0x77, 0x08};
    // Ids with bit 0x100 set are read little-endian, the others big-endian: both time stamp cases
    // give 0x10014009, which is 2 << 27 | 5 << 14 | 9. Chunk 0xA5A50009 packs 12-bit fields, so
    // its first word 0x44332210 yields x 0x210 and y 0x332. Chunk 0xA5A50109 uses 16-bit fields
    // instead and clears the lowest bit of x and width, turning 0x211 into 0x210.
    const struct
    {
        sim::Chunk chunk;
        GVSP_FRAME_INFO expected;
    } cases[] = {
        {{0xA5A50001, {0x10, 0x01, 0x40, 0x09}},
         {.nTimeStampSec = 2, .nTimeStampCycle = 5, .nTimeStampCycleOffset = 9}},
        {{0xA5A50101, {0x09, 0x40, 0x01, 0x10}},
         {.nTimeStampSec = 2, .nTimeStampCycle = 5, .nTimeStampCycleOffset = 9}},
        {{0xA5A50002, {0x01, 0, 0, 0x01}}, {.nChunkValue02 = 0x01000000}},
        {{0xA5A50103, {1, 2, 0, 0}}, {.nChunkValue03 = 0x201}},
        {{0xA5A50004, {0, 0, 1, 2}}, {.nChunkValue04 = 0x102}},
        {{0xA5A50105, {5, 0, 0, 0}}, {.nChunkValue05 = 5}},
        {{0xA5A50006, {0, 0, 0, 6}}, {.nChunkValue06 = 6}},
        {{0xA5A50007, {1, 2, 3, 4}}, {.nChunkValue07A = 4, .nChunkValue07B = 3}},
        {{0xA5A50108, region}, {.nChunkValue08A = 0x211, .nChunkValue08B = 0x433, .nChunkValue08C = 0x08770655}},
        {{0xA5A5010F, region}, {.nChunkValue08A = 0x211, .nChunkValue08B = 0x433, .nChunkValue08C = 0x655}},
        {{0xA5A50109, region}, {.nRoiOffsetX = 0x210, .nRoiOffsetY = 0x433, .nRoiWidth = 0x654, .nRoiHeight = 0x877}},
        {{0xA5A50009, {0x44, 0x33, 0x22, 0x10, 0x00, 0x77, 0x66, 0x55}},
         {.nRoiOffsetX = 0x210, .nRoiOffsetY = 0x332, .nRoiWidth = 0x655, .nRoiHeight = 0x776}},
        {{0xA5A5010A, region}, {.nRoiWidth = 0x211}},
        {{0xA5A5010B, region}, {.nRoiHeight = 0x211}},
        {{0xA5A5010C, region}, {.nRoiOffsetX = 0x211}},
        {{0xA5A5010D, region}, {.nRoiOffsetY = 0x211}},
        {{0xA5A5010E, region}, {.nPixelFormat = 0x04330211}},
        {{0xA5A53D01, region}, {.nWidth = 0x04330211}},
        {{0xA5A53D02, region}, {.nHeight = 0x04330211}},
        // Too short for their value.
        {{0xA5A50103, {1, 2}}, {}},
        {{0xA5A50109, {1, 2, 3, 4}}, {}},
    };
    for (const auto& [chunk, expected] : cases)
    {
        GVSP_FRAME_INFO info{};
        EXPECT_EQ(ParseChunk(chunk.nId, info, chunk.data), 0u);
        // Comparing the whole struct also catches a chunk that writes to a field other than its
        // own.
        EXPECT_EQ(std::memcmp(&info, &expected, sizeof info), 0) << std::hex << chunk.nId;
    }

    GVSP_FRAME_INFO info{};
    // This id is known only in its little-endian form 0xA5A5010A. An unsupported id is an error,
    // whereas a value that is too short returns 0 and leaves the info untouched.
    EXPECT_EQ(ParseChunk(0xA5A5000A, info, region), ZQ_LYNSOR_E_SUPPORT);
}

TEST(GvspChunks, WalkEndsAtTheImageAndListsWhatFits)
{
    // The image takes bytes 0 to 99 and its tag 100 to 107. Chunk 0xA5A50103 follows up to 119, so
    // the value of 0x1111 starts at 120, and the empty 0x2222 consists of a tag only.
    sim::Bytes frame =
        sim::ChunkBlock(1, sim::Pattern(100), {{0xA5A50103, {7, 0, 0, 0}}, {0x1111, {1, 2, 3, 4}}, {0x2222, {}}}).data;
    GVSP_FRAME_INFO info{};
    ZQ_GIGE_CHUNK_ENTRY list[2] = {};
    uint32_t nCount = 0;

    EXPECT_EQ(ParseChunkData(frame, info, list, nCount), 0u);
    // Two list entries do not stop the walk: it still decodes nChunkValue03 and reaches the image
    // length.
    EXPECT_EQ(uint64_t{info.nDataLen}, 100u);
    EXPECT_EQ(info.nChunkValue03, 7u);
    ASSERT_EQ(nCount, 2u);
    EXPECT_EQ(list[0].nChunkID, 0x2222u);
    EXPECT_EQ(list[1].nChunkID, 0x1111u);
    EXPECT_EQ(list[1].nChunkLen, 4u);
    EXPECT_EQ(list[1].pChunkData, &frame[120]);
}

TEST(GvspChunks, LyingLengthEndsTheWalk)
{
    sim::Bytes frame = sim::ChunkBlock(1, sim::Pattern(100), {{0x1111, {1, 2, 3, 4}}, {0x2222, {}}}).data;
    // Offset 116 holds the length of chunk 0x1111, whose tag starts at 112. A length of 113
    // therefore claims one byte more than lies in front of the tag.
    frame = sim::CPacket(frame).Be32(116, 113).Take();
    GVSP_FRAME_INFO info{.nDataLen = frame.size()};
    ZQ_GIGE_CHUNK_ENTRY list[4] = {};
    uint32_t nCount = 0;

    EXPECT_EQ(ParseChunkData(frame, info, list, nCount), ZQ_LYNSOR_E_SUPPORT);
    // Chunk 0x2222 was listed before the bad length was met, and the data length stays that of the
    // whole frame.
    EXPECT_EQ(nCount, 1u);
    EXPECT_EQ(uint64_t{info.nDataLen}, frame.size());
}

}  // namespace
