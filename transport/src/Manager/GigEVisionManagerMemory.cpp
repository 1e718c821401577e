#include "Manager/GigEVisionManager.h"

#include "common/Log.h"
#include "common/Unzip.h"

namespace {

constexpr uint32_t kMaxDescriptionLength = 16 << 20;
constexpr uint32_t kRegisterSize = sizeof(uint32_t);

std::span<uint8_t> AsBuffer(void* pBuffer, uint32_t nLength)
{
    return {static_cast<uint8_t*>(pBuffer), nLength};
}

}  // namespace

uint32_t CGigEVisionManager::GiGEVision_ReadReg(void* pBuffer, uint32_t nAddress, uint32_t nLength)
{
    if (!pBuffer || nLength > kRegisterSize)
        return ZQ_LYNSOR_E_PARAMETER;
    uint32_t nValue = 0;
    const uint32_t nRet = DeviceCommand([&] { return m_pGvcp->ReadRegValue(nAddress, &nValue); });
    if (nRet == 0)
        std::memcpy(pBuffer, &nValue, nLength);
    return nRet;
}

uint32_t CGigEVisionManager::GiGEVision_WriteReg(const void* pBuffer, uint32_t nAddress, uint32_t nLength)
{
    if (!pBuffer || nLength > kRegisterSize)
        return ZQ_LYNSOR_E_PARAMETER;
    std::array<uint8_t, kRegisterSize> image{};
    std::memcpy(image.data(), pBuffer, nLength);
    return DeviceCommand([&] { return m_pGvcp->GVCP_WriteReg(nAddress, ByteReader(image).U32Be()); });
}

uint32_t CGigEVisionManager::GiGEVision_ReadMem(void* pBuffer, uint32_t nAddress, uint32_t nLength)
{
    if (!pBuffer)
        return ZQ_LYNSOR_E_PARAMETER;
    return DeviceCommand([&] { return m_pGvcp->GVCP_ReadMem(nAddress, AsBuffer(pBuffer, nLength)); });
}

uint32_t CGigEVisionManager::GiGEVision_WriteMem(const void* pBuffer, uint32_t nAddress, uint32_t nLength)
{
    if (!pBuffer)
        return ZQ_LYNSOR_E_PARAMETER;
    return DeviceCommand([&] { return m_pGvcp->GVCP_WriteMem(nAddress, AsBytes(pBuffer, nLength)); });
}

void CGigEVisionManager::PortReadCallBack(uint32_t nAddress, uint32_t nLength, void* pBuffer,
                                          CGigEVisionManager* pManager)
{
    if (!pManager || !pBuffer)
        return;
    if (nLength > kRegisterSize)
    {
        pManager->GiGEVision_ReadMem(pBuffer, nAddress, nLength);
    }
    else if (uint32_t nValue = 0; pManager->m_pGvcp->ReadRegValue(nAddress, &nValue) == 0)
    {
        nValue = __builtin_bswap32(nValue);
        std::memcpy(pBuffer, &nValue, nLength);
    }
}

void CGigEVisionManager::PortWriteCallBack(uint32_t nAddress, uint32_t nLength, const void* pBuffer,
                                           CGigEVisionManager* pManager)
{
    if (!pManager)
        return;
    if (nLength > kRegisterSize)
        pManager->GiGEVision_WriteMem(pBuffer, nAddress, nLength);
    else
        pManager->GiGEVision_WriteReg(pBuffer, nAddress, nLength);
}

uint32_t CGigEVisionManager::SetStreamPacketSize(uint16_t nSize)
{
    return m_pGvcp->GVCP_WriteReg(kRegStreamPacketSize, kPacketSizeDoNotFragment | nSize);
}

uint32_t CGigEVisionManager::GetStreamPacketSize(uint32_t* pnSize)
{
    const uint32_t nRet = m_pGvcp->ReadRegValue(kRegStreamPacketSize, pnSize);
    if (nRet == 0)
        *pnSize &= UINT16_MAX;
    return nRet;
}

/// Reads the file that m_stXmlInfo names, unless a copy is held.
uint32_t CGigEVisionManager::GiGEVision_LoadXML()
{
    if (!m_xmlFile.empty())
        return 0;

    const uint32_t nLength = m_stXmlInfo.nLength;
    if (nLength == 0 || nLength > kMaxDescriptionLength || nLength - 1 > UINT32_MAX - m_stXmlInfo.nAddress)
    {
        ZQ_LOG_ERROR(m_deviceTag, "Get XML failed! XMLDataLen[%d], ReadDataLen[%d]", nLength, 0);
        return ZQ_LYNSOR_E_BAD_PACKET;
    }

    std::vector<uint8_t> file(nLength);
    const uint32_t nRet = m_pGvcp->GVCP_ReadMem(m_stXmlInfo.nAddress, file);
    if (nRet == 0)
        m_xmlFile = std::move(file);
    return nRet;
}

uint32_t CGigEVisionManager::GiGEVision_GetGenICamXML(void* pBuffer, uint32_t nBufferSize, uint32_t* pnLength)
{
    if (!pBuffer || !pnLength)
        return ZQ_LYNSOR_E_PARAMETER;

    XmlInfo current;
    if (const uint32_t nRet = m_pGvcp->GetXmlInfo(current))
    {
        ZQ_LOG_ERROR(m_deviceTag, "[GiGEVision_GetGenICamXML] Get Local Xml Info Failed, nRet[%#X]", nRet);
        return nRet;
    }
    if (current.nLength != 0 && current != m_stXmlInfo)
    {
        m_stXmlInfo = std::move(current);
        m_xmlFile.clear();
    }
    if (const uint32_t nRet = GiGEVision_LoadXML())
        return nRet;

    if (m_stXmlInfo.bZipped)
        return UnzipXml(m_xmlFile, AsBuffer(pBuffer, nBufferSize), *pnLength);
    if (m_xmlFile.size() > nBufferSize)
        return ZQ_LYNSOR_E_PARAMETER;
    std::memcpy(pBuffer, m_xmlFile.data(), m_xmlFile.size());
    *pnLength = m_stXmlInfo.nLength;
    return 0;
}

uint32_t CGigEVisionManager::UnzipXml(ByteView archive, std::span<uint8_t> buffer, uint32_t& nLength)
{
    const auto [status, nSize] = UnzipFirstEntry(archive, buffer);
    if (status == UnzipStatus::OutputTooSmall && nSize <= UINT32_MAX)
    {
        nLength = static_cast<uint32_t>(nSize);
        return ZQ_LYNSOR_E_BUFSMALL;
    }
    if (status != UnzipStatus::Done)
        return ZQ_LYNSOR_E_BAD_PACKET;
    nLength = static_cast<uint32_t>(nSize - CutXmlDeclaration(buffer.first(nSize)));
    return 0;
}
