// CGigEDevice: description files, feature sets and firmware.
#include "Modules/ProtocolManager/Device/GigEDevice.h"

#include "Modules/ProtocolManager/Base/Common.h"
#include "common/Log.h"

namespace nsZqLynsor {
namespace {

constexpr uint32_t kMaxZippedSize = 204800;

constexpr int64_t kDebugUrlAddress = 0x11340;
constexpr int64_t kDefaultDebugUrlSize = 64;
constexpr int64_t kMaxDebugUrlSize = 4096;

std::span<uint8_t> CallersBuffer(void* pBuffer, uint32_t nSize)
{
    return {static_cast<uint8_t*>(pBuffer), pBuffer ? nSize : 0};
}

uint32_t HandOutText(ByteView text, std::span<uint8_t> output, uint32_t& nLength, bool bLengthOnly)
{
    nLength = static_cast<uint32_t>(text.size());
    if (output.size() < text.size())
        return bLengthOnly ? ZQ_LYNSOR_OK : ZQ_LYNSOR_E_PARAMETER;
    std::ranges::copy(text, output.begin());
    return ZQ_LYNSOR_OK;
}

}  // namespace

uint32_t CGigEDevice::GetGenICamXML(void* pBuffer, uint32_t nBufferSize, uint32_t* pnLength, bool bLengthOnly)
{
    const std::lock_guard lock(m_mutex);
    uint32_t nRet = pnLength ? FetchDescription() : ZQ_LYNSOR_E_PARAMETER;
    if (nRet == ZQ_LYNSOR_OK)
        nRet =
            HandOutText(m_xml.Bytes().first(m_nXmlLength), CallersBuffer(pBuffer, nBufferSize), *pnLength, bLengthOnly);
    return LogOutcome(__func__, "Get XML failed! Ret[0x%x]", "Get XML success!", nRet);
}

/// The buffers are never cleared, so only the pages that the file fills take memory.
uint32_t CGigEDevice::FetchDescription()
{
    if (!m_xml.Reserve(kMaxDescriptionSize) || !m_zip.Reserve(kMaxZippedSize))
        return ZQ_LYNSOR_E_RESOURCE;

    if (CallTransport(State::Initialised, gige::ZQ_GIGE_GetGenICamZip, m_zip.Data(), kMaxZippedSize, &m_nZipLength) !=
        ZQ_LYNSOR_OK)
        m_nZipLength = 0;

    uint32_t nLength = 0;
    if (const uint32_t nRet =
            CallTransport(State::Initialised, gige::ZQ_GIGE_GetGenICamXML, m_xml.Data(), kMaxDescriptionSize, &nLength))
        return nRet;

    // Devices pad the file with zeros to fill its place in memory.
    while (nLength > 0 && m_xml.Data()[nLength - 1] == 0)
        --nLength;
    m_nXmlLength = nLength;
    return ZQ_LYNSOR_OK;
}

uint32_t CGigEDevice::GetGenICamDebugXML(void* pBuffer, uint32_t nBufferSize, uint32_t* pnLength, bool bLengthOnly)
{
    const std::lock_guard lock(m_mutex);
    const uint32_t nRet = pnLength ? FetchDebugDescription(CallersBuffer(pBuffer, nBufferSize), *pnLength, bLengthOnly)
                                   : ZQ_LYNSOR_E_PARAMETER;
    return LogOutcome(__func__, "Get Debug XML failed! Ret[0x%x]", "Get Debug XML success!", nRet);
}

uint32_t CGigEDevice::FetchDebugDescription(std::span<uint8_t> output, uint32_t& nLength, bool bLengthOnly)
{
    constexpr const char* kCaller = "GetGenICamDebugXML";

    XmlInfo url;
    if (const uint32_t nRet = GetDebugXmlURLInfo(url))
        return nRet;
    if (url.nLength == 0 || url.nLength > kMaxDescriptionSize)
        return ZQ_LYNSOR_E_PARAMETER;

    CAlignedBuffer file;
    if (!file.Allocate(url.nLength))
        return ZQ_LYNSOR_E_RESOURCE;
    if (const uint32_t nRet = m_port.PortRead(file.Data(), url.nAddress, url.nLength))
        return LogFailure(kCaller, "ReadMemory failed, nRet[0x%x]", nRet);

    if (!url.bZipped)
        return HandOutText(file.Bytes(), output, nLength, bLengthOnly);
    return LogFailure(kCaller, "getxmldatafromzipdata failed! ret[0x%x]",
                      GetXmlDataFromZipData(m_deviceId, file.Bytes(), output, nLength));
}

uint32_t CGigEDevice::GetDebugXmlURLInfo(XmlInfo& url)
{
    ZQ_LYNSOR_STRING_VALUE feature{.nMaxLength = kDefaultDebugUrlSize};
    if (const uint32_t nRet = m_genICam.GetStringValue("DebugURL", &feature))
        ZQ_LOG_WARNING(m_deviceId, "Get DebugURL Len fail Ret[0x%x]", nRet);
    const int64_t nSize = feature.nMaxLength;
    ZQ_LOG_DEBUG(m_deviceId, "Get DebugURL Len = [%d]", static_cast<int>(nSize));
    if (nSize <= 0 || nSize > kMaxDebugUrlSize)
    {
        ZQ_LOG_ERROR(m_deviceId, "Get DebugURL Len = [%d] invalid", static_cast<int>(nSize));
        return ZQ_LYNSOR_E_PARAMETER;
    }

    char text[kMaxDebugUrlSize + 1] = {};
    if (const uint32_t nRet = m_port.PortRead(text, kDebugUrlAddress, nSize))
        return LogFailure(__func__, "ReadMemory failed, nRet[0x%x]", nRet);

    return LogFailure(__func__, "ParseXmlURL failed, nRet[0x%x]", ParseFirstUrl(text, url));
}

/// The line for a null name takes the status; that for a wrong state takes the name and the status.
uint32_t CGigEDevice::CheckFileOperation(const char* pCaller, const char* pFileName, const char* pNullLine,
                                         const char* pStateLine)
{
    if (!pFileName)
        return LogFailure(pCaller, pNullLine, ZQ_LYNSOR_E_PARAMETER);
    if (IsIn(State::Idle))
        return ZQ_LYNSOR_OK;
    ZQ_LOG_AS(kLogError, pCaller, m_deviceId, pStateLine, pFileName, ZQ_LYNSOR_E_CALLORDER);
    return ZQ_LYNSOR_E_CALLORDER;
}

uint32_t CGigEDevice::FeatureLoad(const char* pFileName, ZQ_LYNSOR_NODE_ERROR_LIST* pErrors)
{
    if (const uint32_t nRet =
            CheckFileOperation(__func__, pFileName, "FeatureLoad Parmeter null Ret[0x%x]", "FileName[%s], Ret[0x%x]"))
        return nRet;
    return m_genICam.FeatureLoad(pFileName, pErrors);
}

uint32_t CGigEDevice::FeatureSave(const char* pFileName, const ZQ_LYNSOR_NODE_NAME_LIST* pNames)
{
    if (const uint32_t nRet =
            CheckFileOperation(__func__, pFileName, "FeatureSave Parmeter null Ret[0x%x]", "FileName[%s], Ret[0x%x]"))
        return nRet;
    return m_genICam.FeatureSave(pFileName, pNames);
}

uint32_t CGigEDevice::LocalUpgrade(const char* pFilePath)
{
    if (const uint32_t nRet =
            CheckFileOperation(__func__, pFilePath, "FilePathName[null], Ret[0x%x]", "FilePathName[%s], Ret[0x%x]"))
        return nRet;
    m_bRereadXml = true;
    return gige::ZQ_GIGE_LocalUpgrade(m_hTransport, pFilePath);
}

uint32_t CGigEDevice::GetUpgradeProcess(uint32_t* pnPercent)
{
    if (!pnPercent)
        return LogFailure(__func__, "Parmeter null Ret[0x%x]", ZQ_LYNSOR_E_PARAMETER);
    if (!IsIn(State::Idle))
        return LogFailure(__func__, "function call order error Ret[0x%x]", ZQ_LYNSOR_E_CALLORDER);
    return gige::ZQ_GIGE_GetUpgradeProcess(m_hTransport, pnPercent);
}

}  // namespace nsZqLynsor
