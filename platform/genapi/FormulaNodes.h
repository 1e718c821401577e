#pragma once

#include "genapi/Formula.h"
#include "genapi/Node.h"

#include <memory>

namespace GenApi_3_0 {

/// A node with formulas, and the variables, constants and expressions that they may name.
class CFormulaNode : public CValueNode
{
public:
    using CValueNode::CValueNode;

    void SetProperty(const Element& property) override;

protected:
    /// Compiled at its first use: a faulty formula costs its own node and not the whole device.
    struct LazyFormula
    {
        std::string_view argumentName;
        std::string text;
        std::unique_ptr<CFormula> pCompiled;
    };

    void DeclareVariable(std::string_view name, CNode* pNode);
    Number Evaluate(LazyFormula& formula, Number argument, CFormula::Purpose purpose, bool bIgnoreCache = false);

private:
    struct Declaration
    {
        std::string name;
        std::variant<CNode*, Number, std::string> meaning;
    };

    /// A use of a variable: its value, or what follows a dot (Min, Max, Inc or Value).
    struct Input
    {
        CNode* pNode;
        Number (CNode::*pLimit)();

        bool operator==(const Input&) const = default;
    };

    CFormula::Symbol Resolve(std::string_view name);
    CFormula::Symbol ResolveVariable(CNode* pNode, std::string_view member);

    std::vector<Declaration> m_declarations;
    std::vector<Input> m_inputs;  ///< The formulas' variables from 1 on; 0 is the argument.
};

class CSwissKnife : public CFormulaNode
{
public:
    using CFormulaNode::CFormulaNode;

    void SetProperty(const Element& property) override;

protected:
    Number DoRead(bool bIgnoreCache) override { return Evaluate(m_formula, 0, CFormula::Purpose::Value, bIgnoreCache); }

private:
    LazyFormula m_formula;
};

class CConverter : public CFormulaNode
{
public:
    using CFormulaNode::CFormulaNode;

    void SetProperty(const Element& property) override;
    void Finish() override;

protected:
    EAccessMode ValueAccessMode() const override { return m_pValue->GetAccessMode(); }
    Number DoRead(bool bIgnoreCache) override;
    void DoWrite(Number value) override { m_pValue->Write(Evaluate(m_toDevice, value, CFormula::Purpose::Value)); }
    Number DoMin() override { return Range().first; }
    Number DoMax() override { return Range().second; }

private:
    std::pair<Number, Number> Range();

    CNode* m_pValue = nullptr;
    LazyFormula m_toDevice{"FROM"};
    LazyFormula m_fromDevice{"TO"};
    bool m_bMonotonic = true;
};

}  // namespace GenApi_3_0
