#include "Modules/Tolvane/ImageProcessMoudle.h"

#include "common/Log.h"
#include "common/Utilities.h"
#include "tolvane/PixelTypes.h"
#include "tolvane/Tolvane.h"

namespace {

constexpr const char* kLibraryName = "libTolvane.so";
constexpr uint32_t kMinJpgQuality = 51;
constexpr uint32_t kMaxJpgQuality = 99;

/// A function that the library lacks stays null.
struct Binding
{
    void* hLibrary = nullptr;
    decltype(&ZQ_QRN_CreateHandle) pfnCreateHandle = nullptr;
    decltype(&ZQ_QRN_DestroyHandle) pfnDestroyHandle = nullptr;
    decltype(&ZQ_QRN_SaveImageEx) pfnSaveImageEx = nullptr;
    decltype(&ZQ_QRN_SaveImageToFileEx2) pfnSaveImageToFileEx2 = nullptr;
    decltype(&ZQ_QRN_Decode) pfnDecode = nullptr;
};

constinit Binding g_media;

template <typename Function>
void Bind(Function& pfn, const char* pName)
{
    pfn = reinterpret_cast<Function>(ZQ_GetProcAddress(g_media.hLibrary, pName));
}

void* OpenMediaLibrary()
{
    if (void* hLibrary = ZQ_LoadLibrary(kLibraryName))
        return hLibrary;

    // The loader's search misses this library's own folder when something stands in for dlopen, as sanitizers do.
    std::string strFolder = "/";
    GetModulePath(strFolder);
    return ZQ_LoadLibrary((strFolder + kLibraryName).c_str());
}

bool IsJpeg(const ZQ_LYNSOR_SAVE_IMAGE_PARAM& param)
{
    return param.enPixelType == ZQ_LYNSOR_PIXEL_JPEG;
}

ZQ_QRN_SAVE_PARAM MakeSaveRecord(const ZQ_LYNSOR_SAVE_IMAGE_PARAM& param, uint32_t enImageType)
{
    ZQ_QRN_SAVE_PARAM save;
    ZQ_ZeroMemory(&save, sizeof save);
    save.nWidth = param.nWidth;
    save.nHeight = param.nHeight;
    save.enPixelType = ImageProcessMoudle::ToMediaPixelType(param.enPixelType);
    save.pData = param.pData;
    save.nDataLen = param.nDataLen;
    save.enImageType = enImageType;
    save.pImageBuffer = param.pImageBuffer;
    save.nBufferSize = param.nBufferSize;
    save.nJpgQuality = param.nJpgQuality;
    save.iMethodValue = param.nMethodValue;
    return save;
}

}  // namespace

uint32_t ImageProcessMoudle::LoadLibrary()
{
    if (!g_media.hLibrary)
        g_media.hLibrary = OpenMediaLibrary();
    if (!g_media.hLibrary)
        return ZQ_LYNSOR_E_LOADLIB;

    Bind(g_media.pfnCreateHandle, "ZQ_QRN_CreateHandle");
    Bind(g_media.pfnDestroyHandle, "ZQ_QRN_DestroyHandle");
    Bind(g_media.pfnSaveImageEx, "ZQ_QRN_SaveImageEx");
    Bind(g_media.pfnSaveImageToFileEx2, "ZQ_QRN_SaveImageToFileEx2");
    Bind(g_media.pfnDecode, "ZQ_QRN_Decode");
    return ZQ_LYNSOR_OK;
}

uint32_t ImageProcessMoudle::FreeLibrary()
{
    if (g_media.hLibrary)
        ZQ_FreeLibrary(g_media.hLibrary);
    g_media = {};
    return ZQ_LYNSOR_OK;
}

int32_t ImageProcessMoudle::ToMediaPixelType(uint64_t nPixelFormat)
{
    for (const auto& type : tolvane::kMediaPixelTypes)
    {
        if (type.nPixelFormat == nPixelFormat)
            return type.nMediaType;
    }
    return -1;
}

int64_t ImageProcessMoudle::FromMediaPixelType(int32_t nMediaType)
{
    for (const auto& type : tolvane::kMediaPixelTypes)
    {
        if (type.nMediaType == nMediaType)
            return type.nPixelFormat;
    }
    return -1;
}

ImageProcessMoudle::~ImageProcessMoudle()
{
    if (m_hMedia && g_media.pfnDestroyHandle)
        g_media.pfnDestroyHandle(m_hMedia);
}

uint32_t ImageProcessMoudle::Init()
{
    if (m_hMedia)
        return ZQ_LYNSOR_OK;
    if (!g_media.pfnCreateHandle)
        return ZQ_LYNSOR_E_NOMODULE;
    m_hMedia = g_media.pfnCreateHandle();
    return m_hMedia ? ZQ_LYNSOR_OK : ZQ_LYNSOR_E_RESOURCE;
}

uint32_t ImageProcessMoudle::SaveJpg(ZQ_LYNSOR_SAVE_IMAGE_PARAM& param)
{
    if (!param.pData || !param.pImageBuffer || param.nJpgQuality < kMinJpgQuality || param.nJpgQuality > kMaxJpgQuality)
        return ZQ_LYNSOR_E_PARAMETER;
    if (!CanSave(param))
        return ZQ_LYNSOR_E_NOMODULE;

    ZQ_QRN_SAVE_PARAM save = MakeSaveRecord(param, ZQ_QRN_IMAGE_JPEG);
    if (const uint32_t nRet = DecodeIfJpeg(param, save))
        return nRet;
    return Encode(save, param);
}

uint32_t ImageProcessMoudle::SaveBmp(ZQ_LYNSOR_SAVE_IMAGE_PARAM& param)
{
    if (!param.pData || !param.pImageBuffer)
    {
        ZQ_LOG_ERROR("", "Save Image Param Error");
        return ZQ_LYNSOR_E_PARAMETER;
    }
    if (!CanSave(param))
    {
        ZQ_LOG_ERROR("", "Tolvane Handle is NULL");
        return ZQ_LYNSOR_E_NOMODULE;
    }

    ZQ_QRN_SAVE_PARAM save = MakeSaveRecord(param, ZQ_QRN_IMAGE_BMP);
    if (const uint32_t nRet = DecodeIfJpeg(param, save))
    {
        ZQ_LOG_ERROR("", "Decode Error, nRet[%08x]", nRet);
        return nRet;
    }
    const uint32_t nRet = Encode(save, param);
    if (nRet == ZQ_LYNSOR_OK)
        return nRet;
    if (!IsJpeg(param))
        ZQ_LOG_ERROR("",
                     "nWidth[%d], nHeight[%d], enPixelType[%08x], nDataLen[%d], nBufferSize[%d], nImageLen[%d], "
                     "nJpgQuality[%d], iMethodValue[%d]",
                     save.nWidth, save.nHeight, save.enPixelType, save.nDataLen, save.nBufferSize, save.nImageLen,
                     save.nJpgQuality, save.iMethodValue);
    ZQ_LOG_ERROR("", "SaveImage Error, nRet[%08x]", nRet);
    return nRet;
}

bool ImageProcessMoudle::CanSave(const ZQ_LYNSOR_SAVE_IMAGE_PARAM& param) const
{
    return m_hMedia && g_media.pfnSaveImageEx && (g_media.pfnDecode || !IsJpeg(param));
}

/// Puts the pixels of a JPEG source in its place, so that the caller's quality applies to such a frame too.
uint32_t ImageProcessMoudle::DecodeIfJpeg(const ZQ_LYNSOR_SAVE_IMAGE_PARAM& param, ZQ_QRN_SAVE_PARAM& save)
{
    if (!IsJpeg(param))
        return ZQ_LYNSOR_OK;

    const uint64_t nColorSize = uint64_t{param.nWidth} * param.nHeight * 3;
    if (nColorSize > UINT32_MAX || !m_decoded.Reserve(std::max<uint64_t>(nColorSize, 1)))
        return ZQ_LYNSOR_E_RESOURCE;

    ZQ_QRN_DECODE_PARAM decode{.pSrcData = param.pData,
                               .nSrcLen = param.nDataLen,
                               .nSrcType = ZQ_QRN_SOURCE_JPEG,
                               .pDstBuffer = m_decoded.Data(),
                               .nDstBufferSize = static_cast<uint32_t>(nColorSize)};
    if (const uint32_t nRet = g_media.pfnDecode(m_hMedia, &decode))
        return nRet;

    save.nWidth = decode.nWidth;
    save.nHeight = decode.nHeight;
    save.enPixelType = decode.enPixelType;
    save.pData = m_decoded.Data();
    save.nDataLen = decode.nDstLen;
    return ZQ_LYNSOR_OK;
}

uint32_t ImageProcessMoudle::Encode(ZQ_QRN_SAVE_PARAM& save, ZQ_LYNSOR_SAVE_IMAGE_PARAM& param)
{
    const uint32_t nRet = g_media.pfnSaveImageEx(m_hMedia, &save);
    if (nRet == ZQ_LYNSOR_OK)
        param.nImageLen = save.nImageLen;
    return nRet;
}
