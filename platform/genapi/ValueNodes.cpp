#include "genapi/ValueNodes.h"

#include <algorithm>
#include <cmath>

namespace GenApi_3_0 {
namespace {

constexpr int64_t kMaxHostStringLength = 0x10000;

}  // namespace

void CValueHolder::SetProperty(const Element& property)
{
    const std::string_view text = property.text;
    // clang-format off
    switch (property.tag)
    {
    case Tag::Value:
    case Tag::ValueDefault:  m_value = {Literal(text)}; break;
    case Tag::pValue:
    case Tag::pValueDefault: m_value = Reference(text, Role::Value); break;
    case Tag::pValueCopy:    m_copies.push_back(LinkTo(text, Role::Copy)); break;
    case Tag::pIndex:        m_pIndex = LinkTo(text, Role::Condition); break;
    case Tag::ValueIndexed:  m_indexed[ToInteger(Literal(property.key))] = {Literal(text)}; break;
    case Tag::pValueIndexed: m_indexed[ToInteger(Literal(property.key))] = Reference(text, Role::Value); break;
    case Tag::Min:           m_min = {Literal(text)}; break;
    case Tag::Max:           m_max = {Parsed(ParseMagnitude(text), text)}; break;  // All bits set means no limit.
    case Tag::Inc:           m_inc = {Literal(text)}; break;
    case Tag::pMin:          m_min = Reference(text, Role::Input); break;
    case Tag::pMax:          m_max = Reference(text, Role::Input); break;
    case Tag::pInc:          m_inc = Reference(text, Role::Input); break;
    default:                 CValueNode::SetProperty(property);
    }
    // clang-format on
}

const CNode::Operand& CValueHolder::Current() const
{
    if (!m_pIndex)
        return m_value;
    const auto it = m_indexed.find(ToInteger(m_pIndex->Read()));
    return it == m_indexed.end() ? m_value : it->second;
}

CEnumeration* CValueHolder::NumericEntries(const Operand& value) const
{
    return GetPrincipalInterfaceType() == intfIFloat ? dynamic_cast<CEnumeration*>(value.pNode) : nullptr;
}

bool CValueHolder::IsSinglePrecision()
{
    const Step step(*this);
    CNode* pNode = Current().pNode;
    return pNode && pNode->IsSinglePrecision();
}

EAccessMode CValueHolder::ValueAccessMode() const
{
    const CNode* pNode = Current().pNode;
    return pNode ? pNode->GetAccessMode() : RW;
}

Number CValueHolder::DoRead(bool bIgnoreCache)
{
    const Operand& current = Current();
    const Number value = current.Read(bIgnoreCache);
    CEnumeration* pEntries = NumericEntries(current);
    return pEntries ? pEntries->NumericValueOf(value) : value;
}

void CValueHolder::CheckBeneath(Number value)
{
    for (CNode* pCopy : m_copies)
        pCopy->CheckWrite(value);
}

void CValueHolder::DoWrite(Number value)
{
    auto& current = const_cast<Operand&>(Current());
    if (CEnumeration* pEntries = NumericEntries(current))
        pEntries->Write(pEntries->ValueNearest(value));
    else if (current.pNode)
        current.pNode->Write(value);
    else
        current.literal = value;

    for (CNode* pCopy : m_copies)
        pCopy->Write(value);
}

Number CValueHolder::DoMin()
{
    if (m_min)
        return m_min->Read();
    const Operand& current = Current();
    return current.pNode && !NumericEntries(current) ? current.pNode->Min() : -kMaxFloat;
}

Number CValueHolder::DoMax()
{
    if (m_max)
        return m_max->Read();
    const Operand& current = Current();
    return current.pNode && !NumericEntries(current) ? current.pNode->Max() : kMaxFloat;
}

Number CValueHolder::DoInc()
{
    if (m_inc)
        return m_inc->Read();

    // A float's increment is advice for a slider, and binds no integer above it.
    CNode* pNode = Current().pNode;
    const auto isFloat = [](const CNode* pAny) { return pAny->GetPrincipalInterfaceType() == intfIFloat; };
    return pNode && (isFloat(this) || !isFloat(pNode)) ? pNode->Inc() : 1;
}

void CValueHolder::ForgetWrite()
{
    const Step step(*this);
    if (CNode* pNode = Current().pNode)
        pNode->ForgetWrite();
}

void CBoolean::SetProperty(const Element& property)
{
    if (property.tag == Tag::Value)
        m_value = {static_cast<Number>(Parsed(ParseBoolean(property.text), property.text))};
    else if (property.tag == Tag::OnValue)
        m_onValue = Literal(property.text);
    else if (property.tag == Tag::OffValue)
        m_offValue = Literal(property.text);
    else
        CValueHolder::SetProperty(property);
}

void CBoolean::Finish()
{
    m_value.literal = Stored(m_value.literal);
}

Number CBoolean::DoRead(bool bIgnoreCache)
{
    const Number value = CValueHolder::DoRead(bIgnoreCache);
    if (value != m_onValue && value != m_offValue)
        Raise<LogicalErrorException>("has the value " + FormatNumber(value) + ", which is neither on nor off");
    return value == m_onValue;
}

void CCommand::SetProperty(const Element& property)
{
    if (property.tag == Tag::CommandValue)
        m_commandValue = {Literal(property.text)};
    else if (property.tag == Tag::pCommandValue)
        m_commandValue = Reference(property.text, Role::Condition);
    else
        CValueHolder::SetProperty(property);
}

void CCommand::DoWrite(Number value)
{
    CValueHolder::DoWrite(value);
    // The device clears the value when it is done. A neighbouring bit must not be written with the command still set.
    DropBeneath();
    ForgetWrite();
}

bool CCommand::IsDone()
{
    const Step step(*this);
    CNode* pNode = Current().pNode;
    return !pNode || !IsReadable(pNode->GetAccessMode()) || pNode->Read(true) != m_commandValue.Read();
}

void CCommand::FromString(const gcstring& text)
{
    if (Understood(ParseBoolean(text), text))
        Execute();
}

void CEnumEntry::SetProperty(const Element& property)
{
    if (property.tag == Tag::Value)
        m_nValue = ToInteger(Literal(property.text));
    else if (property.tag == Tag::NumericValue)
        m_numericValue = Literal(property.text);
    else if (property.tag == Tag::IsSelfClearing)
        m_bSelfClearing = property.text == "Yes";
    else if (property.tag == Tag::Symbolic && !property.text.empty())
        m_symbolic = property.text;
    else
        CNode::SetProperty(property);
}

void CEnumeration::SetProperty(const Element& property)
{
    if (property.tag != Tag::EnumEntry)
        return CValueHolder::SetProperty(property);

    auto* pEntry = static_cast<CEnumEntry*>(property.pNode);
    if (!pEntry->IsDisabled())
        m_entries.push_back(pEntry);
    m_bPolled |= pEntry->IsSelfClearing();
}

gcstring_vector CEnumeration::GetSymbolics()
{
    const Step step(*this);  // One access, so that the entries share the work on their conditions.
    gcstring_vector symbolics;
    for (const CEnumEntry* pEntry : m_entries)
        if (IsAvailable(pEntry->GetAccessMode()))
            symbolics.push_back(pEntry->GetSymbolic());
    return symbolics;
}

CEnumEntry* CEnumeration::GetEntryByName(std::string_view symbolic)
{
    const auto it = std::ranges::find(m_entries, symbolic, &CEnumEntry::GetSymbolic);
    return it == m_entries.end() ? nullptr : *it;
}

CEnumEntry* CEnumeration::GetEntry(int64_t nValue)
{
    // A description for several models may give one value to entries that exclude each other.
    CEnumEntry* pFound = nullptr;
    for (CEnumEntry* pEntry : m_entries)
        if (pEntry->GetValue() == nValue && (!pFound || !IsAvailable(pFound->GetAccessMode())))
            pFound = pEntry;
    return pFound;
}

CEnumEntry& CEnumeration::RequireEntry(Number value)
{
    CEnumEntry* pEntry = GetEntry(ToInteger(value));
    if (!pEntry)
        Raise<InvalidArgumentException>("has no entry with the value " + FormatNumber(value));
    return *pEntry;
}

Number CEnumeration::Admit(Number value)
{
    const CEnumEntry& entry = RequireEntry(value);
    if (!IsAvailable(entry.GetAccessMode()))
        Raise<AccessException>("does not offer the entry '" + entry.GetSymbolic() + "' at present");
    return entry.GetValue();
}

gcstring CEnumeration::ToString(bool bVerify, bool bIgnoreCache)
{
    return RequireEntry(ReadChecked(bVerify, bIgnoreCache)).GetSymbolic();
}

void CEnumeration::FromString(const gcstring& text)
{
    const CEnumEntry* pEntry = GetEntryByName(Trim(text));
    if (!pEntry)
        Raise<InvalidArgumentException>("has no entry '" + text + "'");
    Write(pEntry->GetValue());
}

Number CEnumeration::DoMin()
{
    return m_entries.empty() ? 0 : std::ranges::min(m_entries, {}, &CEnumEntry::GetValue)->GetValue();
}

Number CEnumeration::DoMax()
{
    return m_entries.empty() ? 0 : std::ranges::max(m_entries, {}, &CEnumEntry::GetValue)->GetValue();
}

Number CEnumeration::NumericValueOf(Number value)
{
    return RequireEntry(value).NumericValue();
}

Number CEnumeration::ValueNearest(Number numericValue)
{
    const auto distance = [&](const CEnumEntry* pEntry) { return std::fabs(pEntry->NumericValue() - numericValue); };
    const CEnumEntry* pNearest = nullptr;
    for (const CEnumEntry* pEntry : m_entries)
        if (IsAvailable(pEntry->GetAccessMode()) && (!pNearest || distance(pEntry) < distance(pNearest)))
            pNearest = pEntry;
    if (!pNearest)
        Raise<AccessException>("offers no entry at present");
    return pNearest->GetValue();
}

void CString::SetProperty(const Element& property)
{
    if (property.tag == Tag::Value)
        m_text = property.text;
    else if (property.tag == Tag::pValue)
        m_pValue = LinkTo(property.text, Role::Value);
    else
        CValueNode::SetProperty(property);
}

IString& CString::Target() const
{
    auto* pTarget = dynamic_cast<IString*>(m_pValue);
    if (!pTarget)
        Raise<DynamicCastException>("refers to a node that is no string");
    return *pTarget;
}

gcstring CString::GetValue(bool bVerify, bool bIgnoreCache)
{
    const Step step(*this);
    RequireReadable();
    return m_pValue ? Target().GetValue(bVerify, bIgnoreCache || IsVolatile()) : m_text;
}

void CString::SetValue(const gcstring& text)
{
    const Step step(*this);
    RequireWritable();
    if (m_pValue)
        return Change([&] { Target().SetValue(text); });
    if (std::ssize(text) > GetMaxLength())
        Raise<OutOfRangeException>("cannot take so long a text");
    Change([&] { m_text = text; });
}

int64_t CString::GetMaxLength()
{
    const Step step(*this);
    return m_pValue ? Target().GetMaxLength() : std::max(kMaxHostStringLength, std::ssize(m_text));
}

}  // namespace GenApi_3_0
