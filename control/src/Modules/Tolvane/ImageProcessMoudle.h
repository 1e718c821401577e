#pragma once

#include "ZqLynsor.h"
#include "common/AlignedBuffer.h"

struct ZQ_QRN_SAVE_PARAM;

/// One handle's use of the media library libTolvane, which may be absent.
class ImageProcessMoudle
{
public:
    // The binding is the process's. The caller holds the init mutex, and no object exists when it is freed.
    static uint32_t LoadLibrary();
    static uint32_t FreeLibrary();

    /// The media library's number for a GigE Vision pixel format and back; -1 for one that the other side lacks.
    static int32_t ToMediaPixelType(uint64_t nPixelFormat);
    static int64_t FromMediaPixelType(int32_t nMediaType);

    ImageProcessMoudle() = default;
    ~ImageProcessMoudle();
    ImageProcessMoudle(const ImageProcessMoudle&) = delete;
    ImageProcessMoudle& operator=(const ImageProcessMoudle&) = delete;

    uint32_t Init();
    uint32_t SaveJpg(ZQ_LYNSOR_SAVE_IMAGE_PARAM& param);
    uint32_t SaveBmp(ZQ_LYNSOR_SAVE_IMAGE_PARAM& param);

private:
    bool CanSave(const ZQ_LYNSOR_SAVE_IMAGE_PARAM& param) const;
    uint32_t DecodeIfJpeg(const ZQ_LYNSOR_SAVE_IMAGE_PARAM& param, ZQ_QRN_SAVE_PARAM& save);
    uint32_t Encode(ZQ_QRN_SAVE_PARAM& save, ZQ_LYNSOR_SAVE_IMAGE_PARAM& param);

    void* m_hMedia = nullptr;
    CAlignedBuffer m_decoded;
};
