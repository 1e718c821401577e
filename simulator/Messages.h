#pragma once

// What a reader pushes over its result channels, as values and as wire bytes.

#include "simulator/Wire.h"

#include <array>

namespace sim {

namespace message {
constexpr uint16_t kCodes = 50000;
constexpr uint16_t kHeaderOnly = 50001;
constexpr uint16_t kCodesWithWaybills = 50004;
constexpr uint16_t kCodesWithQuality = 50005;
constexpr uint16_t kLongCodes = 50006;
constexpr uint16_t kLongCodesWithOcr = 50007;
constexpr uint16_t kImageOnly = 50008;
constexpr uint16_t kAgv = 50009;
constexpr uint16_t kTrigger = 65000;

constexpr size_t kHeaderSize = 44;
constexpr size_t kSmartHeaderSize = 96;
}  // namespace message

struct Point
{
    int32_t x = 0;
    int32_t y = 0;
};

enum class Quality
{
    None,
    Linear,
    Matrix,
};

constexpr uint32_t kCode128 = 128;

/// Each message kind carries the fields that it has room for.
struct Code
{
    std::string text;
    uint32_t nNumber = 0;
    uint32_t nType = kCode128;
    std::array<Point, 4> corners{};
    int32_t nAngle = 0;  ///< Tenths of a degree.
    uint32_t nTriggerIndex = 0;
    uint16_t nDeviceValue = 0;
    uint16_t nPpm = 0;
    uint16_t nAlgorithmCost = 0;
    uint16_t nSharpness = 0;
    int32_t nScore = 0;
    int32_t nTotalCost = 0;
    uint64_t nTriggerTimeTv = 0;
    uint64_t nTriggerTimeUtv = 0;
    uint16_t nPollingIndex = 0;
    uint16_t nRoiIndex = 0;
    Quality quality = Quality::None;
    std::array<uint32_t, 50> qualityWords{};  ///< As on the wire: scores are a hundred times their value.
};

/// Sent in hundredths.
struct Waybill
{
    double fCenterX = 0;
    double fCenterY = 0;
    double fWidth = 0;
    double fHeight = 0;
    double fAngle = 0;
    double fConfidence = 0;
    int32_t nOcrRows = 0;
};

struct OcrRow
{
    std::string text;
    uint32_t nDeviceValue = 0;
    double fCharConfidence = 0;
    Point center;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    double fAngle = 0;
    double fDetectionConfidence = 0;
    uint16_t nAlgorithmCost = 0;
};

struct AgvPoint
{
    Point position;
    std::array<int32_t, 4> color{};
    int32_t nRadius = 0;
};

struct AgvBox
{
    std::array<Point, 4> corners{};
    std::array<int32_t, 4> color{};
    int32_t nEdgeWidth = 0;
};

/// A "GVMP" message. The event id decides which of the lists are sent.
struct Result
{
    uint16_t nEventId = message::kCodes;
    uint16_t nChannel = 0;
    uint32_t nFrame = 0;
    uint64_t nTimestamp = 0;
    uint16_t nWidth = 0;
    uint16_t nHeight = 0;
    uint32_t nImageCost = 0;
    uint16_t nPixelFlag = 0;
    uint16_t nWholeFlag = 0;
    uint16_t nNoReads = 0;

    uint32_t nTriggerIndex = 0;
    uint32_t nFalseTrigger = 0;
    uint32_t nFocusScore = 0;

    std::vector<Code> codes;
    std::vector<Waybill> waybills;  ///< Event 50005 has a settled layout for codes or for waybills, not for both.
    std::vector<OcrRow> ocrRows;

    std::vector<AgvPoint> agvPoints;  ///< An empty AGV block is left out.
    std::vector<AgvBox> agvBoxes;
    std::string agvText;

    Bytes image;
};

/// A "GVMp" message.
struct Trigger
{
    uint32_t nIndex = 0;
    uint32_t nFlag = 0;
    uint64_t nTime = 0;
    uint32_t nOriginal = 0;
    uint16_t nIsMainCamera = 0;
    size_t nPayloadSize = 152;
};

/// A "$gMp" message.
struct SmartFrame
{
    uint8_t nKind = 1;
    uint16_t nPayloadType = 1;  ///< 1 and 0x4001 announce format and size; the other types the image's length.
    uint64_t nBlockId = 0;
    uint64_t nTimestamp = 0;
    uint32_t nPixelFormat = 0x01080001;
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    Bytes image;
    Bytes result;
};

// Whole messages. To tell a lie, patch one: CPacket(Encode(result)).Be32(message::kHeaderSize + 12, nLength).Take().
Bytes Encode(const Result& result);
Bytes Encode(const Trigger& trigger);
Bytes Encode(const SmartFrame& frame);

/// The payload without its image: the chunk that the transport library hands out.
Bytes EncodeBody(const Result& result);

/// Restamps an encoded result, so that a fast sender need not encode each one.
void Stamp(Bytes& encoded, uint32_t nFrame, uint64_t nTimestamp);

// The little-endian forms inside a raw frame; none holds the image.
Bytes EncodeRawMessage(const Result& result);      ///< For the start of the image data.
Bytes EncodeRawHeaderChunk(const Result& result);  ///< Chunk 0x2C2C0101.
Bytes EncodeRawCodeChunk(const Result& result);    ///< Chunk 0x2C2C0102.

}  // namespace sim
