#include "genapi/Node.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace GenApi_3_0 {
namespace {

// Real descriptions stay below a tenth of either.
constexpr int kMaxDepth = 512;
constexpr int kMaxSteps = 100'000;

/// A condition that cannot be read does not hold.
bool Holds(CNode& condition)
{
    try
    {
        return IsReadable(condition.GetAccessMode()) && condition.Read() != 0;
    }
    catch (const AccessException&)
    {
        return false;
    }
}

EVisibility ParseVisibility(std::string_view text)
{
    return text == "Expert" ? Expert : text == "Guru" ? Guru : text == "Invisible" ? Invisible : Beginner;
}

}  // namespace

EAccessMode Combine(EAccessMode first, EAccessMode second)
{
    if (first == NI || second == NI)
        return NI;
    const bool bReadable = IsReadable(first) && IsReadable(second);
    const bool bWritable = IsWritable(first) && IsWritable(second);
    return bReadable ? (bWritable ? RW : RO) : (bWritable ? WO : NA);
}

CNode::Step::Step(const CNode& node) : m_context(node.m_context)
{
    if (m_context.nDepth == 0)
    {
        ++m_context.nEpoch;
        m_context.nSteps = 0;
    }
    if (m_context.nDepth >= kMaxDepth || ++m_context.nSteps > kMaxSteps)
        node.Raise<RuntimeException>("depends on itself, or on too many nodes");
    ++m_context.nDepth;
}

void CNode::SetProperty(const Element& property)
{
    const std::string_view text = property.text;
    // clang-format off
    switch (property.tag)
    {
    case Tag::ToolTip:           m_toolTip = text; break;
    case Tag::DisplayName:       m_displayName = text; break;
    case Tag::Visibility:        m_visibility = ParseVisibility(text); break;
    case Tag::Streamable:        m_bStreamable = text == "Yes"; break;
    case Tag::PollingTime:       m_bPolled = true; break;
    case Tag::ImposedAccessMode: m_imposedMode = ParseAccessMode(text); break;
    case Tag::pIsImplemented:    m_pIsImplemented = LinkTo(text, Role::Condition); break;
    case Tag::pIsAvailable:      m_pIsAvailable = LinkTo(text, Role::Condition); break;
    case Tag::pIsLocked:         m_pIsLocked = LinkTo(text, Role::Condition); break;
    case Tag::pError:            m_pError = Find(text); break;
    case Tag::pInvalidator:      LinkTo(text, Role::Invalidator); break;
    case Tag::pSelected:         Find(text)->LinkTo(this, Role::Selector); break;
    case Tag::pFeature:          LinkTo(text, Role::Feature)->m_bFeature = true; break;
    case Tag::Cachable:
        m_caching = text == "NoCache" ? Caching::NoCache : text == "WriteAround" ? Caching::WriteAround
                                                                                 : Caching::WriteThrough;
        break;
    default: break;
    }
    // clang-format on
}

void CNode::Disable(const std::string& reason)
{
    if (!IsDisabled())
        m_pDisabledFor = std::make_unique<std::string>(reason);
}

CNode* CNode::Find(std::string_view name) const
{
    const auto it = m_context.nodesByName.find(name);
    if (it == m_context.nodesByName.end())
        Raise<PropertyException>("refers to the missing node '" + std::string(name) + "'");
    return it->second;
}

CNode* CNode::LinkTo(CNode* pNode, Role role)
{
    m_links.push_back({pNode, role});
    pNode->m_backLinks.push_back({this, role});
    return pNode;
}

EAccessMode CNode::ParseAccessMode(std::string_view text)
{
    constexpr std::string_view kNames[] = {"NI", "NA", "WO", "RO", "RW"};
    for (const EAccessMode mode : {NI, NA, WO, RO, RW})
        if (text == kNames[mode])
            return mode;
    Disable("has the unknown access mode '" + std::string(text) + "'");
    return NI;
}

EAccessMode CNode::GetAccessMode() const
{
    const Step step(*this);
    if (m_nModeEpoch == m_context.nEpoch)
        return m_mode;

    // A condition may read this very node, and must be let through to its value.
    m_nModeEpoch = m_context.nEpoch;
    m_mode = RW;
    return m_mode = ComputeAccessMode();
}

EAccessMode CNode::ComputeAccessMode() const
{
    if (IsDisabled() || (m_pIsImplemented && !Holds(*m_pIsImplemented)))
        return NI;
    if (m_pIsAvailable && !Holds(*m_pIsAvailable))
        return NA;

    EAccessMode mode = NA;
    try
    {
        mode = Combine(ValueAccessMode(), m_imposedMode);
    }
    catch (const AccessException&)  // The index that chooses the value is out of reach.
    {}
    return IsWritable(mode) && m_pIsLocked && Holds(*m_pIsLocked) ? Combine(mode, RO) : mode;
}

void CNode::RequireEnabled() const
{
    if (IsDisabled())
        Raise<AccessException>(*m_pDisabledFor);
}

void CNode::RequireReadable() const
{
    RequireEnabled();
    if (!IsReadable(GetAccessMode()))
        Raise<AccessException>("is not readable");
}

void CNode::RequireWritable() const
{
    RequireEnabled();
    if (!IsWritable(GetAccessMode()))
        Raise<AccessException>("is not writable");
}

NodeList_t CNode::GetChildren(ELinkType type) const
{
    const bool bCategory = GetPrincipalInterfaceType() == intfICategory;
    const auto isChild = [&](Role role) {
        if (type == ctWritingChildren)
            return role == Role::Value || role == Role::Copy;
        if (type == ctInvalidatingChildren)
            return role != Role::Copy && role != Role::Feature;
        return bCategory ? role == Role::Feature
                         : role == Role::Value || role == Role::Input || role == Role::Condition;
    };

    NodeList_t children;
    for (const auto& [pNode, role] : m_links)
        if (INode* pChild = pNode; isChild(role) && std::ranges::find(children, pChild) == children.end())
            children.push_back(pChild);
    return children;
}

std::optional<gcstring> CNode::GetProperty(std::string_view name) const
{
    if (name == "pInvalidator")
    {
        gcstring names;
        for (const auto& [pNode, role] : m_links)
            if (role == Role::Invalidator)
                names += (names.empty() ? "" : "\t") + pNode->m_name;
        return names;
    }
    if (name == "pValue" && std::ranges::count(m_links, Role::Value, &Link::role) == 1)
        return std::ranges::find(m_links, Role::Value, &Link::role)->pNode->m_name;
    return std::nullopt;
}

Number CNode::Read(bool bIgnoreCache)
{
    const Step step(*this);
    RequireReadable();
    return DoRead(bIgnoreCache || IsVolatile());
}

void CNode::Write(Number value)
{
    const Step step(*this);
    value = CheckWrite(value);
    Change([&] { DoWrite(value); });
}

Number CNode::CheckWrite(Number value)
{
    const Step step(*this);
    RequireWritable();
    value = Admit(value);
    CheckBeneath(value);
    return value;
}

Number CNode::Min()
{
    const Step step(*this);
    RequireEnabled();
    return DoMin();
}

Number CNode::Max()
{
    const Step step(*this);
    RequireEnabled();
    return DoMax();
}

Number CNode::Inc()
{
    const Step step(*this);
    RequireEnabled();
    return DoInc();
}

Number CNode::DoRead(bool)
{
    Raise<DynamicCastException>("is no number");
}

void CNode::DoWrite(Number)
{
    Raise<DynamicCastException>("is no number");
}

void CNode::CheckError()
{
    if (!m_pError || !IsReadable(m_pError->GetAccessMode()))
        return;
    if (const Number error = m_pError->Read(true); error != 0)
        Raise<RuntimeException>("was refused by the device with error " + FormatNumber(error));
}

void CNode::InvalidateNode()
{
    DropBeneath();
    InvalidateDependents();
}

// Both walks keep their own stack, because a description decides how long the chains are.
void CNode::InvalidateDependents()
{
    ++m_context.nEpoch;
    const uint64_t nWalk = ++m_context.nWalk;
    m_nInvalidatedInWalk = m_nDroppedInWalk = nWalk;

    for (std::vector<CNode*> pending{this}; !pending.empty();)
    {
        const CNode* pChanged = pending.back();
        pending.pop_back();
        for (const auto& [pNode, role] : pChanged->m_backLinks)
        {
            if (role == Role::Copy || role == Role::Feature)
                continue;
            if (role == Role::Invalidator || role == Role::Selector)
                pNode->DropBeneath(nWalk);
            if (std::exchange(pNode->m_nInvalidatedInWalk, nWalk) != nWalk)
            {
                pNode->DropCache();
                pending.push_back(pNode);
            }
        }
    }
}

void CNode::DropBeneath()
{
    DropBeneath(++m_context.nWalk);
}

void CNode::DropBeneath(uint64_t nWalk)
{
    for (std::vector<CNode*> pending{this}; !pending.empty();)
    {
        CNode* pStale = pending.back();
        pending.pop_back();
        if (std::exchange(pStale->m_nDroppedInWalk, nWalk) == nWalk)
            continue;
        pStale->DropCache();
        for (const auto& [pNode, role] : pStale->m_links)
            if (role == Role::Value || role == Role::Input)
                pending.push_back(pNode);
    }
}

FeatureList_t CValueNode::SelectorLinks(const std::vector<Link>& links)
{
    FeatureList_t features;
    for (const auto& [pNode, role] : links)
        if (auto* pValue = role == Role::Selector ? dynamic_cast<IValue*>(pNode) : nullptr)
            features.push_back(pValue);
    return features;
}

Number CValueNode::ReadChecked(bool bVerify, bool bIgnoreCache)
{
    const Number value = Read(bIgnoreCache);
    if (bVerify)
        Admit(value);
    return value;
}

Number CValueNode::AdmitInteger(Number value)
{
    const int64_t nMin = ToInteger(Min());
    const int64_t nMax = ToInteger(Max());
    value = std::round(value);
    if (!(value >= nMin && value <= nMax))
        RaiseOutside(value, nMin, nMax);

    // Without a minimum, the steps count from zero.
    const int64_t nInc = ToInteger(Inc());
    const Number distance = nMin == kMinInteger ? value : value - nMin;
    if (nInc > 1 && std::fmod(distance, nInc) != 0)
        Raise<OutOfRangeException>("cannot take " + FormatNumber(value) + ": it goes in steps of " +
                                   FormatNumber(nInc));
    return value;
}

Number CValueNode::AdmitFloat(Number value)
{
    const Number min = Min();
    const Number max = Max();
    if (value >= min && value <= max)
        return static_cast<double>(value);

    // Applications are told the limits in single precision, and must be able to write them back.
    const Number limit = value < min ? min : max;
    const auto fSingle = static_cast<float>(value);
    if (min <= max && std::isfinite(fSingle) && fSingle == static_cast<float>(limit))
        return limit;
    RaiseOutside(value, min, max);
}

void CValueNode::RaiseOutside(Number value, Number min, Number max) const
{
    Raise<OutOfRangeException>("cannot take " + FormatNumber(value) + ": its range is " + FormatNumber(min) + " to " +
                               FormatNumber(max));
}

}  // namespace GenApi_3_0
