#pragma once

#include "genapi/Number.h"

#include <functional>
#include <variant>
#include <vector>

namespace GenApi_3_0 {

/// A formula, compiled for a stack machine: however long it is, evaluating it does not recurse.
class CFormula
{
public:
    struct Variable
    {
        size_t nIndex;
    };
    /// What a name stands for: nothing, a variable, a constant, or the text of an expression.
    using Symbol = std::variant<std::monostate, Variable, Number, std::string_view>;
    using Resolver = std::function<Symbol(std::string_view name)>;
    using Fetch = std::function<Number(size_t nVariable)>;

    enum class Arithmetic
    {
        Integer,
        Float,
    };

    enum class Purpose
    {
        Value,  ///< Integers wrap, and a division by zero raises RuntimeException.
        Limit,  ///< Both saturate, since the widest limits are converted too.
    };

    /// Raises PropertyException for a text that is no formula.
    CFormula(std::string_view text, const Resolver& resolve);

    /// Fetches only the variables that decide the result, and each once.
    Number Evaluate(Arithmetic arithmetic, Purpose purpose, const Fetch& fetch) const;

    enum class Op : uint8_t;

private:
    class Compiler;

    struct Instruction
    {
        Op op;
        size_t nOperand = 0;  ///< A variable's index or a jump's target.
        Number literal = 0;
    };

    template <typename Value>
    Value Run(Purpose purpose, const Fetch& fetch) const;

    std::vector<Instruction> m_code;
    size_t m_nVariables = 0;
};

}  // namespace GenApi_3_0
