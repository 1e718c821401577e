/*
 * Saves a device's settings as pairs of name and text and writes them back. Storing walks the node
 * map, takes each feature through the combinations of its selectors and records the selectors in
 * front of the value, so that replaying the two parallel lists from front to back puts each value
 * where it was read. Loading does that replay, a second time if the first pass leaves errors.
 * Write and Read carry the lists through a text file that begins with a magic line.
 */
#include "genapi/FeatureBag.h"

#include "genapi/SelectorSet.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace GenApi_3_0 {
namespace {

constexpr std::string_view kMagic = "{05D8C294-F295-4dfb-9D01-096BD04049F4}";

/// An inner selector that the device keeps only once may hold a value that belongs to another outer one.
bool HoldsValidValue(IValue& selector)
{
    try
    {
        selector.ToString(true);
        return true;
    }
    catch (const GenericException&)
    {
        return false;
    }
}

}  // namespace

bool CFeatureBag::StoreToBag(INodeMap& nodeMap)
{
    m_info = DeviceInfoText(nodeMap);
    m_names.clear();
    m_values.clear();

    FeatureList_t innerSelectors;
    for (INode* pNode : nodeMap.GetNodes())
    {
        const CPointer<IValue> pFeature(pNode);
        if (!pFeature || !pNode->IsStreamable() || pNode->GetPrincipalInterfaceType() == intfICommand)
            continue;
        // A selector goes in at its present value alone. Those that depend on outer selectors are
        // gathered for a second round, since entries stored later would move them again.
        if (!pFeature->IsSelector())
            StoreCombinations(*pFeature);
        else if (pFeature->GetAccessMode() == RW)
            Store(*pFeature);
        if (pFeature->IsSelector() && !pFeature->GetSelectingFeatures().empty())
            innerSelectors.push_back(&*pFeature);
    }

    // A load moves a selector while it writes what that selects. One that the device keeps for each value of an outer
    // selector is therefore put right at the end, the innermost first.
    std::ranges::stable_sort(innerSelectors, std::greater{}, CSelectorSet::CountSelectors);
    for (IValue* pSelector : innerSelectors)
        StoreCombinations(*pSelector);
    // The bag is complete even when this is false; only its file form would break.
    return std::ranges::all_of(m_values, FitsLine);
}

void CFeatureBag::Store(IValue& feature)
{
    // Reading comes first: if it throws, neither list has grown and they still match by index.
    m_values.push_back(feature.ToString());
    m_names.push_back(feature.GetName());
}

void CFeatureBag::StoreCombinations(IValue& feature)
{
    CSelectorSet selectors(feature);
    const auto storeMovedSelectors = [&] {
        for (IValue* pSelector : selectors.GetSelectorList(true))
            if (pSelector->GetAccessMode() == RW)
                Store(*pSelector);
    };

    const size_t nBefore = m_names.size();
    for (bool bMore = selectors.SetFirst(); bMore; bMore = selectors.SetNext())
    {
        // The access mode is asked again for each combination, because it may depend on where the
        // selectors stand.
        if (feature.GetAccessMode() != RW || (feature.IsSelector() && !HoldsValidValue(feature)))
            continue;
        // Goes in front of the value, so that a load has the selectors in place when it writes it.
        storeMovedSelectors();
        Store(feature);
    }
    selectors.Restore();
    // If no combination was stored, a load moves nothing here, and nothing needs to go back.
    if (m_names.size() > nBefore)
        storeMovedSelectors();  // So that a load ends with the selectors as they are now.
}

bool CFeatureBag::LoadFromBag(INodeMap& nodeMap, gcstring_vector& errors) const
{
    // A later entry may unlock an earlier one or widen its range, hence the second pass.
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        // Each pass replays the whole bag, as the selector entries must run again in front of
        // their values. Only the errors of the last pass are returned.
        errors.clear();
        for (size_t i = 0; i < m_names.size(); ++i)
        {
            const CPointer<IValue> pFeature(nodeMap.GetNode(m_names[i]));
            if (!pFeature)
                throw LogicalErrorException("Node '" + m_names[i] + "' is not exist");
            try
            {
                pFeature->FromString(m_values[i]);
            }
            catch (const GenericException& exception)
            {
                errors.push_back(exception.what());
            }
        }
        if (errors.empty())
            return true;
    }
    return false;
}

gcstring CFeatureBag::DeviceInfoText(const INodeMap& nodeMap)
{
    const Version_t version = nodeMap.GetDeviceVersion();
    gcstring info = nodeMap.GetDeviceName() + " = " + nodeMap.GetVendorName() + "::" + nodeMap.GetModelName() + " -- " +
                    nodeMap.GetToolTip() + " -- Device version = " + std::to_string(version.Major) + "." +
                    std::to_string(version.Minor) + "." + std::to_string(version.SubMinor) +
                    " -- Product GUID = " + nodeMap.GetProductGuid() +
                    " -- Product version GUID = " + nodeMap.GetVersionGuid();
    std::ranges::replace(info, '\n', ' ');  // What follows a line break would load as an entry.
    return info;
}

void CFeatureBag::WriteHeader(std::ostream& stream, const gcstring& info)
{
    stream << "# " << kMagic << "\n# GenApi persistence file (version 3.0.0)\n# " << info << '\n';
}

void CFeatureBag::Write(std::ostream& stream) const
{
    WriteHeader(stream, m_info);
    for (size_t i = 0; i < m_names.size(); ++i)
        stream << m_names[i] << '\t' << m_values[i] << '\n';
}

bool CFeatureBag::IsMagicLine(std::string_view line)
{
    return line.find(kMagic) != line.npos;
}

bool CFeatureBag::Read(std::istream& stream)
{
    if (stream.eof())
        throw RuntimeException("The stream is eof");
    if (gcstring line; !std::getline(stream, line) || !IsMagicLine(line))
        throw RuntimeException(
            "The stream is not a GenApi feature stream since it is missing the magic GUID in the first line");

    m_names.clear();
    m_values.clear();
    return ReadEntries(stream, m_names, m_values);
}

bool CFeatureBag::ReadEntries(std::istream& stream, gcstring_vector& names, gcstring_vector& values)
{
    for (gcstring line; std::getline(stream, line);)
    {
        // In a file with CRLF line ends, getline leaves the carriage return, which would become
        // part of the value.
        if (line.ends_with('\r'))
            line.pop_back();
        const size_t nStart = line.find_first_not_of(" \t\r\v\f");
        if (nStart == line.npos || line[nStart] == '#')
            continue;
        // Only the first tab divides: a value may be empty or hold further tabs.
        const size_t nTab = line.find('\t', nStart);
        if (nTab == line.npos)
            return false;
        names.push_back(line.substr(nStart, nTab - nStart));
        values.push_back(line.substr(nTab + 1));
    }
    // The loop ends in the same way at the end of the stream and at a read error; only bad tells
    // them apart.
    return !stream.bad();
}

}  // namespace GenApi_3_0
