// The node tree, as a settings browser walks and edits it.

#include "BasicComponent/Tools/NodeFailure.h"
#include "BasicComponent/Tools/XmlParse.h"
#include "common/Log.h"
#include "common/Text.h"
#include "genapi/Interfaces.h"

#include <algorithm>

using namespace GenApi_3_0;

namespace {

/// One call of a tree operation: finds its nodes, and reports in its name.
struct TreeCall
{
    template <typename Work>
    uint32_t Run(bool bByKind, Work work) const
    {
        try
        {
            return work();
        }
        catch (...)
        {
            return LogTreeFailure(pOperation, pDevID, bByKind);
        }
    }

    void LogWrongName(std::string_view name) const
    {
        ZQ_LOG_AS(kLogError, pOperation, pDevID, "NodeName is wrong, NodeName[%s]", std::string(name).c_str());
    }

    [[noreturn]] void RefuseName(std::string_view name, uint32_t nStatus = ZQ_LYNSOR_E_PARAMETER) const
    {
        LogWrongName(name);
        throw nStatus;
    }

    template <typename Interface>
    Interface& Find(std::string_view name) const
    {
        const CPointer<Interface> pNode(nodeMap.GetNode(name));
        if (!pNode)
            RefuseName(name);
        return *pNode;
    }

    INodeMap& nodeMap;
    const char* pOperation;
    const char* pDevID;
};

template <typename Record>
void CopyTexts(const INode& node, Record& record)
{
    CopyText(record.chName, node.GetName());
    CopyText(record.chDisplayName, node.GetDisplayName());
    CopyText(record.chToolTip, node.GetToolTip());
}

void Describe(const INode& node, ZQ_LYNSOR_XML_NODE& record)
{
    record.nInterfaceType = node.GetPrincipalInterfaceType();
    record.nVisibility = node.GetVisibility();
    CopyTexts(node, record);
}

void ReadValues(IInteger& node, ZQ_LYNSOR_XML_TYPED_FEATURE& record)
{
    record.stInteger = {node.GetValue(), node.GetMin(), node.GetMax(), node.GetInc()};
}

void ReadValues(IFloat& node, ZQ_LYNSOR_XML_TYPED_FEATURE& record)
{
    record.stFloat = {node.GetValue(), node.GetMin(), node.GetMax()};
}

void ReadValues(IBoolean& node, ZQ_LYNSOR_XML_TYPED_FEATURE& record)
{
    record.bValue = node.GetValue();
}

void ReadValues(IString& node, ZQ_LYNSOR_XML_TYPED_FEATURE& record)
{
    CopyText(record.chValue, node.GetValue());
}

void ReadValues(IRegister& node, ZQ_LYNSOR_XML_TYPED_FEATURE& record)
{
    record.nAddress = node.GetAddress();
}

void ReadValues(IEnumeration& node, ZQ_LYNSOR_XML_GENERAL_FEATURE& record)
{
    record.nValue = node.GetIntValue();
    const gcstring_vector symbolics = node.GetSymbolics();
    record.nSymbolicNum = static_cast<uint32_t>(std::min(symbolics.size(), std::size(record.chSymbolics)));
    for (uint32_t i = 0; i < record.nSymbolicNum; ++i)
        CopyText(record.chSymbolics[i], symbolics[i]);
    CopyText(record.chCurSymbolic, CPointer<IEnumEntry>(node.GetEntry(record.nValue))->GetSymbolic());
}

/// A node that cannot be read keeps the texts that the browser handed in, and gets no values.
template <typename Interface, typename Record>
void DescribeFeature(const TreeCall& call, const ZQ_LYNSOR_XML_NODE& known, Record& record, int32_t& nAccessMode)
{
    std::memset(&record, 0, sizeof record);
    auto& typed = call.Find<Interface>(FieldText(known.chName));
    const auto& node = dynamic_cast<const INode&>(typed);
    const EAccessMode mode = node.GetAccessMode();

    record.nVisibility = node.GetVisibility();
    nAccessMode = mode;
    CopyText(record.chName, FieldText(known.chName));
    CopyText(record.chDisplayName, FieldText(known.chDisplayName));
    CopyText(record.chToolTip, FieldText(known.chToolTip));
    if (std::is_same_v<Interface, ICommand> ? !IsAvailable(mode) : !IsReadable(mode))
        return;

    if constexpr (requires { ReadValues(typed, record); })
        ReadValues(typed, record);
    CopyTexts(node, record);
}

void DescribeValue(const TreeCall& call, const ZQ_LYNSOR_XML_NODE& known, ZQ_LYNSOR_XML_GENERAL_FEATURE& record)
{
    std::memset(&record, 0, sizeof record);
    const auto& node = call.Find<IValue>(FieldText(known.chName));
    record.nVisibility = node.GetVisibility();
    CopyTexts(node, record);
}

void DescribeFeature(const TreeCall& call, const ZQ_LYNSOR_XML_NODE& known, ZQ_LYNSOR_XML_FEATURE& feature)
{
    auto& typed = feature.stTyped;
    auto& general = feature.stGeneral;
    // clang-format off
    switch (known.nInterfaceType)
    {
    case intfIInteger:     return DescribeFeature<IInteger>(call, known, typed, typed.nAccessMode);
    case intfIBoolean:     return DescribeFeature<IBoolean>(call, known, typed, typed.nAccessMode);
    case intfICommand:     return DescribeFeature<ICommand>(call, known, typed, typed.nAccessMode);
    case intfIFloat:       return DescribeFeature<IFloat>(call, known, typed, typed.nAccessMode);
    case intfIString:      return DescribeFeature<IString>(call, known, typed, typed.nAccessMode);
    case intfIRegister:    return DescribeFeature<IRegister>(call, known, typed, typed.nAccessMode);
    case intfIEnumeration: return DescribeFeature<IEnumeration>(call, known, general, general.nAccessMode);
    case intfIPort:        return DescribeFeature<IPort>(call, known, general, general.nPortAccessMode);
    case intfIValue:       return DescribeValue(call, known, general);
    case intfIEnumEntry:   call.RefuseName(FieldText(known.chName));
    default:               throw ZQ_LYNSOR_E_SUPPORT;
    }
    // clang-format on
}

void UpdateEnumeration(const TreeCall& call, ZQ_LYNSOR_XML_GENERAL_FEATURE& record)
{
    auto& node = call.Find<IEnumeration>(FieldText(record.chName));
    const IEnumEntry* pEntry = node.GetEntryByName(FieldText(record.chCurSymbolic));
    if (!pEntry)
        call.RefuseName(node.GetName(), ZQ_LYNSOR_E_UNKNOWN);
    record.nValue = pEntry->GetValue();
    node.SetIntValue(record.nValue);
}

void UpdateTyped(const TreeCall& call, uint32_t nInterfaceType, const ZQ_LYNSOR_XML_TYPED_FEATURE& record)
{
    const std::string_view name = FieldText(record.chName);
    // clang-format off
    switch (nInterfaceType)
    {
    case intfIInteger: return call.Find<IInteger>(name).SetValue(record.stInteger.nValue);
    case intfIBoolean: return call.Find<IBoolean>(name).SetValue(record.bValue != 0);
    case intfICommand: return call.Find<ICommand>(name).Execute();
    case intfIFloat:   return call.Find<IFloat>(name).SetValue(record.stFloat.fValue);
    case intfIString:  return call.Find<IString>(name).SetValue(gcstring(FieldText(record.chValue)));
    default:           throw ZQ_LYNSOR_E_SUPPORT;
    }
    // clang-format on
}

void SplitNames(std::string_view names, ZQ_LYNSOR_XML_INVALIDATOR_LIST& list)
{
    while (!names.empty() && list.nNameNum < std::ssize(list.chNames))
    {
        const std::string_view name = names.substr(0, names.find('\t'));
        CopyText(list.chNames[list.nNameNum++], name);
        names.remove_prefix(std::min(name.size() + 1, names.size()));
    }
}

}  // namespace

uint32_t XmlParse::SetUserPointers(ZQ_LYNSOR_NodeUpdateCallBack pfnNodeUpdate, void* pUser)
{
    m_pfnNodeUpdate = pfnNodeUpdate;
    m_pUser = pUser;
    return ZQ_LYNSOR_OK;
}

uint32_t XmlParse::XML_GetRootNode(ZQ_LYNSOR_XML_NODE* pRoot)
{
    if (!pRoot)
        return ZQ_LYNSOR_E_PARAMETER;
    if (!m_pNodeMapRef)
        return ZQ_LYNSOR_E_CALLORDER;

    const auto describe = [&] {
        Describe(*CPointer<INode>(NodeMap().GetNode("Root")), *pRoot);
        return ZQ_LYNSOR_OK;
    };
    return TreeCall{NodeMap(), __func__, m_chDevID}.Run(false, describe);
}

uint32_t XmlParse::XML_GetChildren(const ZQ_LYNSOR_XML_NODE* pParent, ZQ_LYNSOR_XML_NODE_LIST* pChildren)
{
    if (!pParent || !pChildren)
        return ZQ_LYNSOR_E_PARAMETER;
    if (!m_pNodeMapRef)
        return ZQ_LYNSOR_E_CALLORDER;

    const TreeCall call{NodeMap(), __func__, m_chDevID};
    const auto list = [&] {
        const NodeList_t children = call.Find<INode>(FieldText(pParent->chName)).GetChildren(ctReadingChildren);
        const size_t nCount = std::min(children.size(), std::size(pChildren->stNodes));
        for (size_t i = 0; i < nCount; ++i)
        {
            Describe(*children[i], pChildren->stNodes[i]);
            CopyText(pChildren->stNodes[i].chReserved, "");
        }
        pChildren->nNodeNum = static_cast<int32_t>(nCount);
        if (nCount < children.size())
            throw ZQ_LYNSOR_E_BUFSMALL;
        return ZQ_LYNSOR_OK;
    };
    return call.Run(false, list);
}

uint32_t XmlParse::XML_GetNodeFeature(const ZQ_LYNSOR_XML_NODE* pNode, ZQ_LYNSOR_XML_FEATURE* pFeature)
{
    if (!pNode || !pFeature)
        return ZQ_LYNSOR_E_PARAMETER;
    if (!m_pNodeMapRef)
        return ZQ_LYNSOR_E_CALLORDER;

    const TreeCall call{NodeMap(), __func__, m_chDevID};
    const auto describe = [&] {
        DescribeFeature(call, *pNode, *pFeature);
        return ZQ_LYNSOR_OK;
    };
    return call.Run(true, describe);
}

uint32_t XmlParse::XML_UpdateNodeFeature(uint32_t nInterfaceType, ZQ_LYNSOR_XML_FEATURE* pFeature)
{
    if (!pFeature)
        return ZQ_LYNSOR_E_PARAMETER;
    if (!m_pNodeMapRef)
        return ZQ_LYNSOR_E_CALLORDER;

    const TreeCall call{NodeMap(), __func__, m_chDevID};
    const auto update = [&]() -> uint32_t {
        if (nInterfaceType == intfIEnumeration)
            UpdateEnumeration(call, pFeature->stGeneral);
        else
            UpdateTyped(call, nInterfaceType, pFeature->stTyped);

        const bool bReported = nInterfaceType == intfIInteger || nInterfaceType == intfIBoolean;
        return bReported ? ReportInvalidated(nInterfaceType, *pFeature) : ZQ_LYNSOR_OK;
    };
    return call.Run(true, update);
}

uint32_t XmlParse::ReportInvalidated(uint32_t nInterfaceType, ZQ_LYNSOR_XML_FEATURE& feature)
{
    const TreeCall call{NodeMap(), "XML_UpdateNodeFeature", m_chDevID};
    const gcstring name(FieldText(feature.stTyped.chName));
    ZQ_LYNSOR_XML_INVALIDATOR_LIST invalidators;
    if (const uint32_t nRet = GetInvalidators(name.c_str(), &invalidators))
    {
        call.LogWrongName(name);
        return nRet;
    }

    const std::unique_ptr<ZQ_LYNSOR_XML_NODE_LIST> pList(new (std::nothrow) ZQ_LYNSOR_XML_NODE_LIST{});
    if (!pList)
    {
        ZQ_LOG_AS(kLogError, call.pOperation, m_chDevID, "Malloc Nodes List failed!");
        throw ZQ_LYNSOR_E_PARAMETER;
    }
    pList->nNodeNum = invalidators.nNameNum;
    for (int32_t i = 0; i < invalidators.nNameNum; ++i)
    {
        CopyText(pList->stNodes[i].chName, invalidators.chNames[i]);
        pList->stNodes[i].nInterfaceType = call.Find<INode>(invalidators.chNames[i]).GetPrincipalInterfaceType();
    }

    if (m_pfnNodeUpdate)
        m_pfnNodeUpdate(nInterfaceType, &feature, pList.get(), m_pUser);
    return ZQ_LYNSOR_OK;
}

uint32_t XmlParse::GetInvalidators(const char* pName, ZQ_LYNSOR_XML_INVALIDATOR_LIST* pList)
try
{
    if (!pName || !pList)
        return ZQ_LYNSOR_E_PARAMETER;
    if (!m_pNodeMapRef)
        return ZQ_LYNSOR_E_CALLORDER;

    *pList = {};
    std::set<const INode*> met;
    for (const INode* pNode = NodeMap().GetNode(pName); pNode;)
    {
        const auto names = pNode->GetProperty("pInvalidator");
        if (!names || !met.insert(pNode).second)
        {
            ZQ_LOG_ERROR(m_chDevID, "Get Invalidators error!");
            return ZQ_LYNSOR_E_GC_GENERIC;
        }
        SplitNames(*names, *pList);
        if (pList->nNameNum > 0)
            break;

        const auto beneath = pNode->GetProperty("pValue");
        if (!beneath)
            ZQ_LOG_INFO(m_chDevID, "Get Invalidators failed, cannot find Invalidator! strValue[%s]", names->c_str());
        pNode = beneath ? NodeMap().GetNode(*beneath) : nullptr;
    }
    return ZQ_LYNSOR_OK;
}
catch (...)
{
    ZQ_LOG_ERROR(m_chDevID, "Get Invalidators error, GenICam throw!");
    return ZQ_LYNSOR_E_GC_GENERIC;
}
