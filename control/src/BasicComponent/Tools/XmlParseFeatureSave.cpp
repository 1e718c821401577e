#include "BasicComponent/Tools/NodeFailure.h"
#include "BasicComponent/Tools/ReplacementFile.h"
#include "BasicComponent/Tools/XmlParse.h"
#include "common/Log.h"
#include "common/Text.h"
#include "genapi/FeatureBag.h"
#include "genapi/SelectorSet.h"

#include <algorithm>
#include <sstream>

using namespace GenApi_3_0;

namespace {

void WriteStreamableFeatures(std::ostream& text, INodeMap& nodeMap)
{
    CFeatureBag bag;
    if (!bag.StoreToBag(nodeMap))
        throw ZQ_LYNSOR_E_UNKNOWN;
    bag.Write(text);
}

bool IsSetting(const INode& node)
{
    return node.GetPrincipalInterfaceType() != intfICommand && node.IsFeature() && node.GetAccessMode() == RW;
}

}  // namespace

uint32_t XmlParse::FeatureSave(const char* pFileName, const ZQ_LYNSOR_NODE_NAME_LIST* pNames)
{
    if (!m_pNodeMapRef)
        return ZQ_LYNSOR_E_CALLORDER;
    CReplacementFile file;
    if (!pFileName || !file.Open(pFileName))
        return ZQ_LYNSOR_E_PARAMETER;

    uint32_t nRet = ZQ_LYNSOR_OK;
    try
    {
        std::ostringstream stream;
        if (pNames)
            nRet = WriteListedFeatures(stream, *pNames);
        else
            WriteStreamableFeatures(stream, NodeMap());

        gcstring text = stream.str();
        if (ZQ_LYNSOR_INT_VALUE board{}; nRet == ZQ_LYNSOR_OK && GetBoardDeviceType(&board) == ZQ_LYNSOR_OK)
            InsertHeaderComment(text, "BoardDeviceType = " + std::to_string(board.nCurValue));
        if (nRet == ZQ_LYNSOR_OK && !file.Commit(AsBytes(text)))
            throw ZQ_LYNSOR_E_LOCAL_FILE;
    }
    catch (...)
    {
        const NodeFailure failure = NodeFailure::Current();
        ZQ_LOG_ERROR(m_chDevID, "Save Feature, FileName[%s], %s", pFileName, failure.Describe().c_str());
        nRet = failure.nStatus;
    }

    if (!file.Discard())
        ZQ_LOG_ERROR(m_chDevID, "Save Feature faild, faild to delete file, FileName[%s]", pFileName);
    return nRet;
}

uint32_t XmlParse::FeatureSaveToString(gcstring& text)
{
    if (!m_pNodeMapRef)
        return ZQ_LYNSOR_E_CALLORDER;
    try
    {
        std::ostringstream stream;
        WriteStreamableFeatures(stream, NodeMap());
        text = stream.str();
        return ZQ_LYNSOR_OK;
    }
    catch (...)
    {
        const NodeFailure failure = NodeFailure::Current();
        ZQ_LOG_ERROR(m_chDevID, "Save Feature, %s", failure.Describe().c_str());
        return failure.nStatus;
    }
}

uint32_t XmlParse::WriteListedFeatures(std::ostream& text, const ZQ_LYNSOR_NODE_NAME_LIST& names)
{
    if (names.nNameNum > std::size(names.chNames))
        return ZQ_LYNSOR_E_PARAMETER;

    NodeList_t nodes;
    for (uint32_t i = 0; i < names.nNameNum; ++i)
    {
        const gcstring name(FieldText(names.chNames[i]));
        if (name.empty())
            continue;
        INode* pNode = NodeMap().GetNode(name);
        if (!pNode)
        {
            ZQ_LOG_AS(kLogError, "FeatureSave", m_chDevID, "Get Node Value, Node does not exist, NodeName[%s]",
                      name.c_str());
            return ZQ_LYNSOR_E_PARAMETER;
        }

        std::set<gcstring> influences;
        CollectInvalidatedChildren(*pNode, influences);
        for (const gcstring& influence : influences)
            nodes.push_back(NodeMap().GetNode(influence));
        nodes.push_back(pNode);
    }

    StoreNodeList(nodes);
    WritePersistenceHeader(text);
    return ZQ_LYNSOR_OK;
}

void XmlParse::CollectInvalidatedChildren(const INode& node, std::set<gcstring>& names)
{
    std::set<const INode*> met;
    for (std::vector<const INode*> pending{&node}; !pending.empty();)
    {
        const NodeList_t children = pending.back()->GetChildren(ctInvalidatingChildren);
        pending.pop_back();
        for (const INode* pChild : children)
        {
            names.insert(pChild->GetName());
            if (met.insert(pChild).second)
                pending.push_back(pChild);
        }
    }
}

/// The table has one value for a name, so a selected feature is kept for the first combination at which it is a
/// setting.
void XmlParse::StoreNodeList(const NodeList_t& nodes)
{
    m_mapNodeValues.clear();

    FeatureList_t selectors;
    FeatureList_t plain;
    for (INode* pNode : nodes)
        if (auto* pValue = dynamic_cast<IValue*>(pNode); pValue && IsSetting(*pValue))
            (pValue->IsSelector() ? selectors : plain).push_back(pValue);

    FeatureList_t selected;
    for (const IValue* pSelector : selectors)
        for (IValue* pFeature : pSelector->GetSelectedFeatures())
            selected.push_back(pFeature);

    for (IValue* pFeature : plain)
        if (std::ranges::find(selected, pFeature) == selected.end())
            StoreNodeValue(*pFeature);
    for (IValue* pFeature : selected)
        if (pFeature->GetAccessMode() == RW)
            StoreFirstCombination(*pFeature);
    for (IValue* pSelector : selectors)
        StoreNodeValue(*pSelector);
}

void XmlParse::StoreFirstCombination(IValue& feature)
{
    CSelectorSet combination(feature);
    bool bFound = combination.SetFirst();
    while (bFound && !IsSetting(feature))
        bFound = combination.SetNext();

    if (bFound)
    {
        for (IValue* pSelector : combination.GetSelectorList(true))
            StoreNodeValue(*pSelector);
        StoreNodeValue(feature);
    }
    combination.Restore();
}

void XmlParse::StoreNodeValue(IValue& value)
{
    const gcstring text = value.ToString();
    if (!CFeatureBag::FitsLine(text))
        throw ZQ_LYNSOR_E_UNKNOWN;
    m_mapNodeValues.try_emplace(value.GetName(), text);
}

void XmlParse::WritePersistenceHeader(std::ostream& text) const
{
    CFeatureBag::WriteHeader(text, CFeatureBag::DeviceInfoText(NodeMap()));
    std::set<gcstring> written;
    for (const auto& row : m_mapNodeValues)
        WriteNodeValue(text, row.first, written);
}

/// A load writes the rows in their order, so the selectors of a feature go first, and a selected value lands where it
/// was read. Rows that nothing orders keep the byte order of their names.
void XmlParse::WriteNodeValue(std::ostream& text, const gcstring& name, std::set<gcstring>& written) const
{
    const auto row = m_mapNodeValues.find(name);
    if (row == m_mapNodeValues.end() || !written.insert(name).second)
        return;
    if (const auto* pFeature = dynamic_cast<const IValue*>(NodeMap().GetNode(name)))
        for (const IValue* pSelector : pFeature->GetSelectingFeatures())
            WriteNodeValue(text, pSelector->GetName(), written);
    text << name << '\t' << row->second << '\n';
}

/// Behind the comments at the top. Every line of the text ends with a line feed.
void XmlParse::InsertHeaderComment(gcstring& text, const gcstring& line)
{
    size_t nAt = 0;
    while (nAt < text.size() && (text[nAt] == '#' || text[nAt] == '\n'))
        nAt = text.find('\n', nAt) + 1;
    text.insert(nAt, "# " + line + "\n");
}
