#pragma once

#include "Modules/ProtocolManager/Stream/FrameRecords.h"
#include "ZqLynsor.h"
#include "common/ByteReader.h"

/**
 * Turns what a code reader sends about one frame into the public records.
 *
 * The frame record and the areas it points to must be clear. A message that announces more than it holds gives
 * ZQ_LYNSOR_E_BAD_PACKET and leaves the whole entries before that point, with counts to match.
 *
 * On a result channel the heads, boxes, quality blocks and AGV messages are big-endian, but the entries of codes and
 * OCR rows little-endian. In the raw stream everything is little-endian.
 */
class CResultParser
{
public:
    /// The two texts are for the log.
    CResultParser(const char* pDevID, const char* pSerialNumber, ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame);

    /// A frame of a result channel, whose first chunk is the message without its image.
    uint32_t ParseGvmpData(const ZQ_LYNSOR_FRAME_OUT_INFO& info);

    /// A frame of the raw stream, whose result is in its chunks or else at the start of its image.
    uint32_t ParseGvspData(const uint8_t* pImage, const ZQ_LYNSOR_FRAME_OUT_INFO& info);

private:
    using ReadCodeFn = void (*)(ByteReader& in, ZQ_LYNSOR_CODE_INFO& code);
    struct ResultHead;
    struct RawHeader;

    void TakeImageInfo(const ZQ_LYNSOR_FRAME_OUT_INFO& info);
    void TakeResultHead(const ResultHead& head);
    void TakeRawHeader(const RawHeader& header);

    uint32_t ProcessBcrEvent(uint32_t nEventID, ByteView body);
    void LogCodeCount(uint32_t nAnnounced) const;
    void ReadCodes(ByteReader& in, uint32_t nAnnounced, ReadCodeFn pfnReadCode);
    void ReadWaybills(ByteReader& in);
    void LogWaybill(uint32_t nIndex) const;
    void ReadOcrRows(ByteReader& in, uint32_t nAnnounced);

    uint32_t ProcessAgvEvent(ByteView body);
    void ReadAgvPoints(ByteReader& in);
    void ReadAgvBoxes(ByteReader& in);
    void ReadAgvString(ByteReader& in);

    uint32_t ParseBcrInfo(ByteView message);
    uint32_t ParseChunkDataInfo(std::span<const ZQ_LYNSOR_CHUNK_ENTRY> chunks);
    uint32_t ParseHeaderChunk(ByteView chunk);
    uint32_t ParseRawCodes(ByteView body, ReadCodeFn pfnReadCode);
    bool CheckMagic(const RawHeader& header) const;

    const char* const m_pDevID;
    const char* const m_pSerialNumber;
    ZQ_LYNSOR_CODEREADER_FRAME_INFO& m_frame;
};
