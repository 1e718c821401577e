#include "genapi/FormulaNodes.h"

#include <algorithm>
#include <cmath>

namespace GenApi_3_0 {

void CFormulaNode::SetProperty(const Element& property)
{
    if (property.tag == Tag::pVariable)
        DeclareVariable(property.key, LinkTo(property.text, Role::Input));
    else if (property.tag == Tag::Constant)
        m_declarations.push_back({std::string(property.key), Literal(property.text)});
    else if (property.tag == Tag::Expression)
        m_declarations.push_back({std::string(property.key), std::string(property.text)});
    else
        CValueNode::SetProperty(property);
}

void CFormulaNode::DeclareVariable(std::string_view name, CNode* pNode)
{
    m_declarations.push_back({std::string(name), pNode});
}

CFormula::Symbol CFormulaNode::Resolve(std::string_view name)
{
    // "Gain.Max" may be declared as it stands, or as "Gain".
    const size_t nDot = name.find('.');
    auto it = std::ranges::find(m_declarations, name, &Declaration::name);
    if (it == m_declarations.end())
        it = std::ranges::find(m_declarations, name.substr(0, nDot), &Declaration::name);
    if (it == m_declarations.end())
        return {};

    if (auto* ppNode = std::get_if<CNode*>(&it->meaning))
        return ResolveVariable(*ppNode, nDot == name.npos ? "Value" : name.substr(nDot + 1));
    if (const auto* pConstant = std::get_if<Number>(&it->meaning))
        return *pConstant;
    return std::string_view(std::get<std::string>(it->meaning));
}

CFormula::Symbol CFormulaNode::ResolveVariable(CNode* pNode, std::string_view member)
{
    if (constexpr std::string_view kEntry = "Entry."; member.starts_with(kEntry))
    {
        const CPointer<IEnumeration> pEnumeration(pNode);
        const IEnumEntry* pEntry = pEnumeration ? pEnumeration->GetEntryByName(member.substr(kEntry.size())) : nullptr;
        return pEntry ? CFormula::Symbol(Number(pEntry->GetValue())) : CFormula::Symbol();
    }

    const Input input{pNode, member == "Min"   ? &CNode::Min
                             : member == "Max" ? &CNode::Max
                             : member == "Inc" ? &CNode::Inc
                                               : nullptr};
    if (!input.pLimit && member != "Value")
        return {};
    auto it = std::ranges::find(m_inputs, input);
    if (it == m_inputs.end())
        it = m_inputs.insert(it, input);
    return CFormula::Variable{static_cast<size_t>(it - m_inputs.begin()) + 1};
}

Number CFormulaNode::Evaluate(LazyFormula& formula, Number argument, CFormula::Purpose purpose, bool bIgnoreCache)
{
    const auto resolve = [&](std::string_view name) {
        return name == formula.argumentName ? CFormula::Variable{0} : Resolve(name);
    };
    const auto fetch = [&](size_t nVariable) {
        if (nVariable == 0)
            return argument;
        const auto [pNode, pLimit] = m_inputs[nVariable - 1];
        return pLimit ? (pNode->*pLimit)() : pNode->Read(bIgnoreCache);
    };

    if (!formula.pCompiled)
        formula.pCompiled = std::make_unique<CFormula>(formula.text, resolve);
    const bool bInteger = GetPrincipalInterfaceType() == intfIInteger;
    return formula.pCompiled->Evaluate(bInteger ? CFormula::Arithmetic::Integer : CFormula::Arithmetic::Float, purpose,
                                       fetch);
}

void CSwissKnife::SetProperty(const Element& property)
{
    if (property.tag == Tag::Formula)
        m_formula.text = property.text;
    else
        CFormulaNode::SetProperty(property);
}

void CConverter::SetProperty(const Element& property)
{
    if (property.tag == Tag::pValue)
        m_pValue = LinkTo(property.text, Role::Value);
    else if (property.tag == Tag::FormulaTo)
        m_toDevice.text = property.text;
    else if (property.tag == Tag::FormulaFrom)
        m_fromDevice.text = property.text;
    else if (property.tag == Tag::Slope)
        m_bMonotonic = property.text != "Varying";
    else
        CFormulaNode::SetProperty(property);
}

void CConverter::Finish()
{
    if (m_pValue)
        DeclareVariable(m_fromDevice.argumentName, m_pValue);  // So that FormulaTo can keep part of the old value.
    else
        Disable("has no pValue");
}

Number CConverter::DoRead(bool bIgnoreCache)
{
    return Evaluate(m_fromDevice, m_pValue->Read(bIgnoreCache), CFormula::Purpose::Value, bIgnoreCache);
}

std::pair<Number, Number> CConverter::Range()
{
    // Where the limits are unknown, the node beneath still checks what is written.
    constexpr std::pair<Number, Number> kUnbounded{-kMaxFloat, kMaxFloat};
    if (!m_bMonotonic)
        return kUnbounded;

    const Number deviceMin = m_pValue->Min();
    const Number deviceMax = m_pValue->Max();
    const Number first = Evaluate(m_fromDevice, deviceMin, CFormula::Purpose::Limit);
    const Number last = Evaluate(m_fromDevice, deviceMax, CFormula::Purpose::Limit);
    if (std::isnan(first) || std::isnan(last) || (first == last && deviceMin != deviceMax))
        return kUnbounded;
    return {std::min(first, last), std::max(first, last)};
}

}  // namespace GenApi_3_0
