// CGenICam: feature sets and device files.
#include "Modules/ProtocolManager/GenlCam/GenICamImpl.h"

#include "common/Log.h"
#include "common/Text.h"

namespace nsZqLynsor {
namespace {

uint32_t RefuseNullFileName(const char* pCaller, const std::string& deviceId)
{
    ZQ_LOG_AS(kLogError, pCaller, deviceId, "FileName[null], Ret[0x%x]", ZQ_LYNSOR_E_PARAMETER);
    return ZQ_LYNSOR_E_PARAMETER;
}

/// The operation for WithNodes that runs the one of two transfers that the mode names.
auto Transfer(FileAccessMode enMode, auto read, auto write)
{
    return [=](XmlParse& nodes, auto... arguments) {
        if (enMode == FileAccessMode::Read)
            return std::invoke(read, nodes, arguments...);
        if (enMode == FileAccessMode::Write)
            return std::invoke(write, nodes, arguments...);
        return ZQ_LYNSOR_E_PARAMETER;
    };
}

}  // namespace

uint32_t CGenICam::FeatureLoad(const char* pFileName, ZQ_LYNSOR_NODE_ERROR_LIST* pErrors)
{
    if (TextOrEmpty(pFileName).empty())
        return RefuseNullFileName(__func__, m_deviceId);

    // A feature can be locked by one that comes later in the file: a second pass finds it unlocked.
    const uint32_t nRet = WithNodes([&](XmlParse& nodes) {
        const bool bComplete =
            nodes.FeatureLoad(pFileName, pErrors) == ZQ_LYNSOR_OK && !(pErrors && pErrors->nErrorNum);
        return bComplete ? ZQ_LYNSOR_OK : nodes.FeatureLoad(pFileName, pErrors);
    });
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "FileName[%s], Ret[0x%x]", pFileName, nRet);
    else
        ZQ_LOG_INFO(m_deviceId, "Load success! FileName[%s]", pFileName);
    return nRet;
}

uint32_t CGenICam::FeatureSave(const char* pFileName, const ZQ_LYNSOR_NODE_NAME_LIST* pNames)
{
    if (TextOrEmpty(pFileName).empty())
        return RefuseNullFileName(__func__, m_deviceId);

    const uint32_t nRet = WithNodes(&XmlParse::FeatureSave, pFileName, pNames);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "FileName[%s], Ret[0x%x]", pFileName, nRet);
    else
        ZQ_LOG_INFO(m_deviceId, "Save success! FileName[%s]", pFileName);
    return nRet;
}

uint32_t CGenICam::FeatureSaveToString(std::string& text)
{
    return WithNodes(&XmlParse::FeatureSaveToString, text);
}

uint32_t CGenICam::FeatureLoadByString(const std::string& text)
{
    return WithNodes(&XmlParse::FeatureLoadByString, text);
}

uint32_t CGenICam::FileAccess(const char* pUserFileName, const char* pDevFileName, FileAccessMode enMode)
{
    if (!pUserFileName || !pDevFileName)
        return RefuseNullFileName(__func__, m_deviceId);

    const int nMode = static_cast<int>(enMode);
    const auto transfer = Transfer(enMode, &XmlParse::FileAccessRead, &XmlParse::FileAccessWrite);
    const uint32_t nRet =
        *pUserFileName && *pDevFileName ? WithNodes(transfer, pUserFileName, pDevFileName) : ZQ_LYNSOR_E_PARAMETER;
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "UserFileName[%s], DevFileName[%s], Mode[%d], Ret[0x%x]", pUserFileName, pDevFileName,
                     nMode, nRet);
    else
        ZQ_LOG_INFO(m_deviceId, "File Access success! UserFileName[%s], DevFileName[%s], Mode[%d]", pUserFileName,
                    pDevFileName, nMode);
    return nRet;
}

uint32_t CGenICam::CheckFileAccess(const char* pCaller, const ZQ_LYNSOR_FILE_ACCESS* pFile, FileAccessMode enMode)
{
    if (!pFile || !pFile->pBuffer || !pFile->pDevFileName)
        return RefuseNullFileName(pCaller, m_deviceId);
    if (*pFile->pDevFileName && IsLoaded())
        return ZQ_LYNSOR_OK;

    const uint32_t nRet = *pFile->pDevFileName ? ZQ_LYNSOR_E_CALLORDER : ZQ_LYNSOR_E_PARAMETER;
    ZQ_LOG_AS(kLogError, pCaller, m_deviceId, "pFileBufSize[%d] Mode[%d], Ret[0x%x]", pFile->nBufferSize,
              static_cast<int>(enMode), nRet);
    return nRet;
}

uint32_t CGenICam::FileAccessEx(ZQ_LYNSOR_FILE_ACCESS* pFile, FileAccessMode enMode)
{
    if (const uint32_t nRet = CheckFileAccess(__func__, pFile, enMode))
        return nRet;

    const int nMode = static_cast<int>(enMode);
    const uint32_t nRet = WithNodes(Transfer(enMode, &XmlParse::FileAccessReadEx, &XmlParse::FileAccessWriteEx), pFile);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "DevFileName[%s], Mode[%d], Ret[0x%x]", pFile->pDevFileName, nMode, nRet);
    else
        ZQ_LOG_INFO(m_deviceId, "File Access success!DevFileName[%s], Mode[%d]", pFile->pDevFileName, nMode);
    return nRet;
}

uint32_t CGenICam::FileAccessExTcp(ZQ_LYNSOR_FILE_ACCESS* pFile, FileAccessMode enMode)
{
    if (const uint32_t nRet = CheckFileAccess(__func__, pFile, enMode))
        return nRet;

    const int nMode = static_cast<int>(enMode);
    const uint32_t nRet =
        WithNodes(Transfer(enMode, &XmlParse::FileAccessReadExTcp, &XmlParse::FileAccessWriteExTcp), pFile);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "DevFileName[%s], FileBufLen[%d] Mode[%d], Ret[0x%x]", pFile->pDevFileName,
                     pFile->nDataLen, nMode, nRet);
    else
        ZQ_LOG_INFO(m_deviceId, "File Access success!DevFileName[%s], FileBufLen[%d] Mode[%d]", pFile->pDevFileName,
                    pFile->nDataLen, nMode);
    return nRet;
}

uint32_t CGenICam::GetFileAccessProgress(ZQ_LYNSOR_FILE_ACCESS_PROGRESS* pProgress)
{
    const std::lock_guard lock(m_progressMutex);
    if (!pProgress)
    {
        ZQ_LOG_ERROR(m_deviceId, "FileAccessProgress[null], Ret[0x%x]", ZQ_LYNSOR_E_PARAMETER);
        return ZQ_LYNSOR_E_PARAMETER;
    }
    if (!m_pNodes)
    {
        ZQ_LOG_ERROR(m_deviceId, "XmlParse[null], Ret[0x%x]", ZQ_LYNSOR_E_CALLORDER);
        return ZQ_LYNSOR_E_CALLORDER;
    }

    const uint32_t nRet = m_pNodes->GetFileAccessProgress(pProgress);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "Ret[0x%x]", nRet);
    else
        ZQ_LOG_INFO(m_deviceId, "Get Progress success! Completed[%d], Total[%d]",
                    static_cast<int>(pProgress->nCompleted), static_cast<int>(pProgress->nTotal));
    return nRet;
}

}  // namespace nsZqLynsor
