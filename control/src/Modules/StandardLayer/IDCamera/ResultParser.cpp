/*
 * Fills a frame record, and the lists it points to, from the results a device sends. ParseGvmpData
 * takes an event message from the first chunk, with big-endian heads; ParseGvspData takes the raw
 * stream, little-endian, from the image buffer or from its chunks. Both start with the image
 * information, which the message's own heads then replace or limit. The entry readers append at
 * the lists' counts, so the lists must be attached, clear and at zero before a parse. An entry
 * that overruns the message is not counted, but those before it stay in the record even though the
 * parse returns an error.
 */
#include "Modules/StandardLayer/IDCamera/ResultParser.h"

#include "Modules/StandardLayer/IDCamera/ResultEntries.h"
#include "common/Log.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint32_t event_id_bcr = ZQ_LYNSOR_RESULT_CODES;
constexpr uint32_t EVENT_ID_CODE_WITH_WAYBILL = ZQ_LYNSOR_RESULT_CODES_WAYBILL;
constexpr uint32_t EVENT_ID_CODE_QUALITY_WAYBILL = ZQ_LYNSOR_RESULT_CODES_QUALITY_WAYBILL;
constexpr uint32_t EVENT_ID_CODE_WAYBILL_OCR = ZQ_LYNSOR_RESULT_LONG_CODES_OCR;
constexpr uint32_t kEventWithoutResult = 50002;

constexpr uint32_t gvmp_magic = 0x47564D50;
constexpr uint32_t kHeaderChunkID = 0x2C2C0101;
constexpr uint32_t kCodeChunkID = 0x2C2C0102;

// RawHeader reads exactly this many bytes, its skips included.
constexpr size_t kRawHeaderSize = 44;
// ResultHead reads exactly this many bytes, so the codes of most events start at byte 36.
constexpr size_t kResultHeadSize = 36;
constexpr size_t kWaybillHeadSize = 28;
constexpr size_t kAgvHeadSize = 24;

// Bits that may be combined: 0x5 announces points and a string, but no boxes.
constexpr uint32_t kAgvHasPoints = 0x1;
constexpr uint32_t kAgvHasBoxes = 0x2;
constexpr uint32_t kAgvHasString = 0x4;

uint32_t StatusOf(const ByteReader& in)
{
    return in.Overrun() ? ZQ_LYNSOR_E_BAD_PACKET : ZQ_LYNSOR_OK;
}

// A chunk without data becomes an empty view, so the event parsers report it through the same
// overrun check as a head that is too short.
ByteView ChunkBytes(const ZQ_LYNSOR_CHUNK_ENTRY& chunk)
{
    return chunk.pChunkData ? AsBytes(chunk.pChunkData, chunk.nChunkLen) : ByteView();
}

}  // namespace

struct CResultParser::ResultHead
{
    uint32_t nCodeNum;
    uint32_t nFrameLen;
    uint32_t nTriggerIndex;
    uint32_t nWaybillOffset;  ///< From the end of this head.
    uint32_t nFalseTrigger;
    uint32_t nFocusScore;

    // Events and the raw stream have the same layout in opposite byte orders, so the caller passes
    // the read function: U32Be for events, U32Le for the raw stream. The word order is fixed: the
    // code count is at byte 8, the frame length at 12, and the trigger index at 20 after a skipped
    // word.
    ResultHead(ByteReader& in, uint32_t (ByteReader::*pfnWord)())
    {
        const auto word = [&](size_t nSkip = 0) { return (in.Skip(nSkip).*pfnWord)(); };
        nCodeNum = word(8);
        nFrameLen = word();
        nTriggerIndex = word(4);
        nWaybillOffset = word();
        nFalseTrigger = word();
        nFocusScore = word();
    }
};

/// GVMP_MSG_HEADER as the raw stream has it.
struct CResultParser::RawHeader
{
    uint32_t nMagic;
    uint32_t nBodyLen;
    uint16_t nEventID;
    uint16_t nChannelID;
    uint32_t nFrameNum;
    uint32_t nTimeStampHigh;
    uint32_t nTimeStampLow;
    uint32_t nImageCost;
    uint16_t nWholeFlag;
    uint16_t nNoReadNum;

    explicit RawHeader(ByteReader& in)
    {
        nMagic = in.U32Le();
        nBodyLen = in.U32Le();
        nEventID = in.U16Le();
        nChannelID = in.U16Le();
        nFrameNum = in.U32Le();
        nTimeStampHigh = in.Skip(4).U32Le();
        nTimeStampLow = in.U32Le();
        nImageCost = in.Skip(4).U32Le();
        nWholeFlag = in.Skip(2).U16Le();
        nNoReadNum = in.U16Le();
        // Brings the cursor to byte 44, where the body begins. It also makes a header chunk that
        // lacks these two bytes count as too short.
        in.Skip(2);
    }
};

CResultParser::CResultParser(const char* pDevID, const char* pSerialNumber, ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame)
    : m_pDevID(pDevID), m_pSerialNumber(pSerialNumber), m_frame(frame)
{}

// Has to run before the heads are taken: the event parsers use this nFrameLen as an upper limit,
// and a raw header overwrites the frame number and time stamps.
void CResultParser::TakeImageInfo(const ZQ_LYNSOR_FRAME_OUT_INFO& info)
{
    m_frame.nWidth = info.nWidth;
    m_frame.nHeight = info.nHeight;
    m_frame.enPixelType = info.nPixelType;
    m_frame.nFrameNum = info.nFrameNum;
    m_frame.nFrameLen = info.nFrameLen;
    m_frame.nTimeStampHigh = info.nDevTimeStampHigh;
    m_frame.nTimeStampLow = info.nDevTimeStampLow;
}

void CResultParser::TakeResultHead(const ResultHead& head)
{
    m_frame.nTriggerIndex = head.nTriggerIndex;
    m_frame.nFalseTrigger = head.nFalseTrigger;
    m_frame.nFocusScore = head.nFocusScore;
}

uint32_t CResultParser::ParseGvmpData(const ZQ_LYNSOR_FRAME_OUT_INFO& info)
{
    TakeImageInfo(info);
    m_frame.nEventID = info.nEventID;
    // Stands for AGV events and for messages without a result. A code event replaces it with the
    // index from its own head.
    m_frame.nTriggerIndex = info.nPackageIndex;
    m_frame.nChannelID = info.nChannelID;
    m_frame.nImageCost = info.nImageCost;
    m_frame.nWholeFlag = static_cast<uint16_t>(info.nWholeFlag);
    m_frame.nFalseTrigger = info.nFlaseTrigger;
    m_frame.pstCodeList->nNoReadNum = static_cast<uint16_t>(info.nNoReadNum);

    // Not a failure: the record keeps the image information and has no results.
    if (info.nChunkNum == 0)
    {
        ZQ_LOG_WARNING(m_pDevID, "The number of chunk data is 0, so no parse");
        return ZQ_LYNSOR_OK;
    }

    // Only the first chunk is parsed, and its ID, not info.nEventID, decides how.
    const ZQ_LYNSOR_CHUNK_ENTRY& message = info.stChunks[0];
    switch (message.nChunkID)
    {
    case event_id_bcr:
    case EVENT_ID_CODE_WITH_WAYBILL:
    case EVENT_ID_CODE_QUALITY_WAYBILL:
    case ZQ_LYNSOR_RESULT_LONG_CODES:
    case EVENT_ID_CODE_WAYBILL_OCR:
    case ZQ_LYNSOR_RESULT_COUNT_ONLY:
        return ProcessBcrEvent(message.nChunkID, ChunkBytes(message));
    case ZQ_LYNSOR_RESULT_AGV:
        return ProcessAgvEvent(ChunkBytes(message));
    case kEventWithoutResult:
        return ZQ_LYNSOR_OK;
    default:
        return ZQ_LYNSOR_E_BAD_PACKET;
    }
}

// Reads the common head, then the codes and waybills in the layout that the event ID selects. A
// head that is cut short gives ZQ_LYNSOR_E_PARAMETER, an overrun behind it ZQ_LYNSOR_E_BAD_PACKET.
uint32_t CResultParser::ProcessBcrEvent(uint32_t nEventID, ByteView body)
{
    ByteReader in(body);
    const ResultHead head(in, &ByteReader::U32Be);
    if (in.Overrun())
    {
        ZQ_LOG_ERROR(m_pDevID, "The parameter is null or error");
        return ZQ_LYNSOR_E_PARAMETER;
    }
    TakeResultHead(head);
    // Must be set before the waybills are read, since ReadWaybills and LogWaybill look here to see
    // whether OCR data follows.
    m_frame.nEventID = nEventID;
    // The head can only shorten the frame: 5000 announced for 4000 received stays 4000.
    m_frame.nFrameLen = std::min(head.nFrameLen, m_frame.nFrameLen);
    LogCodeCount(head.nCodeNum);

    switch (nEventID)
    {
    case event_id_bcr:
        ReadCodes(in, head.nCodeNum, ReadShortCode);
        break;
    case EVENT_ID_CODE_WITH_WAYBILL:
        ReadCodes(in, head.nCodeNum, ReadShortCode);
        // The boxes are located by the announced count, because ReadCodes stops at
        // ZQ_LYNSOR_MAX_CODES and may leave the cursor among the codes. With 3 codes they start at
        // 36 + 3 * 320 = 996. The product needs 64 bits: 13421773 codes would wrap to an offset of
        // 64.
        ReadWaybills(in.Seek(kResultHeadSize).Skip(uint64_t{head.nCodeNum} * kShortCodeSize));
        break;
    case EVENT_ID_CODE_QUALITY_WAYBILL:
        // Codes and boxes start at the same byte, so a message makes sense only with one of the two.
        ReadCodes(in.Skip(kWaybillHeadSize), head.nCodeNum, ReadShortCodeWithQuality);
        ReadWaybills(in.Seek(kResultHeadSize));
        break;
    case ZQ_LYNSOR_RESULT_LONG_CODES:
        ReadCodes(in, head.nCodeNum, ReadLongCode);
        break;
    case EVENT_ID_CODE_WAYBILL_OCR:
        ReadCodes(in, head.nCodeNum, ReadLongCode);
        // Long codes vary in size, so the head has to say where the waybills begin.
        ReadWaybills(in.Seek(kResultHeadSize).Skip(head.nWaybillOffset));
        break;
    // Only the number is sent: the list gets a count, but its entries are not filled.
    case ZQ_LYNSOR_RESULT_COUNT_ONLY:
        m_frame.pstCodeList->nCodeNum = std::min<uint32_t>(head.nCodeNum, ZQ_LYNSOR_MAX_CODES);
        m_frame.bHasCode = head.nCodeNum != 0;
        break;
    }
    return StatusOf(in);
}

// Called once the head is in the record, as the message for a frame without codes prints the
// trigger index and event ID from there. A normal count logs nothing.
void CResultParser::LogCodeCount(uint32_t nAnnounced) const
{
    if (nAnnounced > ZQ_LYNSOR_MAX_CODES)
        ZQ_LOG_AS(kLogError, "ProcessBcrEvent", m_pDevID,
                  "Sdk: recv cam[%s] codenum [%d] is more than %d, so limite codenum in %d!", m_pSerialNumber,
                  nAnnounced, ZQ_LYNSOR_MAX_CODES, ZQ_LYNSOR_MAX_CODES);
    else if (nAnnounced == 0)
        ZQ_LOG_AS(kLogError, "ProcessBcrEvent", m_pDevID,
                  "Sdk: recv cam[%s] package[%d] frame[%d] imageCost[%d] channelID[%d] result: noread! eventID [%d] "
                  "wholeflag[%d]!",
                  m_pSerialNumber, m_frame.nTriggerIndex, m_frame.nFrameNum, m_frame.nImageCost, m_frame.nChannelID,
                  m_frame.nEventID, m_frame.nWholeFlag);
}

// Appends to the list, so several code chunks of one frame add up. The loop ends at the announced
// number or when the list is full, whichever comes first; i counts within this message, nCodeNum
// over the whole frame.
void CResultParser::ReadCodes(ByteReader& in, uint32_t nAnnounced, ReadCodeFn pfnReadCode)
{
    auto& list = *m_frame.pstCodeList;
    for (uint32_t i = 0; i < nAnnounced && list.nCodeNum < ZQ_LYNSOR_MAX_CODES; ++i)
    {
        ZQ_LYNSOR_CODE_INFO& code = list.stCode[list.nCodeNum];
        pfnReadCode(in, code);
        if (in.Overrun())
            return;

        // Counted only now, so that an entry cut off by the end of the message stays outside the
        // list.
        ++list.nCodeNum;
        m_frame.bHasCode = true;
        // A head without a trigger index takes it from the first code that has one.
        if (m_frame.nTriggerIndex == 0)
            m_frame.nTriggerIndex = code.nTriggerIndex;

        // The new type is worked out before the exchange, which hands back the old one for the
        // log: a device's 129 is logged as 129 and stored as ZQ_LYNSOR_CODE_2D_KIND_1. The entry
        // readers must therefore leave the type unconverted.
        const uint32_t nDeviceType = std::exchange(code.nCodeType, ConvertCodeType(code.nCodeType));
        ZQ_LOG_AS(kLogInfo, "ConvertCodeType", m_pDevID, "Convert code type, src[%d] dst[%d]", nDeviceType,
                  code.nCodeType);
        // The text has no terminator of its own, so nLen limits what is printed.
        ZQ_LOG_INFO(m_pDevID, "Sdk: recv cam[%s] package[%d] frame[%d] index[%d] code[%.*s] len[%d] angle[%d]",
                    m_pSerialNumber, m_frame.nTriggerIndex, m_frame.nFrameNum, i, static_cast<int>(code.nLen),
                    code.chCode, code.nLen, code.nAngle);
    }
}

/// IM_WAYBILL_INFO with its boxes, and the OCR rows behind them if the event has any.
void CResultParser::ReadWaybills(ByteReader& in)
{
    // The same block serves three events; only this one has a row number in each box and rows
    // behind the boxes.
    const bool bWithOcr = m_frame.nEventID == EVENT_ID_CODE_WAYBILL_OCR;
    ByteReader head(in.Bytes(kWaybillHeadSize));
    const uint32_t nBoxes = head.Skip(8).U32Be();
    const uint32_t nOcrRows = head.U32Be();
    if (in.Overrun())
        return;

    if (bWithOcr)
        ZQ_LOG_AS(kLogInfo, "ProcessBcrEvent", m_pDevID, "Sdk: success recv WAYBILL billNum[%d] ocrAllNum[%d]!", nBoxes,
                  nOcrRows);
    else if (m_frame.nEventID == EVENT_ID_CODE_WITH_WAYBILL)
        ZQ_LOG_AS(kLogInfo, "ProcessBcrEvent", m_pDevID, "Sdk: Success recv cam[%s] waybill number [%d]!",
                  m_pSerialNumber, nBoxes);

    auto& list = *m_frame.pstWaybillList;
    // The count is also the index, and it moves on only after the overrun check, so a box that is
    // cut off is not counted.
    for (; list.nWaybillNum < std::min<uint32_t>(nBoxes, ZQ_LYNSOR_MAX_WAYBILLS); ++list.nWaybillNum)
    {
        ReadWaybillBox(in, list.stWaybill[list.nWaybillNum], bWithOcr);
        if (in.Overrun())
            return;
        LogWaybill(list.nWaybillNum);
    }
    // Passes over the boxes that found no room, as the rows start behind the last announced one.
    // With room for 50, say, 70 boxes would leave 20 * 80 = 1600 bytes to skip.
    if (bWithOcr)
        ReadOcrRows(in.Skip(uint64_t{nBoxes - list.nWaybillNum} * kWaybillBoxSize), nOcrRows);
}

// Only three events get as far as the waybills, so whatever is neither of the two tested here is
// the one with quality.
void CResultParser::LogWaybill(uint32_t nIndex) const
{
    const ZQ_LYNSOR_WAYBILL_INFO& box = m_frame.pstWaybillList->stWaybill[nIndex];
    if (m_frame.nEventID == EVENT_ID_CODE_WAYBILL_OCR)
    {
        ZQ_LOG_AS(kLogInfo, "ProcessBcrEvent", m_pDevID,
                  "Sdk: recv EVENT_ID_CODE_WAYBILL_OCR transform (%d) ROI: cx(%f) cy(%f) w(%f) h(%f) angle(%f) "
                  "confidence(%f) ocrRowNum(%d)!",
                  nIndex, box.fCenterX, box.fCenterY, box.fWidth, box.fHeight, box.fAngle, box.fConfidence,
                  box.nOcrRowNum);
        return;
    }
    const char* pEvent =
        m_frame.nEventID == EVENT_ID_CODE_WITH_WAYBILL ? "EVENT_ID_CODE_WITH_WAYBILL" : "EVENT_ID_CODE_QUALITY_WAYBILL";
    ZQ_LOG_AS(kLogInfo, "ProcessBcrEvent", m_pDevID,
              "Recv %s transform (%d) ROI: cx(%f) cy(%f) w(%f) h(%f) angle (%f) confidence(%f)!", pEvent, nIndex,
              box.fCenterX, box.fCenterY, box.fWidth, box.fHeight, box.fAngle, box.fConfidence);
}

void CResultParser::ReadOcrRows(ByteReader& in, uint32_t nAnnounced)
{
    auto& list = *m_frame.pstOcrList;
    // Rows past the limit are not even passed over, since nothing behind them is read.
    for (; list.nOcrNum < std::min<uint32_t>(nAnnounced, ZQ_LYNSOR_MAX_OCR_ROWS); ++list.nOcrNum)
    {
        ZQ_LYNSOR_OCR_INFO& row = list.stOcr[list.nOcrNum];
        ReadOcrRow(in, row);
        // Leaves the loop, not the method, so that the total below also covers the rows read
        // before the overrun.
        if (in.Overrun())
            break;
        // The print limit is the array's size and not nLen, which can be larger when a text did
        // not fit.
        ZQ_LOG_AS(kLogInfo, "ProcessBcrEvent", m_pDevID,
                  "Sdk: recv EVENT_ID_CODE_WITH_WAYBILL ocrInfo cam[%s] index[%d] chOcr[%.*s] ocrLen[%d] "
                  "charCfdence[%.2f] ocrCx[%d] ocrCy[%d] ocrWidth[%d] ocrHeight[%d] ocrAngle[%.2f] "
                  "ocrDeteCfdence[%.2f] ocrAlgCost[%d]",
                  m_pSerialNumber, list.nOcrNum, ZQ_LYNSOR_MAX_OCR_LEN, row.chText, row.nLen, row.fCharConfidence,
                  row.nCenterX, row.nCenterY, row.nWidth, row.nHeight, row.fAngle, row.fDetectConfidence,
                  row.nAlgoCost);
    }
    m_frame.pstWaybillList->nOcrRowNum = list.nOcrNum;
}

// Reads the head, then the blocks whose bits are set. A head that is cut short gives
// ZQ_LYNSOR_E_PARAMETER, an overrun in a block ZQ_LYNSOR_E_BAD_PACKET.
uint32_t CResultParser::ProcessAgvEvent(ByteView body)
{
    ByteReader in(body);
    ByteReader head(in.Bytes(kAgvHeadSize));
    const uint32_t nBlocks = head.Skip(8).U32Be();
    const uint32_t nJpegLen = head.U32Be();
    const uint32_t nJpegPosition = head.U32Be();
    if (in.Overrun())
    {
        ZQ_LOG_ERROR(m_pDevID, "The parameter is null or error");
        return ZQ_LYNSOR_E_PARAMETER;
    }
    // Replaces the pixel type from the image information.
    m_frame.enPixelType = ZQ_LYNSOR_PIXEL_JPEG;
    m_frame.nFrameLen = std::min(nJpegLen, m_frame.nFrameLen);
    ZQ_LOG_INFO(m_pDevID, "AGV INFO: Bitmap[%x] JpgPos[%x] JpgLen[%d] FrameNum[%d] EventID[%d] Width[%d] Height[%d]",
                nBlocks, nJpegPosition, nJpegLen, m_frame.nFrameNum, m_frame.nEventID, m_frame.nWidth, m_frame.nHeight);

    // The blocks carry no offsets, so each starts where the one before it ended. They must be read
    // in this order, and each to its end.
    if (nBlocks & kAgvHasPoints)
        ReadAgvPoints(in);
    if (nBlocks & kAgvHasBoxes)
        ReadAgvBoxes(in);
    if (nBlocks & kAgvHasString)
        ReadAgvString(in);
    return StatusOf(in);
}

void CResultParser::ReadAgvPoints(ByteReader& in)
{
    auto& agv = *m_frame.pstAgvInfo;
    // The announced number is read once, as the loop starts. nPointNum runs up to it even when the
    // array is smaller, so it can exceed the number of points stored.
    for (const uint32_t nAnnounced = in.U32Be(); agv.nPointNum < nAnnounced; ++agv.nPointNum)
    {
        const auto nOffset = static_cast<int>(in.Position());
        const ZQ_LYNSOR_AGV_POINT point = ReadAgvPoint(in);
        if (in.Overrun())
            return;
        // The point has been read by now, which moves the cursor towards the next block; it is
        // just not stored. The loop still counts it.
        if (agv.nPointNum >= ZQ_LYNSOR_MAX_AGV_POINTS)
            continue;
        agv.stPoint[agv.nPointNum] = point;
        ZQ_LOG_AS(kLogInfo, "ProcessAgvEvent", m_pDevID,
                  "AGV INFO: PointNum[%d], AgvOffset[%d] PointIndex[%d]: Point[%d, %d] Color[%d, %d, %d, %d] "
                  "Radius[%d]",
                  nAnnounced, nOffset, agv.nPointNum, point.stCenter.x, point.stCenter.y, point.nColor[0],
                  point.nColor[1], point.nColor[2], point.nColor[3], point.nRadius);
    }
}

void CResultParser::ReadAgvBoxes(ByteReader& in)
{
    auto& agv = *m_frame.pstAgvInfo;
    // Works as for the points: boxes past the array are read and counted, but not stored.
    for (const uint32_t nAnnounced = in.U32Be(); agv.nBoxNum < nAnnounced; ++agv.nBoxNum)
    {
        const auto nOffset = static_cast<int>(in.Position());
        const ZQ_LYNSOR_AGV_BOX box = ReadAgvBox(in);
        if (in.Overrun())
            return;
        if (agv.nBoxNum >= ZQ_LYNSOR_MAX_AGV_BOXES)
            continue;
        agv.stBox[agv.nBoxNum] = box;
        const auto& [a, b, c, d] = box.stCorner;
        ZQ_LOG_AS(kLogInfo, "ProcessAgvEvent", m_pDevID,
                  "AGV INFO: BoxNum[%d], AgvOffset[%d] BoxIndex[%d]: Point[%d, %d][%d, %d][%d, %d][%d, %d] "
                  "Color[%d, %d, %d, %d] EdgeWidth[%d]",
                  nAnnounced, nOffset, agv.nBoxNum, a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, box.nColor[0],
                  box.nColor[1], box.nColor[2], box.nColor[3], box.nEdgeWidth);
    }
}

void CResultParser::ReadAgvString(ByteReader& in)
{
    const auto nOffset = static_cast<int>(in.Position());
    // The inner call reads the length word, the outer one takes that many bytes behind it.
    const ByteView text = in.Bytes(in.U32Be());
    if (in.Overrun())
        return;

    auto& agv = *m_frame.pstAgvInfo;
    agv.nStringLen = static_cast<uint32_t>(text.size());
    // A string too long for the array is left out whole, while nStringLen keeps its length. That
    // is why the log is limited by the array's size.
    if (text.size() <= sizeof agv.chString)
        std::ranges::copy(text, agv.chString);
    ZQ_LOG_AS(kLogInfo, "ProcessAgvEvent", m_pDevID, "AGV INFO: DrawString[%.*s] Strlen[%d], AgvOffset[%d]",
              ZQ_LYNSOR_MAX_AGV_STR_LEN, agv.chString, agv.nStringLen, nOffset);
}

// The image information is taken before any check, so the record describes the frame even when its
// results are refused. The buffer is required, and must hold at least 44 bytes, even if the
// results come in chunks.
uint32_t CResultParser::ParseGvspData(const uint8_t* pImage, const ZQ_LYNSOR_FRAME_OUT_INFO& info)
{
    TakeImageInfo(info);
    if (!pImage)
    {
        ZQ_LOG_ERROR(m_pDevID, "The parameter is null");
        return ZQ_LYNSOR_E_PARAMETER;
    }
    if (info.nFrameLen < kRawHeaderSize)
    {
        ZQ_LOG_ERROR(m_pDevID, "Data len [%d] is less than gvmp_msg_header", info.nFrameLen);
        return ZQ_LYNSOR_E_PARAMETER;
    }

    if (info.nChunkNum == 0)
        return ParseBcrInfo(AsBytes(pImage, info.nFrameLen));

    // The cap keeps the span within the chunk table, whatever number the frame states.
    const uint32_t nRet = ParseChunkDataInfo({info.stChunks, std::min(info.nChunkNum, kMaxFrameChunks)});
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_pDevID, "Failed to parse chunk data info for gvsp");
    return nRet;
}

// The caller has made sure of the 44 header bytes, so the header needs no overrun check here.
uint32_t CResultParser::ParseBcrInfo(ByteView message)
{
    ByteReader in(message);
    const RawHeader header(in);
    if (!CheckMagic(header))
        return ZQ_LYNSOR_E_GC_GENERIC;

    // Limits the codes to the stated body, so bytes behind it are not read. In a message of 1000
    // bytes the body can have at most 956.
    const ByteView body = in.Bytes(header.nBodyLen);
    if (in.Overrun())
    {
        ZQ_LOG_AS(kLogError, "ParseGvspData", m_pDevID, "Invalid Gvmp head len [%d]  + PosLen[%d] > nLen[%d].",
                  header.nBodyLen, static_cast<int>(kRawHeaderSize), static_cast<int>(message.size()));
        return ZQ_LYNSOR_E_GC_GENERIC;
    }
    // Refused before the header is taken, so the record still has the values from the image
    // information.
    if (header.nEventID != event_id_bcr)
        return ZQ_LYNSOR_E_SUPPORT;

    TakeRawHeader(header);
    const uint32_t nRet = ParseRawCodes(body, ReadShortCode);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_AS(kLogError, "ParseGvspData", m_pDevID, "Failed to parse bcr info for gvsp");
    return nRet;
}

// Takes the chunks in the order they came. Unknown ones are logged and passed over, while a known
// one without data, or one that fails to parse, ends the parse and leaves the later chunks unread.
uint32_t CResultParser::ParseChunkDataInfo(std::span<const ZQ_LYNSOR_CHUNK_ENTRY> chunks)
{
    for (const ZQ_LYNSOR_CHUNK_ENTRY& chunk : chunks)
    {
        const bool bHeader = chunk.nChunkID == kHeaderChunkID;
        if (!bHeader && chunk.nChunkID != kCodeChunkID)
        {
            ZQ_LOG_ERROR(m_pDevID, "Unsupport chunk ID(%#x) for gvsp", chunk.nChunkID);
            continue;
        }
        if (!chunk.pChunkData)
        {
            ZQ_LOG_ERROR(m_pDevID, "Failed to convert from pChunkData to %s for parsing gvsp info",
                         bHeader ? "GVMP_MSG_HEADER" : "BCR_CODE_DATA");
            return ZQ_LYNSOR_E_RESOURCE;
        }
        const ByteView bytes = ChunkBytes(chunk);
        // The test takes ZQ_LYNSOR_OK to be zero. Codes in a chunk are long entries, unlike the
        // short ones in the image buffer.
        if (const uint32_t nRet = bHeader ? ParseHeaderChunk(bytes) : ParseRawCodes(bytes, ReadRawLongCode))
            return nRet;
    }
    return ZQ_LYNSOR_OK;
}

uint32_t CResultParser::ParseHeaderChunk(ByteView chunk)
{
    ByteReader in(chunk);
    const RawHeader header(in);
    // Comes before the magic number, which means nothing if the chunk is too short to hold a
    // header.
    if (in.Overrun())
        return ZQ_LYNSOR_E_BAD_PACKET;
    if (!CheckMagic(header))
        return ZQ_LYNSOR_E_GC_GENERIC;
    TakeRawHeader(header);
    return ZQ_LYNSOR_OK;
}

// Shared by both raw forms, which differ only in the entry reader passed in. The head's waybill
// offset goes unused, as only codes are read here.
uint32_t CResultParser::ParseRawCodes(ByteView body, ReadCodeFn pfnReadCode)
{
    ByteReader in(body);
    const ResultHead head(in, &ByteReader::U32Le);
    if (in.Overrun())
        return ZQ_LYNSOR_E_BAD_PACKET;
    TakeResultHead(head);
    ReadCodes(in, head.nCodeNum, pfnReadCode);
    return StatusOf(in);
}

bool CResultParser::CheckMagic(const RawHeader& header) const
{
    if (header.nMagic != gvmp_magic)
        ZQ_LOG_AS(kLogError, "ParseGvspData", m_pDevID, "The gvmp header magic num is (%#x) not equal to gvmp_magic",
                  header.nMagic);
    return header.nMagic == gvmp_magic;
}

// Leaves the trigger index, false trigger and focus score alone, as those come from the result
// head. The header and code chunks can therefore arrive in either order.
void CResultParser::TakeRawHeader(const RawHeader& header)
{
    m_frame.nEventID = header.nEventID;
    m_frame.nChannelID = header.nChannelID;
    m_frame.nFrameNum = header.nFrameNum;
    m_frame.nTimeStampHigh = header.nTimeStampHigh;
    m_frame.nTimeStampLow = header.nTimeStampLow;
    m_frame.nImageCost = header.nImageCost;
    m_frame.nWholeFlag = header.nWholeFlag;
    m_frame.pstCodeList->nNoReadNum = header.nNoReadNum;
}
