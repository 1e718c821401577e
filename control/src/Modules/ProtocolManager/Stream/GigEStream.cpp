/*
 * Turns the program's stream calls into calls of the GigE transport library, and the library's
 * frame records into the program's own. Going in, MakeStartParam reduces the device features to a
 * start record; coming out, both frame getters pass a zeroed library record through
 * ConvertFrameInfo. Image and chunk bytes are not copied here, so a frame points into the
 * transport's memory until the matching free call. Library statuses go back to the caller
 * unchanged. SetHandle has to come first: setup, start, payload size and buffer registration
 * return ZQ_LYNSOR_E_CALLORDER while the handle is null.
 */
#include "Modules/ProtocolManager/Stream/GigEStream.h"

#include "Modules/ProtocolManager/LoadLibrary/GigELoadLibrary.h"
#include "common/Log.h"

#include <algorithm>
#include <cstring>

namespace nsZqLynsor {
namespace {

/// A frame may carry chunks that the description file does not list.
constexpr uint32_t kUnlistedChunks = 100;

// Shared by StartGrabbing and GetPayloadSize, so the library works out the size from a record
// built the same way as the one that starts the stream. The chunk count gets 100 added: a
// description file that lists 5 chunks gives 105.
ZQ_GIGE_START_PARAM MakeStartParam(const ZQ_LYNSOR_STREAM_KEY_PARAM& key)
{
    ZQ_GIGE_START_PARAM start{
        .nWidth = key.nWidth,
        .nHeight = key.nHeight,
        .nPixelFormat = key.nPixelFormat,
        .nPayloadSize = static_cast<uint32_t>(key.nPayloadSize),
        .nChunkCount = key.nChunkCount + kUnlistedChunks,
        .nCompressMode = key.nCompressMode,
        .nGvspExtendIdMode = key.nGvspExtendIdMode,
        .nOffsetX = key.nOffsetX,
        .nOffsetY = key.nOffsetY,
        .nRawRunMode = key.nRawRunMode,
    };
    std::ranges::copy(key.chModelName, start.chModelName);
    std::ranges::copy(key.chDeviceVersion, start.chDeviceVersion);
    return start;
}

// Clamps rather than wraps: 70000 becomes 65535, where a plain cast would give 4464.
uint16_t SaturateTo16Bits(uint32_t nValue)
{
    return static_cast<uint16_t>(std::min<uint32_t>(nValue, UINT16_MAX));
}

// Leaves pBufAddr to the callers, which let the library write it directly. The reserved fields and
// the chunk entries past nChunkNum keep what the caller's record held.
void ConvertFrameInfo(const ZQ_GIGE_FRAME_OUT_INFO& source, ZQ_LYNSOR_FRAME_OUT_INFO& info)
{
    info.nWidth = SaturateTo16Bits(source.nWidth);
    info.nHeight = SaturateTo16Bits(source.nHeight);
    info.nPixelType = source.nPixelFormat;
    info.nFrameNum = static_cast<uint32_t>(source.nFrameNum);
    info.nDevTimeStampHigh = source.nDevTimeStampHigh;
    info.nDevTimeStampLow = source.nDevTimeStampLow;
    info.nHostTimeStamp = static_cast<int64_t>(source.nHostTimeStamp);
    info.nFrameLen = source.nFrameLen;

    // From the event id to the lost-packet count the two records are laid out alike.
    constexpr size_t kFirst = offsetof(ZQ_GIGE_FRAME_OUT_INFO, nEventID);
    constexpr size_t kEnd = offsetof(ZQ_GIGE_FRAME_OUT_INFO, nUnparsedChunkNum);
    // By these offsets the range runs from byte 52 to byte 144, so 92 bytes are copied at once. A
    // field changed inside it in one record has to change in the other as well: the asserts catch
    // a shift of either end, but not two fields swapped between them.
    static_assert(kFirst == offsetof(ZQ_LYNSOR_FRAME_OUT_INFO, nEventID));
    static_assert(kEnd == offsetof(ZQ_LYNSOR_FRAME_OUT_INFO, nChunkNum));
    std::memcpy(reinterpret_cast<char*>(&info) + kFirst, reinterpret_cast<const char*>(&source) + kFirst,
                kEnd - kFirst);

    // A null list counts as no chunks, and entries past the array's 131 are dropped: of 140
    // reported, the first 131 are kept.
    info.nChunkNum = source.pChunkList ? std::min(source.nUnparsedChunkNum, kMaxFrameChunks) : 0;
    for (uint32_t i = 0; i < info.nChunkNum; ++i)
    {
        const ZQ_GIGE_CHUNK_ENTRY& chunk = source.pChunkList[i];
        info.stChunks[i] = {chunk.pChunkData, chunk.nChunkID, chunk.nChunkLen};
    }
}

}  // namespace

uint32_t CGigEStream::SetAcquisitionInfo(const ZQ_LYNSOR_ACQUISITION_INFO& info)
{
    if (!m_hTransport)
        return ZQ_LYNSOR_E_CALLORDER;

    const ZQ_GIGE_ACQUISITION_PARAM acquisition{
        .nReserved0 = info.nReserved0,
        .bMultiChannelCamera = info.bMultiChannel,
        .nAllChannelCount = info.nChannelCount,
        .nReserved16 = info.nReserved1,
    };
    return gige::ZQ_GIGE_SetAcquisitionInfo(m_hTransport, &acquisition);
}

uint32_t CGigEStream::StartGrabbing(const ZQ_LYNSOR_STREAM_KEY_PARAM& key)
{
    if (!m_hTransport)
        return ZQ_LYNSOR_E_CALLORDER;

    const ZQ_GIGE_START_PARAM start = MakeStartParam(key);
    ZQ_LOG_INFO(m_deviceId,
                "[GEV]Width[%d], Height[%d], PixelFormat[0x%x], PayloadSize[%d], ChunkCount[%d], CompressMode[%d], "
                "DeviceUptime[%lld]",
                start.nWidth, start.nHeight, start.nPixelFormat, start.nPayloadSize, start.nChunkCount,
                start.nCompressMode, static_cast<long long>(key.nDeviceUptime));
    ZQ_LOG_DEBUG(m_deviceId, "[GEV]DeviceUserID[%s], DeviceFirmwareVersion[%s], DeviceMaxThroughput[%d]", key.chUserID,
                 key.chFirmwareVersion, static_cast<int>(key.nMaxThroughput));
    ZQ_LOG_DEBUG(m_deviceId, "[GEV]OffsetX[%d], OffsetY[%d], AcquisitionMode[%d], TriggerMode[%d], TriggerSource[%d]",
                 key.nOffsetX, key.nOffsetY, key.nAcquisitionMode, key.nTriggerMode, key.nTriggerSource);
    ZQ_LOG_DEBUG(m_deviceId, "[GEV]ResultingFrameRate[%.2f], ExposureTime[%.2f], ExposureAuto[%d]",
                 key.fResultingFrameRate, key.fExposureTime, key.nExposureAuto);
    ZQ_LOG_DEBUG(m_deviceId,
                 "[GEV]GevPAUSEFrameReception[%d], GevLinkSpeed[%d], GevHeartbeatTimeout[%d], GevSCPSPacketSize[%d], "
                 "GevSCPD[%d]",
                 key.bPauseFrameReception, key.nLinkSpeed, key.nHeartbeatTimeout, key.nPacketSize, key.nPacketDelay);
    return gige::ZQ_GIGE_StartAcquisition(m_hTransport, &start);
}

uint32_t CGigEStream::StopAcquisition()
{
    return gige::ZQ_GIGE_StopAcquisition(m_hTransport);
}

uint32_t CGigEStream::SetFastQuit(bool bFastQuit)
{
    m_bFastQuit = bFastQuit;
    return SetFastQuitBits();
}

uint32_t CGigEStream::SetTeardown(bool bTeardown)
{
    m_bTeardown = bTeardown;
    return SetFastQuitBits();
}

// Both flags go out each time, so changing one does not clear the other: with fast quit on,
// SetTeardown(true) sends both bits, and SetTeardown(false) goes back to the frames bit alone.
uint32_t CGigEStream::SetFastQuitBits()
{
    return gige::ZQ_GIGE_SetFastQuit(m_hTransport, (m_bFastQuit ? ZQ_GIGE_FAST_QUIT_FRAMES : 0) |
                                                       (m_bTeardown ? ZQ_GIGE_FAST_QUIT_TEARDOWN : 0));
}

// The record is converted even when the call fails; starting from zeros, it then has no length and
// no chunks unless the library wrote some. The caller has to look at the status before using the
// frame.
uint32_t CGigEStream::GetImageBuffer(ZQ_LYNSOR_FRAME_OUT& frame, uint32_t nTimeoutMs)
{
    ZQ_GIGE_FRAME_OUT_INFO info{};
    const uint32_t nRet = gige::ZQ_GIGE_GetImageBuffer(m_hTransport, &frame.pBufAddr, &info, nTimeoutMs);
    ConvertFrameInfo(info, frame.stFrameInfo);
    return nRet;
}

// The buffer address alone identifies the frame, so the caller must keep the pBufAddr it was lent.
uint32_t CGigEStream::FreeImageBuffer(const ZQ_LYNSOR_FRAME_OUT& frame)
{
    return gige::ZQ_GIGE_FreeImageBuffer(m_hTransport, frame.pBufAddr);
}

// Takes a frame from one result channel; it goes back through MSC_FreeImageBuffer with the same
// channel number.
uint32_t CGigEStream::MSC_GetImageBuffer(ZQ_LYNSOR_FRAME_OUT& frame, uint32_t nChannel, uint32_t nTimeoutMs)
{
    ZQ_GIGE_FRAME_OUT_INFO info{};
    const uint32_t nRet = gige::ZQ_GIGE_MSC_GetImageBuffer(m_hTransport, &frame.pBufAddr, &info, nChannel, nTimeoutMs);
    ConvertFrameInfo(info, frame.stFrameInfo);
    return nRet;
}

uint32_t CGigEStream::MSC_FreeImageBuffer(const ZQ_LYNSOR_FRAME_OUT& frame, uint32_t nChannel)
{
    return gige::ZQ_GIGE_MSC_FreeImageBuffer(m_hTransport, frame.pBufAddr, nChannel);
}

uint32_t CGigEStream::ClearImageBuffer()
{
    return gige::ZQ_GIGE_ClearImageBuffer(m_hTransport);
}

uint32_t CGigEStream::GetValidImageNum(uint32_t* pnCount)
{
    return gige::ZQ_GIGE_GetValidImageNum(m_hTransport, pnCount);
}

uint32_t CGigEStream::SetImageNodeNum(uint32_t nCount)
{
    return gige::ZQ_GIGE_SetImageNodeNum(m_hTransport, nCount);
}

uint32_t CGigEStream::SetGrabStrategy(uint32_t nStrategy)
{
    return gige::ZQ_GIGE_SetGrabStrategy(m_hTransport, nStrategy);
}

uint32_t CGigEStream::GetGrabStrategy(uint32_t* pnStrategy)
{
    return gige::ZQ_GIGE_GetGrabStrategy(m_hTransport, pnStrategy);
}

uint32_t CGigEStream::SetOutputQueueSize(uint32_t nSize)
{
    return gige::ZQ_GIGE_SetOutputQueueSize(m_hTransport, nSize);
}

// Needs a handle but no earlier StartGrabbing: the start record is built for this call alone, and
// nothing is kept from it.
uint32_t CGigEStream::GetPayloadSize(const ZQ_LYNSOR_STREAM_KEY_PARAM& key, uint64_t* pnSize, uint32_t* pnAlignment)
{
    const ZQ_GIGE_START_PARAM start = MakeStartParam(key);
    return m_hTransport ? gige::ZQ_GIGE_GetPayloadSize(m_hTransport, &start, pnSize, pnAlignment)
                        : ZQ_LYNSOR_E_CALLORDER;
}

uint32_t CGigEStream::RegisterBuffer(void* pBuffer, uint64_t nLength, void* pUser)
{
    return m_hTransport ? gige::ZQ_GIGE_RegisterBufferEx(m_hTransport, pBuffer, nLength, pUser) : ZQ_LYNSOR_E_CALLORDER;
}

uint32_t CGigEStream::UnRegisterBuffer(void* pBuffer)
{
    return m_hTransport ? gige::ZQ_GIGE_UnRegisterBuffer(m_hTransport, pBuffer) : ZQ_LYNSOR_E_CALLORDER;
}

}  // namespace nsZqLynsor
