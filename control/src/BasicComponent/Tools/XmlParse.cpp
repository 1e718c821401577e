/*
 * Builds the node map from a plain or zipped description and connects it to the device and file
 * ports. Both public loaders check their arguments and then share Load, which turns exceptions
 * into a status.
 */
#include "BasicComponent/Tools/XmlParse.h"

#include "BasicComponent/Tools/NodeFailure.h"
#include "common/Log.h"
#include "common/Text.h"
#include "genapi/NodeMap.h"

#include <tinyxml2.h>

using namespace GenApi_3_0;

XmlParse::XmlParse(const char* pDevID)
{
    CopyText(m_chDevID, TextOrEmpty(pDevID));
}

// Defined here because the unique_ptr members need their complete types to delete them.
XmlParse::~XmlParse() = default;

uint32_t XmlParse::XML_LoadFromData(IPort* pPort, IPort* pFilePort, const void* pText, size_t nLength)
{
    if (!pPort || !pText || nLength == 0)
        return ZQ_LYNSOR_E_PARAMETER;
    return Load(__func__, pPort, pFilePort, CNodeMapFactory(ContentType_Xml, pText, nLength));
}

uint32_t XmlParse::XML_LoadFromZip(IPort* pPort, IPort* pFilePort, const void* pData, size_t nLength)
{
    if (!pPort || !pData || nLength == 0)
        return ZQ_LYNSOR_E_PARAMETER;
    return Load(__func__, pPort, pFilePort, CNodeMapFactory(ContentType_ZippedXml, pData, nLength));
}

uint32_t XmlParse::Load(const char* pOperation, IPort* pPort, IPort* pFilePort, const CNodeMapFactory& factory)
{
    // Remembered so that a failed first load goes back to null, which later calls answer with
    // ZQ_LYNSOR_E_CALLORDER. A failed repeat keeps the existing object.
    const bool bWasLoaded = m_pNodeMapRef != nullptr;
    try
    {
        if (!bWasLoaded)
            m_pNodeMapRef.reset(new (std::nothrow) CNodeMapRef("Device"));
        if (!m_pNodeMapRef)
            throw ZQ_LYNSOR_E_RESOURCE;

        m_pNodeMapRef->Load(factory);
        NodeMap().Connect(pPort, "Device");
        NodeMap().Connect(pFilePort, "FilePort");
        return ZQ_LYNSOR_OK;
    }
    catch (...)
    {
        if (!bWasLoaded)
            m_pNodeMapRef.reset();
        return LogTreeFailure(pOperation, m_chDevID, false);
    }
}

INodeMap& XmlParse::NodeMap() const
{
    // Dereferences without a test, so callers check m_pNodeMapRef first.
    return **m_pNodeMapRef;
}

uint32_t XmlParse::InvalidateNodes()
{
    if (!m_pNodeMapRef)
        return ZQ_LYNSOR_E_CALLORDER;
    NodeMap().InvalidateNodes();
    return ZQ_LYNSOR_OK;
}

uint32_t XmlParse::MapErrorKind(int nKind)
{
    switch (nKind)
    {
    case ZQ_LYNSOR_NODE_ERROR_MISSING:
    case ZQ_LYNSOR_NODE_ERROR_MISMATCH:
    case ZQ_LYNSOR_NODE_ERROR_OTHER:
        return ZQ_LYNSOR_E_GC_GENERIC;
    case ZQ_LYNSOR_NODE_ERROR_SELECTOR:
        return ZQ_LYNSOR_E_GC_ACCESS;
    case ZQ_LYNSOR_NODE_ERROR_RANGE:
        return ZQ_LYNSOR_E_GC_RANGE;
    // A kind not listed above counts as no error.
    default:
        return ZQ_LYNSOR_OK;
    }
}
