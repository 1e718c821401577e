/*
 * Implements the C interface of the media library on top of TurboJPEG and a BMP writer. A handle
 * owns a compressor, a decompressor, the pixel converter and one output buffer, and calls reuse
 * them. Saving converts the frame first, then encodes it into the caller's memory or the handle's
 * buffer, and the exported function copies the result or writes it to a file. Such a result is
 * only a view, so it must be used up before the next call on that handle.
 */
#include "tolvane/Tolvane.h"

#include "ZqLynsor.h"
#include "common/Bmp.h"
#include "common/ByteReader.h"
#include "tolvane/Converter.h"
#include "tolvane/PixelTypes.h"

#include <cstdio>
#include <memory>
#include <turbojpeg.h>

namespace tolvane {
namespace {

// The largest side that libjpeg accepts. The test against it also keeps the casts to int in
// EncodeJpeg lossless.
constexpr uint32_t kMaxJpegSide = 65500;

using Codec = std::unique_ptr<void, int (*)(tjhandle)>;

class CMediaHandle
{
public:
    // TurboJPEG returns null when it cannot set up a codec, and a handle needs both.
    bool IsReady() const { return m_encoder && m_decoder; }

    uint32_t Decode(ZQ_QRN_DECODE_PARAM& param);

    /// The image lands in the preferred buffer when that is surely large enough, otherwise in this object's own.
    uint32_t Encode(const ZQ_QRN_SAVE_PARAM& param, std::span<uint8_t> preferred, ByteView& image);

private:
    uint32_t EncodeJpeg(const Picture& picture, uint32_t nQuality, std::span<uint8_t> preferred, ByteView& image);
    uint32_t EncodeBmp(const Picture& picture, std::span<uint8_t> preferred, ByteView& image);
    uint8_t* ChooseOutput(std::span<uint8_t> preferred, size_t nWorstSize);

    Codec m_encoder{tjInitCompress(), tjDestroy};
    Codec m_decoder{tjInitDecompress(), tjDestroy};
    CConverter m_converter;
    CAlignedBuffer m_encoded;
};

uint32_t CMediaHandle::Decode(ZQ_QRN_DECODE_PARAM& param)
{
    if (!param.pSrcData || !param.pDstBuffer)
        return ZQ_LYNSOR_E_PARAMETER;

    // The header goes into locals, and the record's output fields are filled only after the whole
    // image has been decoded.
    int nWidth = 0;
    int nHeight = 0;
    int nSubsampling = 0;
    int nColourSpace = 0;
    if (tjDecompressHeader3(m_decoder.get(), param.pSrcData, param.nSrcLen, &nWidth, &nHeight, &nSubsampling,
                            &nColourSpace) != 0 ||
        nWidth <= 0 || nHeight <= 0)
    {
        m_decoder.reset(tjInitDecompress());  // A refused header leaves the decoder in the middle of that image.
        return ZQ_LYNSOR_E_CODEC;
    }

    const bool bGrey = nColourSpace == TJCS_GRAY;
    // Computed in 64 bits because 3 x 65535 x 65535 exceeds 32. A 640 x 480 colour image needs
    // 921600 bytes. Once the length fits the 32-bit buffer size, the cast further down loses
    // nothing.
    const uint64_t nLength = uint64_t{bGrey ? 1u : 3u} * nWidth * nHeight;
    if (nLength > param.nDstBufferSize)
        return ZQ_LYNSOR_E_BUFSMALL;
    // A pitch of 0 means rows without gaps. The flags turn damaged data into an error instead of a
    // partly wrong picture, and limit the number of scans in a progressive image. After a failure
    // the buffer may already hold some rows.
    if (tjDecompress2(m_decoder.get(), param.pSrcData, param.nSrcLen, param.pDstBuffer, nWidth, 0, nHeight,
                      bGrey ? TJPF_GRAY : TJPF_RGB, TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0)
        return ZQ_LYNSOR_E_CODEC;

    param.nWidth = nWidth;
    param.nHeight = nHeight;
    param.nDstLen = static_cast<uint32_t>(nLength);
    param.enPixelType = bGrey ? kMediaMono8 : kMediaRgb8;
    return ZQ_LYNSOR_OK;
}

uint32_t CMediaHandle::Encode(const ZQ_QRN_SAVE_PARAM& param, std::span<uint8_t> preferred, ByteView& image)
{
    // Checked before the conversion, so that an unsupported image type costs no work on the
    // pixels.
    if (param.enImageType != ZQ_QRN_IMAGE_JPEG && param.enImageType != ZQ_QRN_IMAGE_BMP)
        return ZQ_LYNSOR_E_SUPPORT;
    Picture picture{};
    // A nonzero status is an error; this relies on ZQ_LYNSOR_OK being 0.
    if (const uint32_t nRet = m_converter.Convert(param, picture))
        return nRet;
    return param.enImageType == ZQ_QRN_IMAGE_JPEG ? EncodeJpeg(picture, param.nJpgQuality, preferred, image)
                                                  : EncodeBmp(picture, preferred, image);
}

uint32_t CMediaHandle::EncodeJpeg(const Picture& picture, uint32_t nQuality, std::span<uint8_t> preferred,
                                  ByteView& image)
{
    if (nQuality < 1 || nQuality > 100 || picture.nWidth > kMaxJpegSide || picture.nHeight > kMaxJpegSide)
        return ZQ_LYNSOR_E_PARAMETER;

    const bool bGrey = picture.nBytesPerPixel == 1;
    const int nWidth = static_cast<int>(picture.nWidth);
    const int nHeight = static_cast<int>(picture.nHeight);
    // Colour is kept at full resolution, without chroma subsampling.
    const int nSubsampling = bGrey ? TJSAMP_GRAY : TJSAMP_444;
    unsigned long nLength = tjBufSize(nWidth, nHeight, nSubsampling);  // TurboJPEG assumes this much room.
    uint8_t* pOutput = ChooseOutput(preferred, nLength);
    if (!pOutput)
        return ZQ_LYNSOR_E_RESOURCE;
    // TurboJPEG must not reallocate, since the output is either the caller's memory or this
    // object's buffer. nLength goes in as the room available and comes back as the bytes written.
    if (tjCompress2(m_encoder.get(), picture.pPixels, nWidth, 0, nHeight, bGrey ? TJPF_GRAY : TJPF_BGR, &pOutput,
                    &nLength, nSubsampling, static_cast<int>(nQuality), TJFLAG_NOREALLOC) != 0)
        return ZQ_LYNSOR_E_CODEC;
    image = {pOutput, nLength};
    return ZQ_LYNSOR_OK;
}

uint32_t CMediaHandle::EncodeBmp(const Picture& picture, std::span<uint8_t> preferred, ByteView& image)
{
    // The size of a BMP is known exactly beforehand, so here the worst size is also the final one.
    const uint64_t nLength = BmpFileSize(picture.nWidth, picture.nHeight, picture.nBytesPerPixel);
    uint8_t* pOutput = ChooseOutput(preferred, nLength);
    if (!pOutput)
        return ZQ_LYNSOR_E_RESOURCE;
    if (!WriteBmp(picture.pPixels, picture.nWidth, picture.nHeight, picture.nBytesPerPixel, {pOutput, nLength}))
        return ZQ_LYNSOR_E_PARAMETER;
    image = {pOutput, nLength};
    return ZQ_LYNSOR_OK;
}

uint8_t* CMediaHandle::ChooseOutput(std::span<uint8_t> preferred, size_t nWorstSize)
{
    // The choice rests on the worst case, not the final size. If a JPEG might take 1000 bytes and
    // the caller offers 800, it is encoded in m_encoded; should it end up at 600,
    // ZQ_QRN_SaveImageEx still copies it over.
    if (preferred.size() >= nWorstSize)
        return preferred.data();
    return m_encoded.Reserve(nWorstSize) ? m_encoded.Data() : nullptr;
}

bool WriteFile(const char* pPath, ByteView bytes)
{
    // With glibc the "e" closes the file on exec, so that child processes do not inherit it.
    FILE* pFile = std::fopen(pPath, "wbe");
    if (!pFile)
        return false;
    const bool bWritten = std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    // fclose comes first in the condition so that it runs even after a short write. Its result
    // counts as well, because buffered bytes may fail only when they are flushed there.
    return std::fclose(pFile) == 0 && bWritten;
}

}  // namespace
}  // namespace tolvane

using tolvane::CMediaHandle;

void* ZQ_QRN_CreateHandle()
{
    std::unique_ptr<CMediaHandle> handle(new (std::nothrow) CMediaHandle);
    // If a codec is missing, the unique_ptr destroys the half-ready object and the caller gets
    // null.
    return handle && handle->IsReady() ? handle.release() : nullptr;
}

uint32_t ZQ_QRN_DestroyHandle(void* handle)
{
    if (!handle)
        return ZQ_LYNSOR_E_HANDLE;
    // The pointer must come from ZQ_QRN_CreateHandle, as the cast cannot check it.
    delete static_cast<CMediaHandle*>(handle);
    return ZQ_LYNSOR_OK;
}

uint32_t ZQ_QRN_Decode(void* handle, ZQ_QRN_DECODE_PARAM* pParam)
{
    if (!handle)
        return ZQ_LYNSOR_E_HANDLE;
    return pParam ? static_cast<CMediaHandle*>(handle)->Decode(*pParam) : ZQ_LYNSOR_E_PARAMETER;
}

uint32_t ZQ_QRN_SaveImageEx(void* handle, ZQ_QRN_SAVE_PARAM* pParam)
{
    if (!handle)
        return ZQ_LYNSOR_E_HANDLE;
    if (!pParam || !pParam->pImageBuffer)
        return ZQ_LYNSOR_E_PARAMETER;

    const std::span output(pParam->pImageBuffer, pParam->nBufferSize);
    ByteView image;
    if (const uint32_t nRet = static_cast<CMediaHandle*>(handle)->Encode(*pParam, output, image))
        return nRet;
    // Possible only when the image lies in the handle's own buffer. The test has to precede the
    // copy, and nImageLen stays as it was on this path.
    if (image.size() > output.size())
        return ZQ_LYNSOR_E_BUFSMALL;
    // Equal pointers mean that the image was encoded in place and nothing has to move.
    if (image.data() != output.data())
        std::copy(image.begin(), image.end(), output.begin());
    pParam->nImageLen = static_cast<uint32_t>(image.size());
    return ZQ_LYNSOR_OK;
}

uint32_t ZQ_QRN_SaveImageToFileEx2(void* handle, ZQ_QRN_SAVE_PARAM* pParam, const char* pPath)
{
    if (!handle)
        return ZQ_LYNSOR_E_HANDLE;
    if (!pParam || !pPath)
        return ZQ_LYNSOR_E_PARAMETER;

    ByteView image;
    // An empty preferred span sends the image to the handle's buffer, so the record's pImageBuffer
    // may be null here.
    if (const uint32_t nRet = static_cast<CMediaHandle*>(handle)->Encode(*pParam, {}, image))
        return nRet;
    if (!tolvane::WriteFile(pPath, image))
        return ZQ_LYNSOR_E_LOCAL_FILE;
    // Set only after the file has been written and closed without error.
    pParam->nImageLen = static_cast<uint32_t>(image.size());
    return ZQ_LYNSOR_OK;
}
