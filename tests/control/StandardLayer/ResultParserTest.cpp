// Damaged messages, and the two forms of the raw stream. Whole messages are tested through the public interface.
#include "Modules/StandardLayer/IDCamera/ResultParser.h"
#include "Modules/StandardLayer/IDCamera/ResultAreas.h"
#include "simulator/Messages.h"

#include <gmock/gmock.h>

namespace {

using namespace sim::message;
using sim::Bytes;
using sim::CPacket;
using sim::EncodeBody;
using testing::ElementsAre;

// Id under which the tests below hand over the output of EncodeRawHeaderChunk.
constexpr uint32_t kHeaderChunk = 0x2C2C0101;
constexpr uint32_t kCodeChunk = 0x2C2C0102;

// Runs each parse with a new parser on emptied areas and leaves the outcome in m_frame, where the
// tests inspect it until the next parse.
class ResultParser : public testing::Test
{
protected:
    using Chunks = std::vector<std::pair<uint32_t, Bytes>>;

    // The event number goes in as the id of a single chunk. The image size is given separately
    // from the body, so that the two can contradict each other.
    uint32_t ParseMessage(uint32_t nEvent, Bytes body, uint32_t nImageSize = 0)
    {
        // Holds the bytes until the parser returns, since the description merely points to them.
        Chunks chunks{{nEvent, std::move(body)}};
        return FreshParser().ParseGvmpData(Describe(nImageSize, chunks));
    }

    // Without chunks the parser has to look for the result at the start of the image.
    uint32_t ParseRaw(const Bytes& image, Chunks chunks = {})
    {
        return FreshParser().ParseGvspData(image.data(), Describe(image.size(), chunks));
    }

    // Needs a parse beforehand, because that is what sets pstCodeList. The texts are taken by
    // their length, not up to a terminator, so a code that fills its field is read correctly.
    std::vector<std::string> Codes() const
    {
        std::vector<std::string> texts;
        for (const auto& code : std::span(m_frame.pstCodeList->stCode, m_frame.pstCodeList->nCodeNum))
            texts.emplace_back(code.chCode, code.nLen);
        return texts;
    }

    /// Codes, boxes, OCR rows, AGV points, AGV boxes and bytes of the AGV string.
    std::vector<uint32_t> Counts() const
    {
        const auto& agv = *m_frame.pstAgvInfo;
        return {m_frame.pstCodeList->nCodeNum,
                m_frame.pstWaybillList->nWaybillNum,
                m_frame.pstOcrList->nOcrNum,
                agv.nPointNum,
                agv.nBoxNum,
                agv.nStringLen};
    }

    // Its list pointers lead into m_areas and are set anew by every parse.
    ZQ_LYNSOR_CODEREADER_FRAME_INFO m_frame{};

private:
    CResultParser FreshParser()
    {
        EXPECT_TRUE(m_areas.Allocate());
        // Wipes the entries of the previous parse; the check for an untouched entry behind the
        // last code depends on it.
        m_areas.Clear();
        // The assignment is evaluated first and yields m_frame itself, so the frame is zeroed
        // before the areas are attached. The other way round, the new pointers would be lost.
        m_areas.AttachTo(m_frame = {});
        return {"", "", m_frame};
    }

    // Stores pointers into the given chunks, not copies, so the caller must keep them alive and
    // unchanged during the parse.
    static ZQ_LYNSOR_FRAME_OUT_INFO Describe(uint32_t nImageSize, Chunks& chunks)
    {
        ZQ_LYNSOR_FRAME_OUT_INFO info{.nFrameLen = nImageSize};
        for (auto& [nID, bytes] : chunks)
            info.stChunks[info.nChunkNum++] = {bytes.data(), nID, static_cast<uint32_t>(bytes.size())};
        return info;
    }

    CResultBuffer m_areas;
};

// Cuts each kind of message at every length from 0 to one byte short of the whole.
TEST_F(ResultParser, AMessageCutAnywhereFailsAndKeepsItsWholeEntries)
{
    const std::vector<sim::Code> codes{{"first"}, {.text = "second!!", .quality = sim::Quality::Linear}};
    const struct
    {
        sim::Result result;
        // The counts expected after the longest cut, in the order of Counts(). The missing byte
        // costs exactly the last entry: of two codes one remains, and the text "text" counts as 0
        // bytes, not 3.
        std::vector<uint32_t> countsWithoutLastByte;
    } cases[] = {
        {{.nEventId = kCodes, .codes = codes}, {1, 0, 0, 0, 0, 0}},
        {{.nEventId = kCodesWithWaybills, .codes = codes, .waybills = {{}, {}}}, {2, 1, 0, 0, 0, 0}},
        {{.nEventId = kCodesWithQuality, .codes = codes}, {1, 0, 0, 0, 0, 0}},
        {{.nEventId = kLongCodes, .codes = codes}, {1, 0, 0, 0, 0, 0}},
        {{.nEventId = kLongCodesWithOcr, .codes = codes, .waybills = {{}}, .ocrRows = {{"a"}, {"four"}}},
         {2, 1, 1, 0, 0, 0}},
        {{.nEventId = kAgv, .agvPoints = {{}, {}}, .agvBoxes = {{}, {}}}, {0, 0, 0, 2, 1, 0}},
        {{.nEventId = kAgv, .agvPoints = {{}}, .agvText = "text"}, {0, 0, 0, 1, 0, 0}},
    };
    for (const auto& [result, counts] : cases)
    {
        const Bytes body = EncodeBody(result);
        // Size of the fixed head. A message of 35 bytes with codes is refused as a parameter, one
        // of 36 as a bad packet.
        const size_t nHeadSize = result.nEventId == kAgv ? 24 : 36;
        for (size_t nSize = 0; nSize < body.size(); ++nSize)
        {
            SCOPED_TRACE(testing::Message() << result.nEventId << " cut to " << nSize);
            ASSERT_EQ(ParseMessage(result.nEventId, {body.begin(), body.begin() + nSize}),
                      nSize < nHeadSize ? ZQ_LYNSOR_E_PARAMETER : ZQ_LYNSOR_E_BAD_PACKET);
            ASSERT_EQ(m_frame.bHasCode, !Codes().empty());
            // The entry behind the last counted one must still be empty, so a code cut in half
            // leaves no length behind.
            ASSERT_EQ(m_frame.pstCodeList->stCode[Codes().size()].nLen, 0u);
        }
        // Judges the last round of the loop, the body without its final byte.
        EXPECT_EQ(Counts(), counts) << result.nEventId;
        // The whole body must pass, which shows that the cut alone caused the failures.
        EXPECT_EQ(ParseMessage(result.nEventId, body), ZQ_LYNSOR_OK);
    }
}

TEST_F(ResultParser, HugeNumbersReachNothingOutsideTheMessage)
{
    // Each body holds at most one entry of a kind, so a count of 1 below means that the real entry
    // was kept in spite of the forged number.
    const Bytes withBoxes = EncodeBody({.nEventId = kCodesWithWaybills, .codes = {{"a"}}, .waybills = {{}}});
    const Bytes withOcr = EncodeBody({.nEventId = kLongCodesWithOcr, .waybills = {{}}, .ocrRows = {{"a"}}});
    const Bytes agv = EncodeBody({.nEventId = kAgv, .agvPoints = {{}}});
    // Each case overwrites one field. A code takes 356 - 36 = 320 bytes, and 0x04000001 * 320
    // wraps in 32 bits to 320, the size of a single code. The boxes' offset ~0u - 35 becomes 0
    // when the head of 36 is added. Sums and products must therefore not be trusted in 32 bits.
    const struct
    {
        const char* pLie;
        uint32_t nEvent;
        Bytes body;
        std::vector<uint32_t> counts;
    } cases[] = {
        {"a code count whose size wraps",
         kCodesWithWaybills,
         CPacket(withBoxes).Be32(8, 0x04000001).Take(),
         {1, 0, 0, 0, 0, 0}},
        {"the box count", kCodesWithWaybills, CPacket(withBoxes).Be32(356 + 8, ~0u).Take(), {1, 1, 0, 0, 0, 0}},
        {"the boxes' offset", kLongCodesWithOcr, CPacket(withOcr).Be32(24, ~0u - 35).Take(), {0, 0, 0, 0, 0, 0}},
        {"the row count", kLongCodesWithOcr, CPacket(withOcr).Be32(36 + 12, ~0u).Take(), {0, 1, 1, 0, 0, 0}},
        {"a row's length", kLongCodesWithOcr, CPacket(withOcr).Le32(36 + 108 + 4, ~0u).Take(), {0, 1, 0, 0, 0, 0}},
        {"the point count", kAgv, CPacket(agv).Be32(24, ~0u).Take(), {0, 0, 0, 1, 0, 0}},
        {"an unknown event", 50003, withBoxes, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& [pLie, nEvent, body, counts] : cases)
    {
        // Entries read before the forged field stay in the frame although the parse fails, so
        // callers have to look at the status as well.
        EXPECT_EQ(ParseMessage(nEvent, body), ZQ_LYNSOR_E_BAD_PACKET) << pLie;
        EXPECT_EQ(Counts(), counts) << pLie;
    }
}

TEST_F(ResultParser, LengthsAreCutToWhatIsThere)
{
    // The text of 300 characters is cut to 256. The body was encoded for 900 image bytes, but 500
    // are described as present, and the frame length follows those.
    ASSERT_EQ(ParseMessage(kCodes, EncodeBody({.codes = {{std::string(300, 'x')}}, .image = Bytes(900)}), 500), 0u);
    EXPECT_THAT(Codes(), ElementsAre(std::string(256, 'x')));
    EXPECT_EQ(m_frame.nFrameLen, 500u);

    // Long codes have a limit of their own: 5000 characters become 4096.
    ASSERT_EQ(ParseMessage(kLongCodes, EncodeBody({.nEventId = kLongCodes, .codes = {{std::string(5000, 'y')}}})), 0u);
    EXPECT_THAT(Codes(), ElementsAre(std::string(4096, 'y')));

    ASSERT_EQ(ParseMessage(kAgv, EncodeBody({.nEventId = kAgv, .image = Bytes(900)}), 500), 0u);
    EXPECT_EQ(m_frame.nFrameLen, 500u);
}

TEST_F(ResultParser, ScoresAloneGradeOnlyTheFirstKindOfTwoDimensionalCode)
{
    sim::Result result{.nEventId = kCodesWithQuality, .codes = {{.nType = 129}, {.nType = 129}, {.nType = 130}}};
    // The first and third codes get a score; the second has the same type as the first but no
    // score. So neither the type nor the score is enough by itself.
    result.codes[0].qualityWords[17] = result.codes[2].qualityWords[17] = static_cast<uint32_t>(-250);
    ASSERT_EQ(ParseMessage(kCodesWithQuality, EncodeBody(result)), ZQ_LYNSOR_OK);

    const auto& codes = m_frame.pstCodeList->stCode;
    // The extra parentheses keep the macro from splitting its argument at the commas in the
    // braces.
    EXPECT_THAT((std::array{codes[0].bHas2DQuality, codes[1].bHas2DQuality, codes[2].bHas2DQuality}),
                ElementsAre(true, false, false));
    // The word holds hundredths and is signed despite its unsigned type: -250 becomes -2.5.
    EXPECT_EQ(codes[0].stQuality.fPGVScore, -2.5f);
}

// The numbers all differ, so two swapped fields would show. The timestamp splits into 4 for the
// high word and 5 for the low one.
const sim::Result kRawResult{
    .nChannel = 2,
    .nFrame = 3,
    .nTimestamp = 0x400000005,
    .nImageCost = 6,
    .nWholeFlag = 7,
    .nNoReads = 8,
    .nTriggerIndex = 9,
    .nFalseTrigger = 10,
    .nFocusScore = 11,
    .codes = {{.text = "first", .nTriggerTimeTv = 1, .quality = sim::Quality::Matrix}, {"2nd"}}};

TEST_F(ResultParser, ARawFrameCarriesItsResultInChunksOrInItsImage)
{
    // The chunk with an unknown id comes first and has to be skipped.
    const Chunks chunks{{0x1234, Bytes(8)},
                        {kHeaderChunk, EncodeRawHeaderChunk(kRawResult)},
                        {kCodeChunk, EncodeRawCodeChunk(kRawResult)}};
    for (const bool bChunks : {true, false})
    {
        Bytes image = bChunks ? Bytes() : EncodeRawMessage(kRawResult);
        // Pads both images with zeros to 1000 bytes, so that the same frame length is expected of
        // either form.
        image.resize(1000);
        ASSERT_EQ(ParseRaw(image, bChunks ? chunks : Chunks()), ZQ_LYNSOR_OK);

        const auto& f = m_frame;
        EXPECT_THAT((std::vector<uint32_t>{f.nEventID, f.nFrameLen, f.nChannelID, f.nFrameNum, f.nTimeStampHigh,
                                           f.nTimeStampLow, f.nImageCost, f.nWholeFlag, f.pstCodeList->nNoReadNum,
                                           f.nTriggerIndex, f.nFalseTrigger, f.nFocusScore}),
                    ElementsAre(50000, 1000, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11));
        EXPECT_THAT(Codes(), ElementsAre("first", "2nd"));
        // The first code was given a quality and a trigger time, but the raw form delivers
        // neither.
        EXPECT_FALSE(f.pstCodeList->stCode[0].bHas2DQuality);
        EXPECT_EQ(f.pstCodeList->stCode[0].nTriggerTimeTvLow, 0u);
    }
}

TEST_F(ResultParser, ARawFrameWithoutAUsableResultHasNoCodes)
{
    // An intact message. Where a case puts a damaged chunk beside it, the parse must fail on the
    // chunk and not fall back to the image.
    const Bytes message = EncodeRawMessage(kRawResult);
    // 44 bytes is the least a raw header needs: an image of 43 is refused as a parameter, while 44
    // zeros are read and then rejected for their content. The value ~0u - 10 lies so close to the
    // limit that adding 11 wraps it to 0.
    const struct
    {
        Bytes image;
        Chunks chunks;
        uint32_t nStatus;
    } cases[] = {
        {Bytes(43), {}, ZQ_LYNSOR_E_PARAMETER},
        {Bytes(44), {}, ZQ_LYNSOR_E_GC_GENERIC},
        {CPacket(message).Le32(4, ~0u - 10).Take(), {}, ZQ_LYNSOR_E_GC_GENERIC},
        {CPacket(message).Le16(8, kCodesWithWaybills).Take(), {}, ZQ_LYNSOR_E_SUPPORT},
        {CPacket(message).Le32(4, 100).Take(), {}, ZQ_LYNSOR_E_BAD_PACKET},
        {message, {{kHeaderChunk, Bytes(44)}}, ZQ_LYNSOR_E_GC_GENERIC},
        {message, {{kHeaderChunk, Bytes(43)}}, ZQ_LYNSOR_E_BAD_PACKET},
        {message, {{kCodeChunk, Bytes(35)}}, ZQ_LYNSOR_E_BAD_PACKET},
        {message, {{kCodeChunk, Bytes()}}, ZQ_LYNSOR_E_RESOURCE},
    };
    for (const auto& [image, chunks, nStatus] : cases)
    {
        EXPECT_EQ(ParseRaw(image, chunks), nStatus);
        // An empty ElementsAre matches only an empty list.
        EXPECT_THAT(Codes(), ElementsAre());
    }
}

}  // namespace
