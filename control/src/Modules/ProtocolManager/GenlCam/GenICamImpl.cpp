#include "Modules/ProtocolManager/GenlCam/GenICamImpl.h"

#include "Modules/ProtocolManager/Base/Common.h"
#include "common/Log.h"

namespace nsZqLynsor {

uint32_t CGenICam::LoadXML(CTransportLayer& port, CTransportLayer& filePort, const std::string& deviceId,
                           ByteView description, bool bZipped, bool bIgnoreCache)
{
    if (description.empty())
        return ZQ_LYNSOR_E_PARAMETER;

    const std::lock_guard lock(m_mutex);
    ReplaceNodes(nullptr);
    std::unique_ptr<XmlParse> pNodes(new (std::nothrow) XmlParse(deviceId.c_str()));
    if (!pNodes)
        return ZQ_LYNSOR_E_RESOURCE;

    const auto load = bZipped ? &XmlParse::XML_LoadFromZip : &XmlParse::XML_LoadFromData;
    if (const uint32_t nRet = std::invoke(load, pNodes, &port, &filePort, description.data(), description.size()))
        return nRet;

    const std::lock_guard progressLock(m_progressMutex);
    m_deviceId = deviceId;
    m_pPort = &port;
    m_description = description;
    m_bZipped = bZipped;
    m_bIgnoreCache = bIgnoreCache;
    ReplaceNodes(std::move(pNodes));
    return ZQ_LYNSOR_OK;
}

void CGenICam::ReleaseXML()
{
    StopRecordThread();
    ReplaceNodes(nullptr);
}

void CGenICam::ReplaceNodes(std::unique_ptr<XmlParse> pNodes)
{
    const std::lock_guard lock(m_mutex);
    const std::lock_guard progressLock(m_progressMutex);
    m_pNodes.swap(pNodes);
}

bool CGenICam::IsLoaded()
{
    const std::lock_guard lock(m_mutex);
    return m_pNodes != nullptr;
}

uint32_t CGenICam::InvalidateNodes()
{
    const uint32_t nRet = WithNodes(&XmlParse::InvalidateNodes);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "nRet[0x%x]", nRet);
    else
        ZQ_LOG_INFO(m_deviceId, "Invalidate Nodes success");
    return nRet;
}

uint32_t CGenICam::GetEventSelectorList(ZQ_LYNSOR_EVENT_LIST* pList)
{
    return pList ? WithNodes(&XmlParse::GetEventSelectorList, pList, false) : ZQ_LYNSOR_E_PARAMETER;
}

uint32_t CGenICam::GetIFEventSelectorList(ZQ_LYNSOR_EVENT_LIST* pList)
{
    if (!pList)
        return ZQ_LYNSOR_E_PARAMETER;

    return WithNodes([&](XmlParse& nodes) {
        if (!m_bZipped)
            return nodes.GetIFEventSelectorList(m_description.data(), m_description.size(), pList);
        if (!m_unzipped.Reserve(kMaxDescriptionSize))
            return ZQ_LYNSOR_E_RESOURCE;

        uint32_t nLength = 0;
        if (const uint32_t nRet = GetXmlDataFromZipData(m_deviceId, m_description, m_unzipped.Bytes(), nLength))
        {
            ZQ_LOG_AS(kLogError, "GetIFEventSelectorList", m_deviceId, "Inner GetXmlDataFromZipData error, ret[0x%x]",
                      nRet);
            return nRet;
        }
        return nodes.GetIFEventSelectorList(m_unzipped.Data(), nLength, pList);
    });
}

uint32_t CGenICam::GetImageInfo(ZQ_LYNSOR_IMAGE_INFO* pInfo)
{
    const uint32_t nRet = pInfo ? WithNodes(&XmlParse::GetImageInfo, pInfo) : ZQ_LYNSOR_E_PARAMETER;
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "Get Image Info failed, Ret[0x%x]", nRet);
    else
        ZQ_LOG_INFO(m_deviceId, "Get Image Info success!");
    return nRet;
}

uint32_t CGenICam::SetUserPointers(ZQ_LYNSOR_NodeUpdateCallBack pfnNodeUpdate, void* pUser)
{
    return WithNodes(&XmlParse::SetUserPointers, pfnNodeUpdate, pUser);
}

uint32_t CGenICam::SetGevSCPSPacketSize(uint32_t nValue)
{
    return m_bGrabbing ? ZQ_LYNSOR_E_CALLORDER : WithNodes(&XmlParse::SetGevSCPSPacketSize, nValue);
}

}  // namespace nsZqLynsor
