#pragma once

#include "ZQGigEVision.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

constexpr uint32_t kGvmpResultMagic = 0x47564D50;   // "GVMP"
constexpr uint32_t kGvmpTriggerMagic = 0x47564D70;  // "GVMp"
constexpr uint32_t kGvmpSmartMagic = 0x24674D70;    // "$gMp"
constexpr uint32_t kGvmpMaxPayload = 0xF00000;

/// What is known of one message. It travels with the frame, so the chunk entry is valid while the frame is lent.
struct GVMP_FRAME_INFO
{
    uint32_t nImageOffset;
    uint32_t nWidth;
    uint32_t nHeight;
    uint32_t nPixelFormat;
    uint64_t nFrameNum;
    uint32_t nDevTimeStampHigh;
    uint32_t nDevTimeStampLow;
    uint64_t nHostTimeStamp;
    uint32_t nFrameLen;
    uint32_t nEventID;
    uint32_t nPackageIndex;
    uint32_t nChannelID;
    uint32_t nImageCost;
    uint32_t nWholeFlag;
    uint32_t nFlaseTrigger;
    uint32_t nNoReadNum;
    uint32_t nPixelFlag;
    uint32_t barcodenum;
    uint32_t nFocusScore;
    uint32_t nHeaderType;
    uint32_t nPayloadTotalLen;
    uint32_t nResultOffset;
    uint32_t nResultLen;
    ZQ_GIGE_CHUNK_ENTRY stChunk;
};

/// The image size of the acquisition, for "$gMp" frames that carry none. A start may change it at any time.
struct GvmpImageSize
{
    std::atomic<uint32_t> nWidth{0};
    std::atomic<uint32_t> nHeight{0};
};

/// The bytes of one connection.
class IGvmpSource
{
public:
    /// Returns when there is something to read, or the connection has ended.
    virtual void Await() {}

    /// The buffer's length, fewer bytes when the peer stalls, or a negative value once the connection has ended.
    virtual int Read(std::span<uint8_t> buffer) = 0;

protected:
    ~IGvmpSource() = default;
};

/**
 * Cuts a connection's bytes into messages.
 *
 * Each NextHeader is followed by at most one of ReadFrame and ReadTrigger; what they leave of the payload is skipped.
 * Both give ZQ_LYNSOR_E_NET_EXCHANGE when the connection ends in mid-message.
 */
class CGvmpReader
{
public:
    CGvmpReader(IGvmpSource& source, const GvmpImageSize& imageSize, const char* pDeviceTag);

    /// Finds the next message that has a payload; false once the connection has ended.
    bool NextHeader(GVMP_FRAME_INFO& info);

    /// Reads the payload straight into its place in `frame`, which holds nPayloadTotalLen bytes: the image first and
    /// the result behind it.
    uint32_t ReadFrame(GVMP_FRAME_INFO& info, std::span<uint8_t> frame);

    uint32_t ReadTrigger(const GVMP_FRAME_INFO& info, GVMP_TRIGGER_INFO& trigger);

private:
    static constexpr size_t kMsgHeaderSize = 44;  // GVMP_MSG_HEADER
    static constexpr size_t kScHeaderSize = 96;   // GVMP_SC_HEADER

    uint32_t CheckHeader(GVMP_FRAME_INFO& info) const;
    uint32_t ParseIDHeader(GVMP_FRAME_INFO& info) const;
    uint32_t ParseSCHeader(GVMP_FRAME_INFO& info) const;

    uint32_t ParseIDPayload(GVMP_FRAME_INFO& info, std::span<uint8_t> frame);
    uint32_t ParseSCPayload(const GVMP_FRAME_INFO& info, std::span<uint8_t> frame);
    uint32_t ProcessBcrEvent(GVMP_FRAME_INFO& info, std::span<uint8_t> frame);
    uint32_t ProcessAgvEvent(GVMP_FRAME_INFO& info, std::span<uint8_t> frame);
    uint32_t ReadAroundImage(const GVMP_FRAME_INFO& info, std::span<const uint8_t> head, std::span<uint8_t> frame);
    uint32_t ArrangeWaybillResult(const GVMP_FRAME_INFO& info, std::span<uint8_t> frame) const;

    std::span<const uint8_t> Held() const { return std::span(m_held).first(m_nHeld); }
    bool Hold(size_t nBytes);
    void Release(size_t nBytes);
    void SlideToNextMagic();
    bool ReadPayload(std::span<uint8_t> buffer);
    bool SkipPayload();

    IGvmpSource& m_source;
    const GvmpImageSize& m_imageSize;
    const char* m_pDeviceTag;

    /// Read but not yet consumed. After a bad long header this can reach into the next message's payload.
    std::array<uint8_t, kScHeaderSize> m_held{};
    size_t m_nHeld = 0;
    size_t m_nPayloadLeft = 0;
};
