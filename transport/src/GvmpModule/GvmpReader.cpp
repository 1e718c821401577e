/*
 * Cuts a connection's bytes into messages and lays each frame out with the image first and the
 * result behind it. NextHeader drops what is left of the last payload, gathers a header in m_held
 * and, when those bytes are no valid header, slides on to the next possible magic. ReadFrame or
 * ReadTrigger then takes the payload apart by magic and event id. The position is carried between
 * calls by m_nHeld and m_nPayloadLeft: payload reads empty m_held before they turn to the source,
 * and lower m_nPayloadLeft, from which NextHeader knows how much to skip.
 */
#include "GvmpModule/GvmpReader.h"

#include "common/ByteReader.h"
#include "common/Clock.h"
#include "common/Log.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

enum EventId : uint32_t
{
    event_id_bcr = 50000,
    EVENT_ID_HEADER_ONLY = 50001,
    EVENT_ID_CODE_WITH_WAYBILL = 50004,
    EVENT_ID_CODE_QUALITY_WAYBILL = 50005,
    EVENT_ID_CODE_BASE = 50006,
    EVENT_ID_CODE_WAYBILL_OCR = 50007,
    EVENT_ID_CODE_COUNT = 50008,
    EVENT_ID_AGV = 50009,
    EVENT_ID_TRIGGER = 65000,
    // Above 65535, so no 16-bit event id on the wire can equal it. ParseSCHeader sets it for
    // "$gMp" messages.
    EVENT_ID_SMART_FRAME = 80000,
};

constexpr size_t kResultHeadSize = 36;
constexpr size_t kAgvHeadSize = 24;
constexpr size_t kTriggerSize = 152;
// 64 bits wide, so that the size computed from a 32-bit waybill count cannot wrap.
constexpr uint64_t kWaybillHeadSize = 28;
constexpr uint64_t kWaybillSize = 80;

constexpr uint8_t kPacketKindFrame = 1;

bool IsPayloadLength(uint32_t nLength)
{
    // The upper bound is also the size that ProcessFrame allocates, so an accepted length fits the
    // buffer. The test also weeds out stray bytes that happen to look like a magic.
    return nLength >= 1 && nLength <= kGvmpMaxPayload;
}

bool IsPlainImage(uint16_t nPayloadType)
{
    return nPayloadType == 1 || nPayloadType == 0x4001;
}

/// 0 for a payload type that carries no encoded image.
uint32_t EncodedPixelFormat(uint16_t nPayloadType)
{
    switch (nPayloadType)
    {
    case 6:
    case 7:
    case 0x4006:
    case 0x4007:
        return ZQ_LYNSOR_PIXEL_JPEG;
    case 10:
        return 0x80180002;
    case 11:
        return 0x80180003;
    default:
        return 0;
    }
}

/// A length that no payload can hold stays too long instead of wrapping.
uint32_t PlainImageLength(const GVMP_FRAME_INFO& info)
{
    // The capped pixel count times at most 255 bits stays far within 64 bits. 640 x 480 pixels at
    // 12 bits give 307200 * 12 / 8 = 460800 bytes.
    const uint64_t nPixels = std::min<uint64_t>(uint64_t{info.nWidth} * info.nHeight, UINT32_MAX);
    const uint64_t nBitsPerPixel = (info.nPixelFormat >> 16) & 0xFF;
    return static_cast<uint32_t>(std::min<uint64_t>(nPixels * nBitsPerPixel / 8, UINT32_MAX));
}

/// True also for fewer than four bytes that the next ones could complete.
bool MayStartMessage(std::span<const uint8_t> bytes)
{
    // "GV" passes and "GVMX" does not. An empty view passes too, which ends the search in
    // SlideToNextMagic.
    const std::string_view start = AsText(bytes).substr(0, 4);
    return std::ranges::any_of(std::array<std::string_view, 3>{"GVMP", "GVMp", "$gMp"},
                               [start](std::string_view magic) { return magic.starts_with(start); });
}

/**
 * A result is the payload's first bytes, then the first nTrailer bytes behind the image, and is as long as the payload
 * without its image. `frame` holds the image, what came before it (nLead bytes) and what came behind it, which is that
 * result already unless the device padded the message; then the first bytes reach into the image.
 */
void ArrangeResult(std::span<uint8_t> frame, size_t nImage, size_t nLead, size_t nTrailer)
{
    const auto behind = frame.subspan(nImage + nLead);
    // nTrailer must not exceed the bytes behind the image, or this wraps. ArrangeWaybillResult
    // checks that; the other callers pass 0.
    const size_t nPadding = behind.size() - nTrailer;
    if (nPadding == 0)
        return;

    const size_t nFromImage = std::min(nPadding, nImage);
    // Works from back to front, so that each move reads its source before a later one overwrites
    // it. With the image IJ, WXpqr behind it and a trailer of 2, nPadding is 3 and nFromImage is
    // 2: WXpqr becomes WXpWX, then WXWWX, then IJWWX.
    std::memmove(behind.data() + nPadding, behind.data(), nTrailer);
    std::memmove(behind.data() + nFromImage, behind.data(), nPadding - nFromImage);
    std::memcpy(behind.data(), frame.data(), nFromImage);
}

}  // namespace

CGvmpReader::CGvmpReader(IGvmpSource& source, const GvmpImageSize& imageSize, const char* pDeviceTag)
    : m_source(source), m_imageSize(imageSize), m_pDeviceTag(pDeviceTag)
{}

bool CGvmpReader::NextHeader(GVMP_FRAME_INFO& info)
{
    if (!SkipPayload())
        return false;

    // Starts with the shorter size, because a 44-byte header and a tiny payload may be all that
    // the device sends for now; waiting for 96 bytes would hold that message back.
    size_t nWanted = kMsgHeaderSize;
    while (Hold(nWanted))
    {
        info = {};
        const uint32_t nRet = CheckHeader(info);
        nWanted = nRet == ZQ_LYNSOR_E_SHORT_HEADER ? kScHeaderSize : kMsgHeaderSize;
        if (nRet != 0)
        {
            ZQ_LOG_TRACE(m_pDeviceTag, "sdk: Header Check Failed, nRet[%x], nRead[%d], Magic[%x]", nRet,
                         static_cast<int>(m_nHeld), info.nHeaderType);
            // A short header is a good start that only lacks bytes. Sliding would throw its magic
            // away.
            if (nRet != ZQ_LYNSOR_E_SHORT_HEADER)
                SlideToNextMagic();
            continue;
        }

        // Held bytes beyond the header stay and become the start of the payload.
        Release(info.nHeaderType == kGvmpSmartMagic ? kScHeaderSize : kMsgHeaderSize);
        // A header-only message leaves m_nPayloadLeft at 0, so the search goes on right behind its
        // header.
        if (info.nEventID != EVENT_ID_HEADER_ONLY)
        {
            m_nPayloadLeft = info.nPayloadTotalLen;
            return true;
        }
    }
    return false;
}

uint32_t CGvmpReader::CheckHeader(GVMP_FRAME_INFO& info) const
{
    info.nHeaderType = ByteReader(Held()).U32Be();
    if (info.nHeaderType == kGvmpResultMagic || info.nHeaderType == kGvmpTriggerMagic)
        return ParseIDHeader(info);
    return info.nHeaderType == kGvmpSmartMagic ? ParseSCHeader(info) : ZQ_LYNSOR_E_BAD_PACKET;
}

uint32_t CGvmpReader::ParseIDHeader(GVMP_FRAME_INFO& info) const
{
    ByteReader in(Held());
    info.nPayloadTotalLen = in.Skip(4).U32Be();
    if (!IsPayloadLength(info.nPayloadTotalLen))
    {
        ZQ_LOG_TRACE(m_pDeviceTag, "nHeaderType[0x%x] nPayloadTotalLen[%x][%d]", info.nHeaderType,
                     info.nPayloadTotalLen, info.nPayloadTotalLen);
        return ZQ_LYNSOR_E_BAD_PACKET;
    }

    info.nEventID = in.U16Be();
    info.nChannelID = in.U16Be();
    info.nFrameNum = in.U32Be();
    info.nDevTimeStampHigh = in.Skip(4).U32Be();
    info.nDevTimeStampLow = in.U32Be();
    info.nWidth = in.U16Be();
    info.nHeight = in.U16Be();
    info.nImageCost = in.U32Be();
    info.nPixelFlag = in.U16Be();
    info.nWholeFlag = in.U16Be();
    info.nNoReadNum = in.U16Be();
    info.nPixelFormat = ZQ_LYNSOR_PIXEL_JPEG;
    // The host time is taken when the header is parsed, before the payload is read.
    info.nHostTimeStamp = GetTimeMillis64();
    ZQ_LOG_INFO(m_pDeviceTag,
                "sdk: nLen[%d] nEventID[%d] nChannelID[%d] nFrameNum[%lu] nPixelFormat[%x] DevTimeStampHigh[%x] "
                "DevTimeStampLow[%x] nHostTimeStamp[%lu] nWidth[%d] nHeight[%d] nPixelFlag[%d] nWholeFlag[%d] "
                "nNoReadNum[%d] nImageCost[%d] ",
                info.nPayloadTotalLen, info.nEventID, info.nChannelID, info.nFrameNum, info.nPixelFormat,
                info.nDevTimeStampHigh, info.nDevTimeStampLow, info.nHostTimeStamp, info.nWidth, info.nHeight,
                info.nPixelFlag, info.nWholeFlag, info.nNoReadNum, info.nImageCost);
    return 0;
}

uint32_t CGvmpReader::ParseSCHeader(GVMP_FRAME_INFO& info) const
{
    // The length lies at offset 88, beyond the 44 bytes that NextHeader asks for first.
    if (m_nHeld < kScHeaderSize)
        return ZQ_LYNSOR_E_SHORT_HEADER;

    ByteReader in(Held());
    info.nPayloadTotalLen = in.Seek(88).U32Be();
    // The 16-bit read leaves the cursor at offset 8, where the U8 below picks up the packet kind.
    // A read put in between would make it take the wrong byte.
    if (in.Seek(6).U16Be() != 0 || !IsPayloadLength(info.nPayloadTotalLen))
        return ZQ_LYNSOR_E_BAD_PACKET;

    info.nEventID = EVENT_ID_SMART_FRAME;
    const bool bFrame = in.U8() == kPacketKindFrame;
    if (bFrame)
        info.nFrameNum = in.Seek(12).U64Be();

    const uint16_t nPayloadType = in.Seek(38).U16Be();
    // Other packets are accepted as well. They keep zero image and result lengths, and their
    // payload is still consumed, so the stream stays in step.
    if (bFrame && (IsPlainImage(nPayloadType) || EncodedPixelFormat(nPayloadType) != 0))
    {
        info.nDevTimeStampHigh = in.U32Be();
        info.nDevTimeStampLow = in.U32Be();
        if (IsPlainImage(nPayloadType))
        {
            info.nPixelFormat = in.U32Be();
            info.nWidth = in.U32Be();
            info.nHeight = in.U32Be();
            info.nFrameLen = PlainImageLength(info);
        }
        else
        {
            // The length of an encoded image does not follow from its dimensions, so it is read
            // from the header, at offset 52.
            info.nPixelFormat = EncodedPixelFormat(nPayloadType);
            info.nWidth = m_imageSize.nWidth;
            info.nHeight = m_imageSize.nHeight;
            info.nFrameLen = in.Skip(4).U32Be();
        }
        info.nResultOffset = info.nFrameLen;
        // A payload of 5000 bytes with an image of 4000 leaves 1000. The minimum keeps an image
        // longer than the payload from wrapping the difference; ParseSCPayload then rejects that
        // message.
        info.nResultLen = info.nPayloadTotalLen - std::min(info.nFrameLen, info.nPayloadTotalLen);
        info.nHostTimeStamp = GetTimeMillis64();
    }
    ZQ_LOG_INFO(m_pDeviceTag, "sdk: nPixelFormat[%x] nWidth[%d] nHeight[%d] nFrameLen[%d] nResultLen[%d]",
                info.nPixelFormat, info.nWidth, info.nHeight, info.nFrameLen, info.nResultLen);
    return 0;
}

uint32_t CGvmpReader::ReadFrame(GVMP_FRAME_INFO& info, std::span<uint8_t> frame)
{
    const uint32_t nRet =
        info.nHeaderType == kGvmpSmartMagic ? ParseSCPayload(info, frame) : ParseIDPayload(info, frame);
    if (nRet != 0)
    {
        ZQ_LOG_TRACE(m_pDeviceTag, "sdk: ParseIDPayload failed, nRet[%x]", nRet);
        return nRet;
    }
    info.stChunk.pChunkData = frame.data() + info.nFrameLen;
    info.stChunk.nChunkID = info.nEventID;
    info.stChunk.nChunkLen = info.nResultLen;
    return 0;
}

uint32_t CGvmpReader::ParseSCPayload(const GVMP_FRAME_INFO& info, std::span<uint8_t> frame)
{
    // Tested before any read, so the whole payload is left for NextHeader to skip. The wire
    // already has the image before the result, so a single read puts both in place.
    if (info.nFrameLen > frame.size())
        return ZQ_LYNSOR_E_BAD_PACKET;
    return ReadPayload(frame) ? 0 : ZQ_LYNSOR_E_NET_EXCHANGE;
}

uint32_t CGvmpReader::ParseIDPayload(GVMP_FRAME_INFO& info, std::span<uint8_t> frame)
{
    switch (info.nEventID)
    {
    case event_id_bcr:
    case EVENT_ID_CODE_WITH_WAYBILL:
    case EVENT_ID_CODE_QUALITY_WAYBILL:
    case EVENT_ID_CODE_BASE:
    case EVENT_ID_CODE_WAYBILL_OCR:
    case EVENT_ID_CODE_COUNT:
        return ProcessBcrEvent(info, frame);
    case EVENT_ID_AGV:
        return ProcessAgvEvent(info, frame);
    default:
        ZQ_LOG_ERROR(m_pDeviceTag, "EventID[%d] is error", info.nEventID);
        return ZQ_LYNSOR_E_BAD_PACKET;
    }
}

uint32_t CGvmpReader::ProcessBcrEvent(GVMP_FRAME_INFO& info, std::span<uint8_t> frame)
{
    std::array<uint8_t, kResultHeadSize> head;
    // ReadPayload subtracts its size from m_nPayloadLeft without a test, so a payload shorter than
    // the head must be refused first.
    if (frame.size() < head.size())
        return ZQ_LYNSOR_E_PARAMETER;
    if (!ReadPayload(head))
        return ZQ_LYNSOR_E_NET_EXCHANGE;

    ByteReader in(head);
    info.barcodenum = in.Skip(8).U32Be();
    info.nFrameLen = in.U32Be();
    // Counted from the end of the head: an offset of 4 puts the image at payload byte 40.
    info.nImageOffset = in.U32Be();
    info.nPackageIndex = in.U32Be();
    info.nResultOffset = in.U32Be();
    info.nFlaseTrigger = in.U32Be();
    info.nFocusScore = in.U32Be();

    // This kind has all of its result but the head behind the image, so nothing fits between the two.
    if (info.nEventID == EVENT_ID_CODE_QUALITY_WAYBILL && info.nImageOffset != 0)
        return ZQ_LYNSOR_E_BAD_PACKET;
    if (const uint32_t nRet = ReadAroundImage(info, head, frame))
        return nRet;

    // The waybill kind has a trailer behind its image, and the quality kind stays as it was read.
    // The others have no trailer, so whatever follows their image is padding.
    if (info.nEventID == EVENT_ID_CODE_WITH_WAYBILL)
    {
        if (const uint32_t nRet = ArrangeWaybillResult(info, frame))
            return nRet;
    }
    else if (info.nEventID != EVENT_ID_CODE_QUALITY_WAYBILL)
        ArrangeResult(frame, info.nFrameLen, head.size() + info.nImageOffset, 0);

    info.nResultLen = info.nPayloadTotalLen - info.nFrameLen;
    ZQ_LOG_INFO(m_pDeviceTag,
                "sdk: recv package[%d] nEventID[%d] nFrameNum[%lu] nWidth[%d] nHeight[%d] nFrameLen[%d] barcodenum[%d] "
                "nFocusScore[%d] nFlaseTrigger[%d] nImageOffset[%x][%x]",
                info.nPackageIndex, info.nEventID, info.nFrameNum, info.nWidth, info.nHeight, info.nFrameLen,
                info.barcodenum, info.nFocusScore, info.nFlaseTrigger, info.nImageOffset,
                static_cast<uint32_t>(info.nImageOffset + kResultHeadSize));
    return 0;
}

uint32_t CGvmpReader::ArrangeWaybillResult(const GVMP_FRAME_INFO& info, std::span<uint8_t> frame) const
{
    const size_t nLead = kResultHeadSize + info.nImageOffset;
    const auto behindImage = frame.subspan(info.nFrameLen + nLead);
    const uint32_t nBills = ByteReader(behindImage).Skip(8).U32Be();
    // Three waybills make a trailer of 28 + 3 * 80 = 268 bytes. If 300 bytes follow the image, 32
    // of them are padding, and ArrangeResult puts the 32 payload bytes that come after the lead in
    // front of the trailer.
    const uint64_t nWaybillLen = kWaybillHeadSize + nBills * kWaybillSize;
    if (nWaybillLen > behindImage.size())
        return ZQ_LYNSOR_E_BAD_PACKET;

    ZQ_LOG_INFO(m_pDeviceTag, "sdk: success recv BcrDataLen (%d) WAYBILL BillNum (%d), nWayBillDataLen (%d)!",
                static_cast<int>(frame.size() - nWaybillLen - info.nFrameLen), nBills, static_cast<int>(nWaybillLen));
    ArrangeResult(frame, info.nFrameLen, nLead, nWaybillLen);
    return 0;
}

uint32_t CGvmpReader::ProcessAgvEvent(GVMP_FRAME_INFO& info, std::span<uint8_t> frame)
{
    std::array<uint8_t, kAgvHeadSize> head;
    if (frame.size() < head.size())
        return ZQ_LYNSOR_E_PARAMETER;
    if (!ReadPayload(head))
        return ZQ_LYNSOR_E_NET_EXCHANGE;

    ByteReader in(head);
    const uint32_t nBitmap = in.Skip(8).U32Be();
    info.nFrameLen = in.U32Be();
    info.nImageOffset = in.U32Be();
    if (const uint32_t nRet = ReadAroundImage(info, head, frame))
        return nRet;

    // As with most barcode results, there is no trailer here. The bitmap read above only goes to
    // the log.
    ArrangeResult(frame, info.nFrameLen, head.size() + info.nImageOffset, 0);
    info.nResultLen = info.nPayloadTotalLen - info.nFrameLen;
    ZQ_LOG_INFO(m_pDeviceTag, "sdk: recv nEventID[%d] nFrameNum[%lu] nWidth[%d] nHeight[%d] nFrameLen[%d] Bitmap[%x]",
                info.nEventID, info.nFrameNum, info.nWidth, info.nHeight, info.nFrameLen, nBitmap);
    return 0;
}

/// The wire has head, gap, image, rest; the frame gets image, head, gap, rest.
uint32_t CGvmpReader::ReadAroundImage(const GVMP_FRAME_INFO& info, std::span<const uint8_t> head,
                                      std::span<uint8_t> frame)
{
    // Summed in 64 bits, so that two large fields from the wire cannot wrap past the test. The
    // sub-spans below rely on it.
    if (uint64_t{head.size()} + info.nImageOffset + info.nFrameLen > frame.size())
        return ZQ_LYNSOR_E_BAD_PACKET;

    const auto image = frame.first(info.nFrameLen);
    const auto result = frame.subspan(info.nFrameLen);
    const auto gap = result.subspan(head.size(), info.nImageOffset);
    const auto rest = result.subspan(head.size() + gap.size());
    std::ranges::copy(head, result.begin());
    // The reads must follow the order of the wire, not of the frame. With a head of 36 bytes, a
    // gap of 4, an image of 1000 and a payload of 1100, the image fills frame bytes 0 to 999, the
    // head 1000 to 1035, the gap 1036 to 1039 and the rest 1040 to 1099.
    return ReadPayload(gap) && ReadPayload(image) && ReadPayload(rest) ? 0 : ZQ_LYNSOR_E_NET_EXCHANGE;
}

uint32_t CGvmpReader::ReadTrigger(const GVMP_FRAME_INFO& info, GVMP_TRIGGER_INFO& trigger)
{
    std::array<uint8_t, kTriggerSize> payload;
    if (info.nEventID != EVENT_ID_TRIGGER || info.nPayloadTotalLen < payload.size())
    {
        ZQ_LOG_ERROR(m_pDeviceTag, "sdk: ProcessTriggerEvent nEventID[%d] pData[%p] nLen[%d]!", info.nEventID,
                     static_cast<void*>(payload.data()), info.nPayloadTotalLen);
        return ZQ_LYNSOR_E_PARAMETER;
    }
    // The tail is skipped here and not left to the next NextHeader, so a trigger is passed on only
    // once its whole message has arrived.
    if (!ReadPayload(payload) || !SkipPayload())
        return ZQ_LYNSOR_E_NET_EXCHANGE;

    ByteReader in(payload);
    trigger = {};
    trigger.nTriggerIndex = in.U32Be();
    trigger.nTriggerFlag = in.U32Be();
    trigger.nTriggerTimeHigh = in.U32Be();
    trigger.nTriggerTimeLow = in.U32Be();
    trigger.nOriginalTrigger = in.U32Be();
    trigger.nReserved1 = in.U16Be();
    trigger.nIsMainCam = in.U16Be();
    trigger.nllTriggerStartTimeStamp = GetTimeMillis64();
    ZQ_LOG_INFO(m_pDeviceTag,
                "sdk recv cam: nTriggerIndex[%d] nTriggerFlag[%d] nTriggerTimeHigh[%d] nTriggerTimeLow[%d] "
                "nOriginalTrigger[%d] nIsMainCam[%d] nllTriggerStartTimeStamp[%d]",
                trigger.nTriggerIndex, trigger.nTriggerFlag, trigger.nTriggerTimeHigh, trigger.nTriggerTimeLow,
                trigger.nOriginalTrigger, trigger.nIsMainCam, static_cast<int>(trigger.nllTriggerStartTimeStamp));
    return 0;
}

// nBytes may be at most 96, the size of m_held. Only the missing bytes are read, so payload gets
// in here only after a rejected header.
bool CGvmpReader::Hold(size_t nBytes)
{
    while (m_nHeld < nBytes)
    {
        m_source.Await();
        const int nRead = m_source.Read(std::span(m_held).first(nBytes).subspan(m_nHeld));
        if (nRead < 0)
            return false;
        m_nHeld += nRead;
        if (m_nHeld < nBytes)
        {
            ZQ_LOG_TRACE(m_pDeviceTag, "sdk: Get msg head len is [%d] is not eq [%d], so continue!",
                         static_cast<int>(m_nHeld), static_cast<int>(nBytes));
        }
    }
    return true;
}

void CGvmpReader::Release(size_t nBytes)
{
    m_nHeld -= nBytes;
    std::memmove(m_held.data(), m_held.data() + nBytes, m_nHeld);
}

void CGvmpReader::SlideToNextMagic()
{
    // Starts at 1, so that a bad header with a valid magic is not found again, and stops at the
    // latest behind the last held byte. With 44 bytes held and a magic at byte 10, 34 bytes stay
    // and Hold fetches 10 more.
    size_t nStray = 1;
    while (!MayStartMessage(Held().subspan(nStray)))
        ++nStray;
    Release(nStray);
}

bool CGvmpReader::ReadPayload(std::span<uint8_t> buffer)
{
    // The caller must not ask for more than is left, or the count wraps. It falls even when the
    // read fails, but then the connection has ended.
    m_nPayloadLeft -= buffer.size();
    const size_t nFromHeld = std::min(m_nHeld, buffer.size());
    std::copy_n(m_held.begin(), nFromHeld, buffer.begin());
    Release(nFromHeld);

    for (auto rest = buffer.subspan(nFromHeld); !rest.empty();)
    {
        const int nRead = m_source.Read(rest);
        if (nRead < 0)
            return false;
        rest = rest.subspan(nRead);
        // Waits only after a short read; Hold waits first, because a connection may be silent
        // between messages.
        if (!rest.empty())
            m_source.Await();
    }
    return true;
}

bool CGvmpReader::SkipPayload()
{
    std::array<uint8_t, 16384> scratch;
    // ReadPayload lowers the count that ends this loop: 40000 bytes go in steps of 16384, 16384
    // and 7232.
    while (m_nPayloadLeft > 0)
    {
        if (!ReadPayload(std::span(scratch).first(std::min(m_nPayloadLeft, scratch.size()))))
            return false;
    }
    return true;
}
