// The delivered images.
#include "Modules/Algorithm/WaybillModule/CodeReaderWayBillModule.h"

#include "Modules/Algorithm/WaybillModule/GrayJpeg.h"
#include "Modules/Algorithm/WaybillModule/ModuleKeys.h"
#include "common/Bmp.h"
#include "common/Log.h"

using namespace nsWaybill;

// Turns a grey cut-out into the bytes the host receives and hooks them to its entry. Gray2Image
// picks raw grey, JPEG or BMP by the output type key; the two encoders write to the shared
// m_jpegBuffer, and Store copies the finished bytes into the slot. The entry merely borrows the
// slot's memory, so the slot must outlive it, and on failure the entry is left as it was.
uint32_t CCodeReaderWayBillModule::Deliver(GrayImage label, WaybillOutImage& slot, ZQ_LYNSOR_WAYBILL_INFO& entry)
{
    if (const uint32_t nRet = Gray2Image(label, slot))
    {
        ZQ_LOG_AS(kLogWarning, "Process", "", "Gray2Image fail[%x]", nRet);
        return nRet;
    }
    entry.pImage = slot.buffer.Data();
    entry.nImageLen = slot.nDataLen;
    return ZQ_LYNSOR_OK;
}

uint32_t CCodeReaderWayBillModule::Gray2Image(GrayImage label, WaybillOutImage& slot)
{
    uint32_t nRet = ZQ_LYNSOR_E_SUPPORT;
    switch (ModuleValue(kKeyOutputImageType))
    {
    case ZQ_LYNSOR_IMAGE_GRAY:
        // The area is the byte count because the rows are packed, one byte to a pixel.
        nRet = Store(__func__, {label.pData, label.GetSize().Area()}, slot);
        break;
    case ZQ_LYNSOR_IMAGE_JPEG:
        nRet = SaveJpg(label, slot);
        if (nRet != ZQ_LYNSOR_OK)
            ZQ_LOG_ERROR("", "Failed SaveJpg, errcode is(%#x) ", nRet);
        break;
    case ZQ_LYNSOR_IMAGE_BMP:
        nRet = SaveBmp(label, slot);
        if (nRet != ZQ_LYNSOR_OK)
            ZQ_LOG_ERROR("", "Failed SaveBmp, errcode is(%#x) ", nRet);
        break;
    }
    return nRet;
}

uint32_t CCodeReaderWayBillModule::SaveJpg(GrayImage label, WaybillOutImage& slot)
{
    size_t nLength = 0;
    if (const uint32_t nRet = EncodeGrayToJpg(label, ModuleValue(kKeyJpgQuality), m_jpegBuffer.Bytes(), nLength))
    {
        ZQ_LOG_ERROR("", "Failed compress, errcode is(%#x) ", nRet);
        return ZQ_LYNSOR_E_CODEC;
    }
    // Only the first nLength bytes are the file; the scratch buffer is sized for the worst case.
    return Store(__func__, m_jpegBuffer.Bytes().first(nLength), slot);
}

uint32_t CCodeReaderWayBillModule::SaveBmp(GrayImage label, WaybillOutImage& slot)
{
    if (!WriteBmp(label.pData, label.nWidth, label.nHeight, 1, m_jpegBuffer.Bytes()))
        return ZQ_LYNSOR_E_PARAMETER;
    return Store(__func__, m_jpegBuffer.Bytes().first(BmpFileSize(label.nWidth, label.nHeight, 1)), slot);
}

uint32_t CCodeReaderWayBillModule::Store(const char* pWriter, std::span<const uint8_t> bytes, WaybillOutImage& slot)
{
    if (!slot.buffer.Reserve(bytes.size()))
    {
        ZQ_LOG_AS(kLogError, pWriter, "", "Failed waybill malloc size[%x]", static_cast<uint32_t>(bytes.size()));
        // Empties the slot, so that an image from an earlier frame cannot pass for this one.
        slot = {};
        return ZQ_LYNSOR_E_RESOURCE;
    }
    std::ranges::copy(bytes, slot.buffer.Data());
    slot.nDataLen = static_cast<uint32_t>(bytes.size());
    return ZQ_LYNSOR_OK;
}
