// libTolvane, the media library: decodes JPEG and writes pictures as JPEG or BMP. The control library loads it by
// name. Its statuses are ZQ_LYNSOR_E_* values, since they reach the application unchanged.
#pragma once

#include <cstdint>

constexpr uint32_t ZQ_QRN_IMAGE_BMP = 0;
constexpr uint32_t ZQ_QRN_IMAGE_JPEG = 1;
constexpr uint32_t ZQ_QRN_SOURCE_JPEG = 1;

struct ZQ_QRN_DECODE_PARAM
{
    const uint8_t* pSrcData;
    uint32_t nSrcLen;
    uint32_t nSrcType;  ///< ZQ_QRN_SOURCE_JPEG
    uint32_t nWidth;    ///< Out.
    uint32_t nHeight;   ///< Out.
    uint8_t* pDstBuffer;
    uint32_t nDstBufferSize;
    uint32_t nDstLen;     ///< Out.
    int32_t enPixelType;  ///< Out: the media type of Mono8 or RGB8.
    uint32_t nReserved[9];
};

struct ZQ_QRN_SAVE_PARAM
{
    uint32_t nWidth;
    uint32_t nHeight;
    int32_t enPixelType;  ///< A media type of PixelTypes.h.
    const uint8_t* pData;
    uint32_t nDataLen;
    uint32_t enImageType;  ///< ZQ_QRN_IMAGE_*
    uint8_t* pImageBuffer;
    uint32_t nImageLen;  ///< Out.
    uint32_t nBufferSize;
    uint32_t nJpgQuality;   ///< 1 to 100.
    uint32_t iMethodValue;  ///< Has no effect: Bayer patterns are always interpolated bilinearly.
    uint32_t nReserved[8];
};

#pragma GCC visibility push(default)
extern "C" {

/// A handle serves one call at a time. Null without memory.
void* ZQ_QRN_CreateHandle();
uint32_t ZQ_QRN_DestroyHandle(void* handle);

uint32_t ZQ_QRN_Decode(void* handle, ZQ_QRN_DECODE_PARAM* pParam);
uint32_t ZQ_QRN_SaveImageEx(void* handle, ZQ_QRN_SAVE_PARAM* pParam);
/// Writes to a file in place of the record's buffer.
uint32_t ZQ_QRN_SaveImageToFileEx2(void* handle, ZQ_QRN_SAVE_PARAM* pParam, const char* pPath);
}
#pragma GCC visibility pop
