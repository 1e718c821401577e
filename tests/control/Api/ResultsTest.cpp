// Every kind of result message, from the wire to the public records.
#include "control/Api/Belt.h"

#include <cstring>
#include <numeric>

namespace {

using namespace sim::message;

/// The four lists of a frame, to be compared byte by byte: what a message does not carry must be zero.
struct Lists
{
    ZQ_LYNSOR_CODEREADER_RESULT_BCR codes;
    ZQ_LYNSOR_CODEREADER_WAYBILL_LIST waybills;
    ZQ_LYNSOR_CODEREADER_OCR_INFO_LIST ocr;
    ZQ_LYNSOR_AGV_INFO agv;
};

// The comparison covers padding as well as fields, so both records must have been zeroed as a
// whole before they were filled. A failure reports the offset of the first differing byte, which
// can be looked up in the record's layout.
template <typename Record>
testing::AssertionResult SameBytes(const Record& got, const Record& wanted)
{
    if (std::memcmp(&got, &wanted, sizeof got) == 0)
        return testing::AssertionSuccess();
    const auto* pGot = reinterpret_cast<const uint8_t*>(&got);
    const auto* pWanted = reinterpret_cast<const uint8_t*>(&wanted);
    return testing::AssertionFailure() << "differs at byte "
                                       << std::mismatch(pGot, pGot + sizeof got, pWanted).first - pGot;
}

/// Numbers that differ from each other, so that a field read from the wrong place shows.
sim::Code FullCode(std::string text, uint32_t nType, sim::Quality quality, int nSeed)
{
    // The counter starts at a thousand per seed: seed 2 gives the number 2001, the corners 2002,
    // -2003, 2004 and so on, and the angle -2010. Braces evaluate their elements from left to
    // right, which keeps these values the same on each run. The negative ones show whether a sign
    // survives the trip.
    int n = 1000 * nSeed;
    const auto next = [&] { return static_cast<uint16_t>(++n); };
    sim::Code code{std::move(text),
                   next(),
                   nType,
                   {{{next(), -next()}, {next(), next()}, {next(), next()}, {next(), next()}}},
                   -next(),
                   next(),
                   next(),
                   next(),
                   next(),
                   next(),
                   next(),
                   next(),
                   uint64_t{next()} << 32 | 5,
                   uint64_t{next()} << 32 | 6,
                   next(),
                   next(),
                   quality};
    // Seed 3 gives the words 301, 302, 303 and onwards, so a quality word taken from the
    // neighbouring place, or from another code, does not match.
    std::iota(code.qualityWords.begin(), code.qualityWords.end(), 100 * nSeed + 1);
    return code;
}

// Builds the expected quality block from the sent words. With Quality::None both flags are false
// and the block stays zero, although the code that was sent does carry words.
void WantQuality(const sim::Code& sent, ZQ_LYNSOR_CODE_INFO& code)
{
    code.bHas2DQuality = sent.quality == sim::Quality::Matrix;
    code.nHas1DQuality = sent.quality == sim::Quality::Linear;
    for (size_t k = 0; k < 32; ++k)
    {
        // These words travel as hundredths and are expected as floats; the others stay integers.
        // Word 10 of seed 3 is 311 and is wanted as 3.11.
        const bool bScore = (k >= 10 && k <= 17) || k == 19 || k >= 26;
        // A linear code fills words 0 to 3, 10, 11 and 20 to 31, while a matrix code fills 0 to
        // 19. Whatever lies outside the set of its kind must stay zero.
        const bool b1D = k <= 3 || k == 10 || k == 11 || k >= 20;
        const float fScore = static_cast<float>(sent.qualityWords[k]) / 100;
        // The block mixes integers and floats of four bytes, so it is filled by word position, and
        // the bits of the chosen form are copied unchanged.
        if ((code.bHas2DQuality && k < 20) || (code.nHas1DQuality && b1D))
            std::memcpy(reinterpret_cast<char*>(&code.stQuality) + 4 * k,
                        bScore ? static_cast<const void*>(&fScore) : &sent.qualityWords[k], 4);
    }
}

// Fills one expected code in steps that follow the event number: the early returns leave zero what
// the smaller events do not deliver. This relies on the numeric order of the event constants, so a
// new event must be placed with these comparisons in mind. The record passed in must already be
// zeroed.
void WantCode(uint16_t nEvent, const sim::Code& sent, ZQ_LYNSOR_CODE_INFO& code)
{
    // Type codes that the public record shows under another number. A type that is not listed,
    // such as 128, passes through unchanged, while 10001 becomes 1 and 130 becomes 2.
    const std::map<uint32_t, uint32_t> converted{{0, 1000}, {2, 1002}, {129, 1}, {130, 2}, {10001, 1}, {10002, 2}};
    code.nID = sent.nNumber;
    // copy returns the number of bytes it took, so a text longer than chCode is wanted cut, with
    // nLen giving the cut length. No terminator is added, and a zero byte inside the text counts
    // like any other.
    code.nLen = sent.text.copy(code.chCode, sizeof code.chCode);
    code.nCodeType = converted.contains(sent.nType) ? converted.at(sent.nType) : sent.nType;
    std::memcpy(code.stCorner, sent.corners.data(), sizeof code.stCorner);
    code.nAngle = sent.nAngle;
    code.nTriggerIndex = sent.nTriggerIndex;
    code.nDeviceValue = sent.nDeviceValue;
    code.nPPM = sent.nPpm;
    code.nAlgoCost = sent.nAlgorithmCost;
    code.nSharpness = sent.nSharpness;
    if (nEvent < kCodesWithQuality)
        return;

    WantQuality(sent, code);
    code.nScore = sent.nScore;
    code.nTotalCost = sent.nTotalCost;
    // The public record holds the 64-bit time as two halves. FullCode puts a counter value in the
    // upper half and 5 or 6 in the lower, so swapped halves or swapped times show up.
    code.nTriggerTimeTvHigh = sent.nTriggerTimeTv >> 32;
    code.nTriggerTimeTvLow = sent.nTriggerTimeTv;
    code.nTriggerTimeUtvHigh = sent.nTriggerTimeUtv >> 32;
    code.nTriggerTimeUtvLow = sent.nTriggerTimeUtv;
    if (nEvent == kCodesWithQuality)
        return;

    code.nPollingIndex = sent.nPollingIndex;
    code.nRoiIndex = sent.nRoiIndex;
}

// Adds the expected boxes and rows to lists that start at zero. The counts grow with the entries
// stored, so they state what fits and not what was sent: 51 boxes give 50, and 101 rows give 100.
void WantBoxesAndRows(const sim::Result& sent, Lists& lists)
{
    for (const sim::Waybill& box : std::span(sent.waybills).first(std::min<size_t>(sent.waybills.size(), 50)))
        lists.waybills.stWaybill[lists.waybills.nWaybillNum++] = {float(box.fCenterX),
                                                                  float(box.fCenterY),
                                                                  float(box.fWidth),
                                                                  float(box.fHeight),
                                                                  float(box.fAngle),
                                                                  float(box.fConfidence),
                                                                  nullptr,
                                                                  0,
                                                                  sent.nEventId == kLongCodesWithOcr ? box.nOcrRows
                                                                                                     : 0};

    for (const sim::OcrRow& row : std::span(sent.ocrRows).first(std::min<size_t>(sent.ocrRows.size(), 100)))
    {
        // nOcrNum is both the count and the next free place, so it moves on before the row is
        // filled in.
        ZQ_LYNSOR_OCR_INFO& wanted = lists.ocr.stOcr[lists.ocr.nOcrNum++];
        wanted = {row.nDeviceValue,
                  uint32_t(row.text.size()),
                  {},
                  float(row.fCharConfidence),
                  row.center.x,
                  row.center.y,
                  row.nWidth,
                  row.nHeight,
                  float(row.fAngle),
                  float(row.fDetectionConfidence),
                  row.nAlgorithmCost};
        // A text that does not fit is dropped whole instead of being cut, while its length is
        // still reported: 129 characters give a length of 129 and an empty chText. Exactly 128
        // fill the array and leave no room for a terminator.
        if (row.text.size() <= 128)
            row.text.copy(wanted.chText, 128);
    }
    // The waybill list repeats the number of rows stored, after the cut to 100, whatever the boxes
    // themselves say about their rows.
    lists.waybills.nOcrRowNum = lists.ocr.nOcrNum;
}

// Unlike the boxes and rows of a waybill, these counts are wanted as sent, even beyond the arrays:
// 40 points are reported as 40 with 32 stored, and 21 boxes as 21 with 20 stored. Code that walks
// the arrays must therefore apply the array limit itself.
void WantAgv(const sim::Result& sent, ZQ_LYNSOR_AGV_INFO& agv)
{
    agv.nPointNum = sent.agvPoints.size();
    agv.nBoxNum = sent.agvBoxes.size();
    agv.nStringLen = sent.agvText.size();
    for (size_t i = 0; i < std::min<size_t>(agv.nPointNum, 32); ++i)
        std::memcpy(&agv.stPoint[i], &sent.agvPoints[i], sizeof agv.stPoint[i]);
    for (size_t i = 0; i < std::min<size_t>(agv.nBoxNum, 20); ++i)
        std::memcpy(&agv.stBox[i], &sent.agvBoxes[i], sizeof agv.stBox[i]);
    // The string is delivered whole or not at all. With 255 characters it is copied; with 256 the
    // length says 256 and the characters stay zero.
    if (agv.nStringLen <= 255)
        sent.agvText.copy(agv.chString, 255);
}

// Rebuilds the public records from what was sent and compares head, image and the four lists. The
// lists are read through the pointers in the frame, so the call must come while those are still
// valid.
void ExpectFrame(const PolledFrame& got, const sim::Result& sent)
{
    // An AGV message is expected to deliver zero for trigger index, false trigger and focus score,
    // although the sent record has values for them.
    const bool bAgv = sent.nEventId == kAgv;
    const FrameInfo& info = got.info;
    FrameInfo wanted;
    // SameBytes also looks at the padding, which assigning the fields one by one would leave
    // undefined.
    std::memset(&wanted, 0, sizeof wanted);
    wanted.nWidth = sent.nWidth;
    wanted.nHeight = sent.nHeight;
    wanted.enPixelType = ZQ_LYNSOR_PIXEL_JPEG;
    wanted.nTriggerIndex = bAgv ? 0 : sent.nTriggerIndex;
    wanted.nFrameNum = sent.nFrame;
    wanted.nFrameLen = sent.image.size();
    wanted.nTimeStampHigh = sent.nTimestamp >> 32;
    wanted.nTimeStampLow = sent.nTimestamp;
    wanted.nFalseTrigger = bAgv ? 0 : sent.nFalseTrigger;
    wanted.nFocusScore = bAgv ? 0 : sent.nFocusScore;
    wanted.bHasCode = !sent.codes.empty();
    wanted.nEventID = sent.nEventId;
    wanted.nImageCost = sent.nImageCost;
    wanted.nWholeFlag = sent.nWholeFlag;
    // The addresses cannot be foretold, so they are taken over from the frame itself to keep the
    // comparison going. What they point to is compared further down.
    wanted.pstCodeList = info.pstCodeList;
    wanted.pstWaybillList = info.pstWaybillList;
    wanted.pstOcrList = info.pstOcrList;
    wanted.pstAgvInfo = info.pstAgvInfo;
    EXPECT_TRUE(SameBytes(info, wanted));
    EXPECT_TRUE(got.Image() == sent.image);

    // The lists have room for hundreds of records, so they go on the heap. make_unique with no
    // arguments also zeroes them, which the Want functions rely on.
    const auto pLists = std::make_unique<Lists>();
    pLists->codes.nCodeNum = std::min<size_t>(sent.codes.size(), 300);
    pLists->codes.nNoReadNum = sent.nNoReads;
    // An image-only message still reports how many codes there were, four in the test data, but
    // the records themselves must stay zero.
    for (size_t i = 0; i < pLists->codes.nCodeNum && sent.nEventId != kImageOnly; ++i)
        WantCode(sent.nEventId, sent.codes[i], pLists->codes.stCode[i]);
    WantBoxesAndRows(sent, *pLists);
    WantAgv(sent, pLists->agv);
    EXPECT_TRUE(SameBytes(*info.pstCodeList, pLists->codes));
    EXPECT_TRUE(SameBytes(*info.pstWaybillList, pLists->waybills));
    EXPECT_TRUE(SameBytes(*info.pstOcrList, pLists->ocr));
    EXPECT_TRUE(SameBytes(*info.pstAgvInfo, pLists->agv));
}

/// In this order each frame also shows that nothing of a fuller one before it is left.
std::vector<sim::Result> EveryKindOfResult()
{
    using sim::Quality;
    // The explicit length of 8 keeps the zero byte inside the second text; without it the string
    // would end after the first letter. The others cover a long text and an empty one, and
    // together they use the three kinds of quality.
    const std::vector<sim::Code> codes{
        FullCode("12345", 128, Quality::None, 1), FullCode(std::string("a\0b\xFFxyz!", 8), 0, Quality::Linear, 2),
        FullCode(std::string(256, 'M'), 10001, Quality::Matrix, 3), FullCode("", 130, Quality::Matrix, 4)};
    const std::vector<sim::Waybill> boxes{{123.45, -2.5, 700, 400.25, 17.5, 0.99, 2}, {1, 2, 3, 4, 5, 6, 1}};
    const std::vector<sim::OcrRow> rows{
        {"Hamburg", 7, 0.75, {10, -20}, 30, 40, -12.5, 0.5, 9}, {std::string(128, 'x')}, {std::string(129, 'y'), 8}};
    const sim::AgvPoint point{{1, -2}, {3, 4, 5, 6}, 7};
    const sim::AgvBox box{{{{8, 9}, {10, 11}, {12, 13}, {14, -15}}}, {16, 17, 18, 19}, 20};

    // Several entries go just past a limit: 301 codes for 300 places, 51 boxes for 50, 101 rows
    // for 100, 21 AGV boxes for 20, and a string of 256 for 255. The last result carries no codes,
    // boxes or rows at all.
    std::vector<sim::Result> results{
        {.nEventId = kCodesWithWaybills, .codes = std::vector(301, codes[0]), .waybills = std::vector(51, boxes[0])},
        {.nEventId = kCodes, .codes = codes},
        {.nEventId = kCodesWithWaybills, .codes = codes, .waybills = boxes},
        {.nEventId = kCodesWithQuality, .codes = codes},
        {.nEventId = kCodesWithQuality, .waybills = boxes},
        {.nEventId = kLongCodes, .codes = {FullCode(std::string(4096, 'L'), 2, Quality::Linear, 5), codes[2]}},
        {.nEventId = kLongCodesWithOcr, .waybills = std::vector(51, boxes[1]), .ocrRows = std::vector(101, rows[0])},
        {.nEventId = kLongCodesWithOcr, .codes = codes, .waybills = boxes, .ocrRows = rows},
        {.nEventId = kImageOnly, .codes = codes},
        {.nEventId = kAgv,
         .agvPoints = std::vector(40, point),
         .agvBoxes = std::vector(21, box),
         .agvText = std::string(256, 's')},
        {.nEventId = kAgv, .agvBoxes = {box}, .agvText = std::string(255, 't')},
        {.nEventId = kCodes},
    };
    for (uint16_t i = 0; sim::Result & result : results)
    {
        // Frames count from 1, which the callback test relies on when it compares its count of
        // seen frames with nFrame. The first result thus gets width 641 and height 481.
        result.nFrame = ++i;
        result.nTimestamp = 0x1122334455667700 + i;
        result.nWidth = 640 + i;
        result.nHeight = 480 + i;
        result.nImageCost = 20 + i;
        result.nWholeFlag = 40 + i;
        result.nNoReads = 60 + i;
        result.nTriggerIndex = 80 + i;
        result.nFalseTrigger = 100 + i;
        result.nFocusScore = 120 + i;
        // Length and pattern change with each frame, so an image kept from an earlier one is
        // noticed. The first has 4993 bytes, the second 2621441, one more than 2.5 MiB.
        result.image = sim::Pattern(i == 2 ? 0x280001 : 5000 - 7 * i, i);  // One outgrows a queue's buffer.
    }
    return results;
}

class Results : public testing::Test
{
protected:
    // Declared before the handle, which is built from it, and so destroyed after it.
    sim::CReader m_reader;
    ReaderHandle m_handle{m_reader};
};

TEST_F(Results, EveryKindArrivesWholeByPoll)
{
    ASSERT_OK(m_handle.Grab());
    for (const sim::Result& sent : EveryKindOfResult())
    {
        SCOPED_TRACE(sent.nFrame);
        ASSERT_TRUE(m_reader.Results().Send(sent));
        // One frame is polled for each message sent. The assertions end the test at the first
        // failure, since later frames would be compared with the wrong message.
        const PolledFrame frame = m_handle.Poll();
        ASSERT_OK(frame.nStatus);
        ExpectFrame(frame, sent);
    }
}

TEST_F(Results, EveryKindArrivesWholeByCallback)
{
    const std::vector<sim::Result> results = EveryKindOfResult();
    // Written by the callback and read by the waiting test, hence atomic. It also serves as the
    // index of the result that is due next.
    std::atomic<size_t> nSeen = 0;
    ImageReceiver receiver{[&](unsigned char* pImage, FrameInfo* pInfo) {
        SCOPED_TRACE(pInfo->nFrameNum);
        ExpectFrame({0, pImage, *pInfo}, results.at(nSeen));
        pInfo->pstCodeList->nCodeNum = 0;  // A careless application must not spoil the next frame.
        // Counting comes last, after the comparison, because the new count lets the loop below
        // send the next message. Frame 1 is compared with index 0 and then raises the count to 1.
        ++nSeen;
    }};
    ASSERT_OK(m_handle.Open());
    ASSERT_OK(ZQ_LYNSOR_RegisterImageCallBackForCodeReader(m_handle, receiver.Call, &receiver));
    ASSERT_OK(ZQ_LYNSOR_StartGrabbing(m_handle));

    for (const sim::Result& sent : results)
    {
        EXPECT_TRUE(m_reader.Results().Send(sent));
        EXPECT_TRUE(Eventually([&] { return nSeen == sent.nFrame; }));
    }
    // The handle belongs to the fixture and would outlive the receiver, the results and the
    // counter that the callback uses, so it is destroyed while they still exist.
    m_handle.Destroy();
}

// Fixed bytes check the layout independently of the encoder that the other tests use. The head is
// big-endian and the code record little-endian: 0x01 0x77 is 375, whereas 0x11 0x27 is 10001.
TEST_F(Results, AHandWrittenMessageArrives)
{
    // clang-format off
    sim::Bytes message{
        'G', 'V', 'M', 'P',  0, 0, 0x01, 0x77,  0xC3, 0x56,  0, 0,  0, 0, 0, 42,  0, 0, 0, 0,  // 375 bytes, event 50006
        0, 0, 0, 1,  0, 0, 0, 2,  0x02, 0x80,  0x01, 0xE0,  0, 0, 0, 33,  0, 0,  0, 1,  0, 3,  0, 0,
        0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 1,  0, 0, 0, 3,  0, 0, 0x01, 0x50,  // 1 code; 3 image bytes, 336 further on
        0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 77,
        9, 0, 0, 0,  5, 0, 0, 0,  0x11, 0x27, 0, 0,                            // The code: 5 bytes of type 10001
        10, 0, 0, 0,  20, 0, 0, 0,  0x2C, 0x01, 0, 0,  20, 0, 0, 0,
        0x2C, 0x01, 0, 0,  90, 0, 0, 0,  10, 0, 0, 0,  0xFF, 0xFF, 0xFF, 0xFF,
        0x84, 0x03, 0, 0,  0x39, 0x30, 0, 0};                                  // 90 degrees, trigger 12345
    // clang-format on
    message.resize(44 + 36 + 328);
    // The text is padded to 8 bytes, which puts the image 328 + 8 = 336 bytes behind the two heads
    // of 44 and 36. The whole message has 419 bytes, and the 375 announced are those after the
    // first 44.
    message.insert(message.end(), {'H', 'E', 'L', 'L', 'O', 0, 0, 0, 0xFF, 0xD8, 0xFF});

    ASSERT_OK(m_handle.Grab());
    ASSERT_TRUE(m_reader.Results().Send(message));
    const PolledFrame frame = m_handle.Poll();
    ASSERT_OK(frame.nStatus);
    ExpectFrame(frame, {.nEventId = 50006,
                        .nFrame = 42,
                        .nTimestamp = 0x100000002,
                        .nWidth = 640,
                        .nHeight = 480,
                        .nImageCost = 33,
                        .nWholeFlag = 1,
                        .nNoReads = 3,
                        .nTriggerIndex = 12345,  // The code's, since the head has none.
                        .nFocusScore = 77,
                        .codes = {{"HELLO", 9, 10001, {{{10, 20}, {300, 20}, {300, 90}, {10, -1}}}, 900, 12345}},
                        .image = {0xFF, 0xD8, 0xFF}});
}

TEST_F(Results, AMessageThatAnnouncesTooManyCodesDeliversThoseItHas)
{
    const sim::Result sent{.nTriggerIndex = 1, .codes = {{"one"}, {"two"}}, .image = sim::Pattern(5000)};
    ASSERT_OK(m_handle.Grab());
    // Overwrites the code count with 9 while the body still holds two. The expected frame is that
    // of the unchanged message, so nCodeNum must be 2.
    ASSERT_TRUE(m_reader.Results().Send(sim::CPacket(Encode(sent)).Be32(kHeaderSize + 8, 9).Take()));

    const PolledFrame frame = m_handle.Poll();
    ASSERT_OK(frame.nStatus);
    ExpectFrame(frame, sent);
}

TEST_F(Results, ASmartFrameKeepsItsPixelType)
{
    // One byte for each of the 8 x 4 pixels gives the 32 image bytes. ExpectFrame cannot be used
    // here because it wants JPEG.
    const sim::SmartFrame sent{.nWidth = 8, .nHeight = 4, .image = sim::Pattern(32), .result = sim::Pattern(100)};
    ASSERT_OK(m_handle.Grab());
    ASSERT_TRUE(m_reader.Results().Send(sent));

    const PolledFrame frame = m_handle.Poll();
    ASSERT_OK(frame.nStatus);
    EXPECT_EQ(frame.info.enPixelType, ZQ_LYNSOR_PIXEL_MONO8);
    EXPECT_EQ(frame.Image(), sent.image);
    EXPECT_FALSE(frame.info.bHasCode);
}

}  // namespace
