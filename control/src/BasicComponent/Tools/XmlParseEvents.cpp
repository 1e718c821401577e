#include "BasicComponent/Tools/XmlParse.h"
#include "common/Log.h"
#include "common/Text.h"
#include "genapi/Interfaces.h"

#include <strings.h>
#include <tinyxml2.h>

using namespace GenApi_3_0;
using tinyxml2::XMLElement;

namespace {

bool IsNamed(const XMLElement& element, const char* pName)
{
    const char* pOwnName = element.Attribute("Name");
    return pOwnName && strcasecmp(pOwnName, pName) == 0;
}

/// Looks two levels deep, which reaches the nodes inside a group.
const XMLElement* FindNamed(const XMLElement& root, const char* pName)
{
    for (auto* pOuter = root.FirstChildElement(); pOuter; pOuter = pOuter->NextSiblingElement())
    {
        if (IsNamed(*pOuter, pName))
            return pOuter;
        for (auto* pInner = pOuter->FirstChildElement(); pInner; pInner = pInner->NextSiblingElement())
            if (IsNamed(*pInner, pName))
                return pInner;
    }
    return nullptr;
}

int32_t ParseHex(const char* pText)
{
    return static_cast<int32_t>(std::strtoul(pText, nullptr, 16));
}

}  // namespace

uint32_t XmlParse::GetEventSelectorList(ZQ_LYNSOR_EVENT_LIST* pList, bool bUseRawText)
{
    if (!pList)
        return ZQ_LYNSOR_E_PARAMETER;
    if (!m_pNodeMapRef)
        return ZQ_LYNSOR_E_CALLORDER;
    const CPointer<IEnumeration> pSelector(NodeMap().GetNode("EventSelector"));
    if (!pSelector)
        return ZQ_LYNSOR_E_SUPPORT;

    try
    {
        const gcstring_vector names = pSelector->GetSymbolics();
        const size_t nCount = std::min(names.size(), std::size(pList->stEvents));
        for (size_t i = 0; i < nCount; ++i)
        {
            auto nEventID = static_cast<int32_t>(pSelector->GetEntryByName(names[i])->GetValue());
            if (const uint32_t nRet = bUseRawText ? GetEventID(names[i].c_str(), &nEventID) : ZQ_LYNSOR_OK)
                return nRet;
            CopyText(pList->stEvents[i].chEventName, names[i]);
            pList->stEvents[i].nEventID = static_cast<uint16_t>(nEventID);
        }
        pList->nEventNum = static_cast<uint32_t>(nCount);
        return ZQ_LYNSOR_OK;
    }
    catch (const GenericException& exception)
    {
        ZQ_LOG_ERROR(m_chDevID, "Get Event Selector List failed, GenericException[%s]", exception.what());
    }
    catch (...)
    {
        ZQ_LOG_ERROR(m_chDevID, "Get Event Selector List failed, Other error.");
    }
    return ZQ_LYNSOR_E_GC_GENERIC;
}

uint32_t XmlParse::GetEventID(const char* pEventName, int32_t* pEventID)
{
    if (!pEventName || !pEventID)
        return ZQ_LYNSOR_E_PARAMETER;
    if (!m_pEventXmlRoot)
        return ZQ_LYNSOR_E_CALLORDER;

    const XMLElement* pPort = FindNamed(*m_pEventXmlRoot, ("Event" + std::string(pEventName) + "Port").c_str());
    if (!pPort)
    {
        ZQ_LOG_ERROR(m_chDevID, "event %s not found", pEventName);
        return ZQ_LYNSOR_E_PARAMETER;
    }

    const XMLElement* pID = pPort->FirstChildElement("EventID");
    if (pID && !pID->GetText())
    {
        ZQ_LOG_ERROR(m_chDevID, "Get Event %s ID Err ", pEventName);
        return ZQ_LYNSOR_E_PARAMETER;
    }
    if (pID)
        *pEventID = ParseHex(pID->GetText());
    return ZQ_LYNSOR_OK;
}

uint32_t XmlParse::ParseEventXml(const void* pText, size_t nLength)
{
    constexpr const char* kOperation = "GetIFEventSelectorList";
    m_pEventXmlRoot = nullptr;
    m_pEventXml.reset(new (std::nothrow) tinyxml2::XMLDocument);
    if (!m_pEventXml)
        return ZQ_LYNSOR_E_RESOURCE;

    if (m_pEventXml->Parse(static_cast<const char*>(pText), nLength) != tinyxml2::XML_SUCCESS)
        ZQ_LOG_AS(kLogError, kOperation, m_chDevID, "Xml Parse error, 0x%x ", ZQ_LYNSOR_E_PARAMETER);
    else if (m_pEventXmlRoot = m_pEventXml->FirstChildElement(); !m_pEventXmlRoot)
        ZQ_LOG_AS(kLogError, kOperation, m_chDevID, "Xml Not find element 0x%x ", ZQ_LYNSOR_E_PARAMETER);
    else
        return ZQ_LYNSOR_OK;

    m_pEventXml.reset();
    return ZQ_LYNSOR_E_PARAMETER;
}

uint32_t XmlParse::GetIFEventSelectorList(const void* pText, size_t nLength, ZQ_LYNSOR_EVENT_LIST* pList)
{
    if (!pText || nLength == 0 || !pList)
        return ZQ_LYNSOR_E_PARAMETER;
    uint32_t nRet = ParseEventXml(pText, nLength);
    if (nRet != ZQ_LYNSOR_OK)
    {
        ZQ_LOG_ERROR(m_chDevID, "Xml Parse err 0x%x ", nRet);
        return nRet;
    }
    const XMLElement* pSelector = FindNamed(*m_pEventXmlRoot, "EventSelector");
    if (!pSelector)
    {
        ZQ_LOG_ERROR(m_chDevID, "GetEventSelectorList Not find Node %s", "EventSelector");
        return ZQ_LYNSOR_E_PARAMETER;
    }

    uint32_t nCount = 0;
    for (auto* pEntry = pSelector->FirstChildElement(); pEntry && nCount < std::size(pList->stEvents);
         pEntry = pEntry->NextSiblingElement())
    {
        const char* pName = pEntry->Attribute("Name");
        if (!pName || strcasecmp(pEntry->Name(), "EnumEntry") != 0)
            continue;

        if (const XMLElement* pValue = pEntry->FirstChildElement("Value"); pValue && pValue->GetText())
        {
            int32_t nEventID = ParseHex(pValue->GetText());  // Holds when the event's port names no id.
            nRet = GetEventID(pName, &nEventID);
            if (nRet != ZQ_LYNSOR_OK)
            {
                ZQ_LOG_ERROR(m_chDevID, "Event %s, GetEventID error :%d", pName, static_cast<int32_t>(nRet));
                continue;
            }
            pList->stEvents[nCount].nEventID = static_cast<uint16_t>(nEventID);
        }
        CopyText(pList->stEvents[nCount++].chEventName, pName);
    }
    pList->nEventNum = nCount;
    return nRet;
}
