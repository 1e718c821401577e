#include "BasicComponent/Tools/NodeFailure.h"
#include "BasicComponent/Tools/XmlParse.h"
#include "common/Log.h"
#include "genapi/Interfaces.h"

#include <algorithm>

using namespace GenApi_3_0;

namespace {

/// The steps of a start or a stop. A node that the device lacks is passed over.
struct AcquisitionSteps
{
    uint32_t Execute(const char* pCommand) const
    {
        const CPointer<ICommand> pNode(nodeMap.GetNode(pCommand));
        return pNode ? Try([&] { pNode->Execute(); }) : ZQ_LYNSOR_OK;
    }

    uint32_t LockParameters(bool bLocked) const
    {
        const CPointer<IInteger> pNode(nodeMap.GetNode("TLParamsLocked"));
        return pNode ? Try([&] { pNode->SetValue(bLocked); }) : ZQ_LYNSOR_OK;
    }

    template <typename Step>
    uint32_t Try(Step step) const
    {
        try
        {
            step();
            return ZQ_LYNSOR_OK;
        }
        catch (...)
        {
            const NodeFailure failure = NodeFailure::Current();
            if (failure.source == NodeFailure::Source::NodeMap)
                ZQ_LOG_AS(kLogError, pOperation, pDevID, "%s, GenericException[%s]", pFailed, failure.text.c_str());
            else if (failure.source == NodeFailure::Source::Status)
                ZQ_LOG_AS(kLogError, pOperation, pDevID, "%s, ErrorCode[%#x]", pFailed, failure.nStatus);
            else
                ZQ_LOG_AS(kLogError, pOperation, pDevID, "%s.", pFailed);
            return failure.CoarseStatus();
        }
    }

    INodeMap& nodeMap;
    const char* pOperation;
    const char* pDevID;
    const char* pFailed;
};

}  // namespace

uint32_t XmlParse::SetAcquisitionStart()
{
    if (!m_pNodeMapRef)
        return ZQ_LYNSOR_E_CALLORDER;

    const AcquisitionSteps steps{NodeMap(), __func__, m_chDevID, "Set Acquisition Start Execute Failed"};
    if (const uint32_t nRet = steps.LockParameters(true))
        return nRet;
    const uint32_t nRet = steps.Execute("AcquisitionStart");
    if (nRet != ZQ_LYNSOR_OK)
        steps.LockParameters(false);
    return nRet;
}

uint32_t XmlParse::SetAcquisitionStop()
{
    if (!m_pNodeMapRef)
        return ZQ_LYNSOR_E_CALLORDER;

    const AcquisitionSteps steps{NodeMap(), __func__, m_chDevID, "Set Acquisition Stop Execute Failed"};
    const uint32_t nStopped = steps.Execute("AcquisitionStop");
    const uint32_t nUnlocked = steps.LockParameters(false);
    return nStopped != ZQ_LYNSOR_OK ? nStopped : nUnlocked;
}

uint32_t XmlParse::GetChunkCount(int32_t* pCount)
{
    if (!pCount)
        return ZQ_LYNSOR_E_PARAMETER;
    if (!m_pNodeMapRef)
        return ZQ_LYNSOR_E_CALLORDER;

    try
    {
        if (!CPointer<IBoolean>(NodeMap().GetNode("ChunkModeActive"))->GetValue())
            return ZQ_LYNSOR_E_GC_ACCESS;
        const CPointer<IEnumeration> pSelector(NodeMap().GetNode("ChunkSelector"));
        if (!IsReadable(pSelector->GetAccessMode()))
            return ZQ_LYNSOR_E_GC_ACCESS;
        *pCount = static_cast<int32_t>(pSelector->GetSymbolics().size());
        return ZQ_LYNSOR_OK;
    }
    catch (...)  // Most devices have no chunks, so this is not worth a line.
    {
        return ZQ_LYNSOR_E_GC_GENERIC;
    }
}

uint32_t XmlParse::GetImageInfo(ZQ_LYNSOR_IMAGE_INFO* pInfo)
{
    if (!pInfo)
        return ZQ_LYNSOR_E_PARAMETER;

    ZQ_LYNSOR_INT_VALUE size{};
    if (const uint32_t nRet = GetWidth(&size))
        return nRet;
    pInfo->nWidth = static_cast<uint16_t>(size.nCurValue);
    pInfo->nWidthMin = static_cast<uint16_t>(size.nMin);
    pInfo->nWidthMax = size.nMax;
    pInfo->nWidthInc = size.nInc;

    if (const uint32_t nRet = GetHeight(&size))
        return nRet;
    pInfo->nHeight = size.nCurValue;
    pInfo->nHeightMin = size.nMin;
    pInfo->nHeightMax = size.nMax;
    pInfo->nHeightInc = size.nInc;

    ZQ_LYNSOR_FLOAT_VALUE rate{};
    if (const uint32_t nRet = GetFrameRate(&rate))
        return nRet;
    pInfo->fFrameRate = rate.fCurValue;
    pInfo->fFrameRateMin = rate.fMin;
    pInfo->fFrameRateMax = rate.fMax;

    ZQ_LYNSOR_ENUM_VALUE format{};
    if (const uint32_t nRet = GetPixelFormat(&format))
        return nRet;
    pInfo->nPixelFormat = format.nCurValue;
    pInfo->nPixelFormatNum = format.nSupportedNum;
    std::copy_n(format.nSupportedValue, format.nSupportedNum, pInfo->nPixelFormats);
    return ZQ_LYNSOR_OK;
}
