/*
 * Turns results, triggers and smart frames into the bytes that a reader sends. For a result,
 * BodyOf picks the layout by event id and splits the payload where the image belongs; Encode puts
 * the image in between, and EncodeBody leaves it out. Small encoders produce one list entry each,
 * and Each strings them together. Bodies are built before their header, because the header
 * announces their size. The raw forms reuse the same header and head in little-endian order.
 */
#include "simulator/Messages.h"

#include <cmath>

namespace sim {
namespace {

constexpr uint32_t kResultMagic = 0x47564D50;
constexpr uint32_t kTriggerMagic = 0x47564D70;
constexpr uint32_t kSmartMagic = 0x24674D70;
constexpr size_t kWaybillHeadSize = 28;

/// Headers and result heads are big-endian on a result channel and little-endian inside a raw frame.
enum class Road
{
    ResultChannel,
    Raw,
};

/// A payload, whose image lies between the two parts.
struct Body
{
    Bytes beforeImage;
    Bytes afterImage;
};

uint32_t Hundredths(double fValue)
{
    // Rounds to the nearest hundredth, and negative values become two's complement: 1.5 gives 150
    // and -0.5 gives 0xFFFFFFCE.
    return static_cast<uint32_t>(std::lround(fValue * 100));
}

Bytes Header(const Result& result, size_t nPayloadSize, Road road)
{
    const bool bBig = road == Road::ResultChannel;
    // The timestamp goes out as two 32-bit halves, high half first on either road. In a raw frame
    // 0x0000000100000002 is therefore 01 00 00 00 02 00 00 00, which is not a little-endian 64-bit
    // number.
    return CPacket(message::kHeaderSize)
        .Number(0, kResultMagic, 4, bBig)
        .Number(4, nPayloadSize, 4, bBig)
        .Number(8, result.nEventId, 2, bBig)
        .Number(10, result.nChannel, 2, bBig)
        .Number(12, result.nFrame, 4, bBig)
        .Number(20, result.nTimestamp >> 32, 4, bBig)
        .Number(24, result.nTimestamp, 4, bBig)
        .Number(28, result.nWidth, 2, bBig)
        .Number(30, result.nHeight, 2, bBig)
        .Number(32, result.nImageCost, 4, bBig)
        .Number(36, result.nPixelFlag, 2, bBig)
        .Number(38, result.nWholeFlag, 2, bBig)
        .Number(40, result.nNoReads, 2, bBig)
        .Take();
}

/// The result head, followed by what comes before the image.
Bytes WithHead(const Result& result, ByteView rest, Road road, size_t nWaybillOffset = 0)
{
    const bool bBig = road == Road::ResultChannel;
    // The head takes 36 bytes and the rest follows directly. Its size field at 16 counts the rest
    // alone, without the head, the image or anything after the image. The waybill offset is
    // counted from the start of the rest.
    return CPacket()
        .Number(8, result.codes.size(), 4, bBig)
        .Number(12, result.image.size(), 4, bBig)
        .Number(16, rest.size(), 4, bBig)
        .Number(20, result.nTriggerIndex, 4, bBig)
        .Number(24, nWaybillOffset, 4, bBig)
        .Number(28, result.nFalseTrigger, 4, bBig)
        .Number(32, result.nFocusScore, 4, bBig)
        .Append(rest)
        .Take();
}

template <typename Item, typename Encoder>
Bytes Each(const std::vector<Item>& items, Encoder encode)
{
    // Nothing separates the entries, so each must have a fixed size or carry its own lengths. An
    // empty list gives no bytes.
    CPacket packet;
    for (const Item& item : items)
        packet.Append(encode(item));
    return packet.Take();
}

Bytes Concatenated(Bytes first, ByteView second)
{
    return CPacket(std::move(first)).Append(second).Take();
}

template <size_t N, typename Word>
Bytes BigEndianWords(const std::array<Word, N>& words)
{
    CPacket packet;
    // The packet's current size is the next offset, so the words lie end to end. Code entries
    // embed these big-endian words although their other numbers are little-endian.
    for (const Word nWord : words)
        packet.Be32(packet.Size(), nWord);
    return packet.Take();
}

Bytes Corners(const std::array<Point, 4>& corners, bool bBigEndian)
{
    CPacket packet;
    // A corner takes 8 bytes, x before y, so the four fill 32 bytes; corner 2 has x at 16 and y at
    // 20.
    for (size_t i = 0; i < corners.size(); ++i)
        packet.Number(8 * i, corners[i].x, 4, bBigEndian).Number(8 * i + 4, corners[i].y, 4, bBigEndian);
    return packet.Take();
}

/// The 20 bytes from the angle to the sharpness, which all three forms of a code share.
Bytes Measurements(const Code& code)
{
    return CPacket()
        .Le32(0, code.nAngle)
        .Le32(4, code.nTriggerIndex)
        .Le16(12, code.nDeviceValue)
        .Le16(14, code.nPpm)
        .Le16(16, code.nAlgorithmCost)
        .Le16(18, code.nSharpness)
        .Take();
}

Bytes FixedCode(const Code& code)
{
    // The parts must add up: corners fill 268 to 299 and the measurements 300 to 319, giving
    // entries of 320 bytes.
    return CPacket()
        .Le32(0, code.nNumber)
        .Text(4, code.text, 256)
        .Le32(260, code.text.size())
        .Le32(264, code.nType)
        .Put(268, Corners(code.corners, false))
        .Put(300, Measurements(code))
        .Take();
}

Bytes QualityCode(const Code& code)
{
    // The first 300 bytes, from the number to the corners, match the fixed form. The 50 quality
    // words then take 200 bytes, which moves the measurements from 300 to 500. At most one of the
    // flags at 524 and 528 is 1, and both are 0 for a code without quality.
    return CPacket(648)
        .Put(0, Slice(FixedCode(code), 0, 300))
        .Put(300, BigEndianWords(code.qualityWords))
        .Put(500, Measurements(code))
        .Le32(520, code.nScore)
        .Le32(524, code.quality == Quality::Matrix)
        .Le32(528, code.quality == Quality::Linear)
        .Le32(532, code.nTotalCost)
        .Le64(536, code.nTriggerTimeTv)
        .Le64(544, code.nTriggerTimeUtv)
        .Take();
}

Bytes LongCodeWithoutGrades(const Code& code)
{
    // The text follows a fixed part of 328 bytes and is padded, so that the next entry starts
    // aligned. A text of 5 bytes ends at 333 and the entry at 336, while the length at 4 still
    // says 5.
    return CPacket(328)
        .Le32(0, code.nNumber)
        .Le32(4, code.text.size())
        .Le32(8, code.nType)
        .Put(12, Corners(code.corners, false))
        .Put(44, Measurements(code))
        .Le32(64, code.nScore)
        .Le32(68, static_cast<uint32_t>(code.quality))
        .Le32(72, code.nTotalCost)
        .Le16(76, code.nPollingIndex)
        .Le64(80, code.nTriggerTimeTv)
        .Le64(88, code.nTriggerTimeUtv)
        .Le16(96, code.nRoiIndex)
        .Append(View(code.text))
        .PadToWord()
        .Take();
}

Bytes LongCode(const Code& code)
{
    // The 200 bytes of grades are present just for codes with a quality, so the entry's size
    // depends on the quality value at offset 68 as well as on the text length.
    return Concatenated(LongCodeWithoutGrades(code),
                        code.quality == Quality::None ? Bytes() : BigEndianWords(code.qualityWords));
}

Bytes WaybillHead(const Result& result)
{
    // Both counts go here, ahead of the boxes, and they are big-endian even when little-endian
    // code entries come before them.
    return CPacket(kWaybillHeadSize).Be32(8, result.waybills.size()).Be32(12, result.ocrRows.size()).Take();
}

Bytes WaybillBox(const Waybill& waybill)
{
    return CPacket(80)
        .Be32(0, Hundredths(waybill.fCenterX))
        .Be32(4, Hundredths(waybill.fCenterY))
        .Be32(8, Hundredths(waybill.fWidth))
        .Be32(12, Hundredths(waybill.fHeight))
        .Be32(16, Hundredths(waybill.fAngle))
        .Be32(20, Hundredths(waybill.fConfidence))
        .Be32(24, waybill.nOcrRows)
        .Take();
}

Bytes WaybillBlock(const Result& result)
{
    return Concatenated(WaybillHead(result), Each(result.waybills, WaybillBox));
}

Bytes OcrEntry(const OcrRow& row)
{
    // Built like a long code, with 164 fixed bytes, then the text and its padding. These numbers
    // are little-endian, unlike those of the waybill boxes that precede them.
    return CPacket(164)
        .Le32(0, row.nDeviceValue)
        .Le32(4, row.text.size())
        .Le32(8, Hundredths(row.fCharConfidence))
        .Le32(12, row.center.x)
        .Le32(16, row.center.y)
        .Le32(20, row.nWidth)
        .Le32(24, row.nHeight)
        .Le32(28, Hundredths(row.fAngle))
        .Le32(32, Hundredths(row.fDetectionConfidence))
        .Le16(36, row.nAlgorithmCost)
        .Append(View(row.text))
        .PadToWord()
        .Take();
}

Bytes AgvPointEntry(const AgvPoint& point)
{
    return CPacket()
        .Be32(0, point.position.x)
        .Be32(4, point.position.y)
        .Put(8, BigEndianWords(point.color))
        .Be32(24, point.nRadius)
        .Take();
}

Bytes AgvBoxEntry(const AgvBox& box)
{
    return CPacket(Corners(box.corners, true)).Put(32, BigEndianWords(box.color)).Be32(48, box.nEdgeWidth).Take();
}

Bytes AgvBody(const Result& result)
{
    // The position in this array is the block's bit in the presence mask, so the order must stay
    // as it is. For the text, the count is its length in bytes.
    const std::pair<size_t, Bytes> blocks[] = {{result.agvPoints.size(), Each(result.agvPoints, AgvPointEntry)},
                                               {result.agvBoxes.size(), Each(result.agvBoxes, AgvBoxEntry)},
                                               {result.agvText.size(), Copy(View(result.agvText))}};
    constexpr size_t kHeadSize = 24;
    CPacket body(kHeadSize);
    uint32_t nPresent = 0;
    for (size_t i = 0; i < std::size(blocks); ++i)
    {
        if (blocks[i].first == 0)
            continue;
        // Points and text without boxes give bits 0 and 2, a mask of 5. A present block starts
        // with its count; two points take 4 + 2 * 28 = 60 bytes.
        nPresent |= 1u << i;
        body.Be32(body.Size(), blocks[i].first).Append(blocks[i].second);
    }
    // The size at 16 covers the blocks without the 24-byte head, and the image's length is
    // announced separately at 12.
    return body.Be32(8, nPresent).Be32(12, result.image.size()).Be32(16, body.Size() - kHeadSize).Take();
}

Body BodyOf(const Result& result)
{
    constexpr Road kRoad = Road::ResultChannel;
    switch (result.nEventId)
    {
    case message::kCodesWithWaybills:
        return {WithHead(result, Each(result.codes, FixedCode), kRoad), WaybillBlock(result)};
    case message::kCodesWithQuality:
    {
        const Bytes entries = Concatenated(Each(result.codes, QualityCode), Each(result.waybills, WaybillBox));
        // All entries follow the image here, so the head announces a rest of 0 bytes although it
        // still counts the codes.
        return {WithHead(result, {}, kRoad), Concatenated(WaybillHead(result), entries)};
    }
    case message::kLongCodes:
        return {WithHead(result, Each(result.codes, LongCode), kRoad)};
    case message::kLongCodesWithOcr:
    {
        const Bytes codes = Each(result.codes, LongCode);
        const Bytes rest = Concatenated(WaybillBlock(result), Each(result.ocrRows, OcrEntry));
        // The waybill block starts where the codes end, so their encoded size is its offset: 336
        // for a single ungraded code with a text of 5 bytes.
        return {WithHead(result, Concatenated(codes, rest), kRoad, codes.size())};
    }
    case message::kImageOnly:
        return {WithHead(result, {}, kRoad)};
    case message::kAgv:
        return {AgvBody(result)};
    default:
        // Event ids without a case of their own, not just kCodes, get the fixed layout.
        return {WithHead(result, Each(result.codes, FixedCode), kRoad)};
    }
}

}  // namespace

Bytes Encode(const Result& result)
{
    // The announced length must not be 0, although nothing follows.
    if (result.nEventId == message::kHeaderOnly)
        return Header(result, message::kHeaderSize, Road::ResultChannel);

    const Body body = BodyOf(result);
    // The announced size has to include both parts and the image, since all three follow the
    // header.
    const size_t nSize = body.beforeImage.size() + result.image.size() + body.afterImage.size();
    return CPacket(Header(result, nSize, Road::ResultChannel))
        .Append(body.beforeImage)
        .Append(result.image)
        .Append(body.afterImage)
        .Take();
}

Bytes Encode(const Trigger& trigger)
{
    Bytes payload = CPacket()
                        .Be32(0, trigger.nIndex)
                        .Be32(4, trigger.nFlag)
                        .Be64(8, trigger.nTime)
                        .Be32(16, trigger.nOriginal)
                        .Be16(22, trigger.nIsMainCamera)
                        .Take();
    // Pads the 24 bytes of fields with zeros, or cuts them, to the requested size. This comes
    // before the header so that the announced length matches what is sent.
    payload.resize(trigger.nPayloadSize);
    return CPacket(message::kHeaderSize)
        .Be32(0, kTriggerMagic)
        .Be32(4, payload.size())
        .Be16(8, message::kTrigger)
        .Append(payload)
        .Take();
}

Bytes Encode(const SmartFrame& frame)
{
    CPacket packet(message::kSmartHeaderSize);
    packet.Be32(0, kSmartMagic)
        .U8(8, frame.nKind)
        .Be64(12, frame.nBlockId)
        .Be16(38, frame.nPayloadType)
        .Be64(40, frame.nTimestamp)
        .Be32(88, frame.image.size() + frame.result.size());
    // Offset 52 has two meanings: the width for these two types, otherwise the image's length. In
    // the latter case the result's length is the total at 88 minus that value.
    if (frame.nPayloadType == 1 || frame.nPayloadType == 0x4001)
        packet.Be32(48, frame.nPixelFormat).Be32(52, frame.nWidth).Be32(56, frame.nHeight);
    else
        packet.Be32(52, frame.image.size());
    return packet.Append(frame.image).Append(frame.result).Take();
}

Bytes EncodeBody(const Result& result)
{
    const Body body = BodyOf(result);
    // The head inside still announces the image's size, although the image itself is left out.
    return Concatenated(body.beforeImage, body.afterImage);
}

void Stamp(Bytes& encoded, uint32_t nFrame, uint64_t nTimestamp)
{
    // The offsets are those of Header. One big-endian 64-bit write equals its two halves there, so
    // this fits messages from Encode but not the little-endian raw forms.
    encoded = CPacket(std::move(encoded)).Be32(12, nFrame).Be64(20, nTimestamp).Take();
}

Bytes EncodeRawMessage(const Result& result)
{
    const Bytes body = WithHead(result, Each(result.codes, FixedCode), Road::Raw);
    return Concatenated(Header(result, body.size(), Road::Raw), body);
}

Bytes EncodeRawHeaderChunk(const Result& result)
{
    // Encodes the code chunk just to learn its size, so both chunks must be made from the same
    // result to agree.
    return Header(result, EncodeRawCodeChunk(result).size(), Road::Raw);
}

Bytes EncodeRawCodeChunk(const Result& result)
{
    // Grades are left out even for codes that have a quality, so an entry here can be 200 bytes
    // shorter than in a long-code message.
    return WithHead(result, Each(result.codes, LongCodeWithoutGrades), Road::Raw);
}

}  // namespace sim
