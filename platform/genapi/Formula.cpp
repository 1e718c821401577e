/*
 * Compiles a formula into a flat list of instructions for a stack machine and runs it, in integers
 * or in doubles. The Compiler is a recursive descent parser that emits code while it reads:
 * operands first, then their operator, with jumps for conditionals and logical operators. Names go
 * to the caller's resolver, which may answer with a variable, a number or another expression,
 * which is compiled in place. Run fetches a variable when it is first loaded and keeps it for the
 * rest of that run. The purpose decides whether integer overflow saturates or wraps and whether a
 * division by zero throws.
 */
#include "genapi/Formula.h"

#include "genapi/Exception.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace GenApi_3_0 {

// clang-format off
enum class CFormula::Op : uint8_t
{
    // Run relies on this order: whatever lies below Add and is not handled by Run itself takes one
    // operand, and everything from Add on takes two.
    Literal, Load, Jump, JumpIfZero,
    // One operand.
    Complement, Not, Truth, Sgn, Neg, Abs, Sqrt, Exp, Ln, Lg, Sin, Cos, Tan, Asin, Acos, Atan, Trunc, Floor, Ceil, Round,
    // Two operands.
    Add, Subtract, Multiply, Divide, Remainder, Power, RoundTo, BitAnd, BitOr, BitXor, ShiftLeft, ShiftRight,
    Equal, Unequal, Less, Greater, LessOrEqual, GreaterOrEqual,
    // Compiled to jumps.
    And, Or,
};
// clang-format on

namespace {

using Op = CFormula::Op;
using Purpose = CFormula::Purpose;
// Holds the exact sum, difference or product of two 64-bit integers, so that Narrow can see an
// overflow.
__extension__ using Wide = __int128;

constexpr int kMaxNesting = 512;
constexpr size_t kMaxOperands = 50'000;  // Expressions that use each other can multiply a short text.

struct Operator
{
    std::string_view text;
    int nPrecedence;
    Op op;
};

constexpr int kPowerPrecedence = 11;

/// Longer spellings come before their beginnings.
constexpr Operator kOperators[] = {
    {"**", kPowerPrecedence, Op::Power},
    {"<<", 8, Op::ShiftLeft},
    {">>", 8, Op::ShiftRight},
    {"<=", 7, Op::LessOrEqual},
    {">=", 7, Op::GreaterOrEqual},
    {"<>", 6, Op::Unequal},
    {"!=", 6, Op::Unequal},
    {"==", 6, Op::Equal},
    {"&&", 2, Op::And},
    {"||", 1, Op::Or},
    {"*", 10, Op::Multiply},
    {"/", 10, Op::Divide},
    {"%", 10, Op::Remainder},
    {"+", 9, Op::Add},
    {"-", 9, Op::Subtract},
    {"<", 7, Op::Less},
    {">", 7, Op::Greater},
    {"=", 6, Op::Equal},
    {"&", 5, Op::BitAnd},
    {"^", 4, Op::BitXor},
    {"|", 3, Op::BitOr},
};

constexpr std::pair<std::string_view, Op> kFunctions[] = {
    {"SGN", Op::Sgn},   {"NEG", Op::Neg},     {"ABS", Op::Abs},   {"SQRT", Op::Sqrt},   {"EXP", Op::Exp},
    {"LN", Op::Ln},     {"LG", Op::Lg},       {"SIN", Op::Sin},   {"COS", Op::Cos},     {"TAN", Op::Tan},
    {"ASIN", Op::Asin}, {"ACOS", Op::Acos},   {"ATAN", Op::Atan}, {"TRUNC", Op::Trunc}, {"FLOOR", Op::Floor},
    {"CEIL", Op::Ceil}, {"ROUND", Op::Round},
};

bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

bool IsWordCharacter(char ch)
{
    return IsDigit(ch) || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_' || ch == '.';
}

std::string UpperCase(std::string_view text)
{
    std::string upper(text);
    for (char& ch : upper)
        ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    return upper;
}

template <typename Value>
Value Truncated(Number value)
{
    if constexpr (std::is_integral_v<Value>)
        return ToInteger(std::trunc(value));
    else
        return static_cast<Value>(value);
}

// A limit is clamped to the range of int64_t. Otherwise the low 64 bits are kept, so the largest
// integer plus 1 becomes the lowest.
int64_t Narrow(Wide nValue, Purpose purpose)
{
    return static_cast<int64_t>(purpose == Purpose::Limit ? std::clamp<Wide>(nValue, kMinInteger, kMaxInteger)
                                                          : nValue);
}

// Where it does not throw, the result is an infinity with the sign of the dividend, positive for 0
// / 0, which Truncated brings into the type in use.
template <typename Value>
Value DivisionByZero(Value dividend, Purpose purpose)
{
    if (purpose == Purpose::Value)
        throw RuntimeException("Division by zero");
    return Truncated<Value>(dividend < 0 ? -HUGE_VAL : HUGE_VAL);
}

int64_t Power(int64_t nBase, int64_t nExponent, Purpose purpose)
{
    if (nExponent < 0 && nBase == 0)
        return DivisionByZero<int64_t>(1, purpose);
    // The true results are fractions and become 0, except for a base of 1 or -1: (-1) ** -3 is -1.
    if (nExponent < 0)
        return nBase == 1 || nBase == -1 ? (nExponent % 2 ? nBase : 1) : 0;

    // Squares the base for each binary digit of the exponent. 3 ** 5 takes 3 for the lowest digit,
    // passes over 9, and multiplies by 81 to get 243. An exponent of 0 gives 1 for every base.
    int64_t nResult = 1;
    for (; nExponent > 0; nExponent /= 2, nBase = Narrow(Wide{nBase} * nBase, purpose))
        if (nExponent % 2)
            nResult = Narrow(Wide{nResult} * nBase, purpose);
    return nResult;
}

Number RoundTo(Number value, Number digits)
{
    // Two digits take 2.346 through 234.6 and 235 to 2.35; -1 digit takes 47 through 4.7 and 5 to
    // 50. The clamp keeps the scale finite and above zero.
    const Number scale = std::pow(Number{10}, std::clamp<Number>(std::trunc(digits), -308, 308));
    return std::round(value * scale) / scale;
}

template <typename Real>
Real Function(Op op, Real x)
{
    // clang-format off
    switch (op)
    {
    case Op::Not:   return x == 0;
    case Op::Truth: return x != 0;
    case Op::Sgn:   return (x > 0) - (x < 0);
    case Op::Abs:   return std::fabs(x);
    case Op::Sqrt:  return std::sqrt(x);
    case Op::Exp:   return std::exp(x);
    case Op::Ln:    return std::log(x);
    case Op::Lg:    return std::log10(x);
    case Op::Sin:   return std::sin(x);
    case Op::Cos:   return std::cos(x);
    case Op::Tan:   return std::tan(x);
    case Op::Asin:  return std::asin(x);
    case Op::Acos:  return std::acos(x);
    case Op::Atan:  return std::atan(x);
    case Op::Trunc: return std::trunc(x);
    case Op::Floor: return std::floor(x);
    case Op::Ceil:  return std::ceil(x);
    case Op::Round: return std::round(x);
    // Complement is the one case left, as Run handles Neg itself. Both 5 and 5.7 give -6.
    default:        return static_cast<Real>(~Truncated<int64_t>(x));
    }
    // clang-format on
}

int64_t Calculate(Op op, int64_t a, int64_t b, Purpose purpose)
{
    // Counts outside 0 to 64 become 64, as C++ leaves a shift by a negative or too large count
    // undefined. 64 moves out every bit: to the left a value wraps to 0 unless it is clamped as a
    // limit, to the right only 0 or -1 remains.
    const int nShift = b < 0 || b > 64 ? 64 : static_cast<int>(b);
    // clang-format off
    switch (op)
    {
    case Op::Add:       return Narrow(Wide{a} + b, purpose);
    case Op::Subtract:  return Narrow(Wide{a} - b, purpose);
    case Op::Multiply:  return Narrow(Wide{a} * b, purpose);
    // In Wide even the lowest integer divided by -1 has a result, which Narrow then wraps or
    // clamps.
    case Op::Divide:    return b == 0 ? DivisionByZero(a, purpose) : Narrow(Wide{a} / b, purpose);
    case Op::Remainder: return b == 0 ? DivisionByZero(a, purpose) : Narrow(Wide{a} % b, purpose);
    case Op::Power:     return Power(a, b, purpose);
    case Op::RoundTo:   return b >= 0 ? a : ToInteger(RoundTo(a, b));
    case Op::BitAnd:    return a & b;
    case Op::BitOr:     return a | b;
    case Op::BitXor:    return a ^ b;
    case Op::ShiftLeft: return Narrow(Wide{a} << nShift, purpose);
    default:            return static_cast<int64_t>(Wide{a} >> nShift);
    }
    // clang-format on
}

double Calculate(Op op, double a, double b, Purpose purpose)
{
    // clang-format off
    switch (op)
    {
    case Op::Add:       return a + b;
    case Op::Subtract:  return a - b;
    case Op::Multiply:  return a * b;
    case Op::Divide:    return b == 0 ? DivisionByZero(a, purpose) : a / b;
    case Op::Remainder: return b == 0 ? DivisionByZero(a, purpose) : std::fmod(a, b);
    case Op::Power:     return std::pow(a, b);
    case Op::RoundTo:   return static_cast<double>(RoundTo(a, b));
    // Bit operators and shifts work on whole numbers: 6.9 & 3.2 becomes 6 & 3, which is 2.
    default:            return static_cast<double>(Calculate(op, Truncated<int64_t>(a), Truncated<int64_t>(b), purpose));
    }
    // clang-format on
}

template <typename Value>
Value Binary(Op op, Value a, Value b, Purpose purpose)
{
    // clang-format off
    switch (op)
    {
    case Op::Equal:          return a == b;
    case Op::Unequal:        return a != b;
    case Op::Less:           return a < b;
    case Op::Greater:        return a > b;
    case Op::LessOrEqual:    return a <= b;
    case Op::GreaterOrEqual: return a >= b;
    default:                 return Calculate(op, a, b, purpose);
    }
    // clang-format on
}

}  // namespace

// Each method that parses a part of the grammar takes it from the front of m_rest and emits code
// that leaves exactly one more value on the stack. The operators emitted behind it rely on that
// balance.
class CFormula::Compiler
{
public:
    Compiler(CFormula& formula, const Resolver& resolve) : m_formula(formula), m_resolve(resolve) {}

    void Whole(std::string_view text)
    {
        // Name comes back here for an expression used inside the formula, while the outer text
        // waits. The inner text must be used up by itself, so it acts as if in parentheses: with X
        // as 1 + 2, X * 3 gives 9.
        const std::string_view outer = std::exchange(m_rest, text);
        Conditional();
        if (!Trim(m_rest).empty())
            Fail("an operator is missing");
        m_rest = outer;
    }

private:
    /// A table is written as a long chain of these, so the chain is a loop.
    void Conditional()
    {
        std::vector<size_t> exits;
        // "a ? b : c" becomes a, jump if zero to c, b, jump to the end, c. If another question
        // mark follows, c is the next condition. The jumps to the end are collected and get their
        // target when the whole chain is read.
        for (Operation(0); Accept('?'); Operation(0))
        {
            const size_t nToElse = Emit(Op::JumpIfZero);
            Nested([this] { Conditional(); });
            Expect(':');
            exits.push_back(Emit(Op::Jump));
            LandHere(nToElse);
        }
        for (const size_t nJump : exits)
            LandHere(nJump);
    }

    /// An operand, and the operators behind it that bind at least as tightly as nPrecedence.
    void Operation(int nPrecedence)
    {
        Nested([this] { Operand(); });
        for (const Operator* pNext; (pNext = PeekOperator()) && pNext->nPrecedence >= nPrecedence;)
        {
            m_rest.remove_prefix(pNext->text.size());
            if (pNext->op == Op::And || pNext->op == Op::Or)
                ShortCircuit(*pNext);
            else
            {
                // The right side takes only what binds tighter, so 8 - 3 - 2 is (8 - 3) - 2. For a
                // power the cap lets it take the next power too: 2 ** 3 ** 2 is 2 ** 9, or 512.
                Nested([&] { Operation(std::min(pNext->nPrecedence + 1, kPowerPrecedence)); });
                Emit(pNext->op);
            }
        }
    }

    void ShortCircuit(const Operator& logical)
    {
        // With the left side inverted, the same jump serves for ||, taken when that side is true.
        // 3 || x gives 1 without running x, so its variables are not fetched; 3 && x runs x and
        // reduces it to 0 or 1.
        if (logical.op == Op::Or)
            Emit(Op::Not);
        const size_t nToDecided = Emit(Op::JumpIfZero);
        Operation(logical.nPrecedence + 1);
        Emit(Op::Truth);
        const size_t nToEnd = Emit(Op::Jump);
        LandHere(nToDecided);
        EmitLiteral(logical.op == Op::Or);
        LandHere(nToEnd);
    }

    void Operand()
    {
        if (++m_nOperands > kMaxOperands)
            Fail("it is too long");

        if (Accept('('))
        {
            Conditional();
            Expect(')');
        }
        else if (Accept('+'))
            Operation(kPowerPrecedence);
        else if (Accept('-'))
            Prefixed(Op::Neg);
        else if (Accept('~'))
            Prefixed(Op::Complement);
        else if (Accept('!'))
            Prefixed(Op::Not);
        else if (!m_rest.empty() && (IsDigit(m_rest[0]) || m_rest[0] == '.'))
            Literal();
        else
            Name(TakeWord(0));
    }

    void Prefixed(Op op)
    {
        // A power behind the operand is included, a product is not: -2 ** 2 is -(2 ** 2), or -4,
        // while -2 * 3 negates the 2 first.
        Operation(kPowerPrecedence);
        Emit(op);
    }

    void Literal()
    {
        // The sign of a decimal exponent belongs to the literal.
        const size_t nMark = m_rest.find_first_not_of("0123456789.");
        const bool bExponent = nMark != m_rest.npos && (m_rest[nMark] == 'e' || m_rest[nMark] == 'E');
        // In 1.5e-3 the mark is at 3, and 5 known characters carry the word past the minus, where
        // it would otherwise end. In 0x1E+2 the first other character is the x, so the plus stays
        // an operator.
        const auto value = ParseNumber(TakeWord(bExponent ? nMark + 2 : 0));
        if (!value)
            Fail("a number is malformed");
        EmitLiteral(*value);
    }

    void Name(std::string_view name)
    {
        if (name.empty())
            Fail("an operand is missing");
        if (Accept('('))
            Call(FindFunction(name));
        else if (const auto expression = EmitSymbol(name))
            Whole(*expression);
    }

    /// An expression is not emitted but returned. Kept out of the recursion's frames, as are the two below.
    [[gnu::noinline]] std::optional<std::string_view> EmitSymbol(std::string_view name)
    {
        // The resolver is asked first, so a symbol named PI or E hides the constant.
        const Symbol symbol = m_resolve(name);
        if (const auto* pVariable = std::get_if<Variable>(&symbol))
        {
            m_formula.m_code.push_back({Op::Load, pVariable->nIndex});
            m_formula.m_nVariables = std::max(m_formula.m_nVariables, pVariable->nIndex + 1);
        }
        else if (const auto* pConstant = std::get_if<Number>(&symbol))
            EmitLiteral(*pConstant);
        else if (const auto* pExpression = std::get_if<std::string_view>(&symbol))
            return *pExpression;
        else if (name == "PI")
            EmitLiteral(std::numbers::pi);
        else if (name == "E")
            EmitLiteral(std::numbers::e);
        else
            Fail("unknown name ", name);
        return std::nullopt;
    }

    [[gnu::noinline]] Op FindFunction(std::string_view name) const
    {
        const auto* pFunction = std::ranges::find(kFunctions, UpperCase(name), &std::pair<std::string_view, Op>::first);
        if (pFunction == std::end(kFunctions))
            Fail("unknown function ", name);
        return pFunction->second;
    }

    [[noreturn, gnu::noinline]] void Fail(const char* pReason, std::string_view subject = {}) const
    {
        throw PropertyException("Bad formula before '" + std::string(m_rest.substr(0, 20)) + "': " + pReason +
                                std::string(subject));
    }

    void Call(Op function)
    {
        Conditional();
        // ROUND alone takes a second argument. Behind another function's argument the comma stays
        // unread, and Expect fails on it.
        const bool bDigits = function == Op::Round && Accept(',');
        if (bDigits)
            Conditional();
        Expect(')');
        Emit(bDigits ? Op::RoundTo : function);
    }

    template <typename Step>
    void Nested(Step step)
    {
        // Counts the steps under way, which bounds the recursion, also for an expression that
        // refers to itself. A throw leaves the count raised, but it ends the whole compilation.
        if (++m_nNesting > kMaxNesting)
            Fail("it is nested too deeply");
        step();
        --m_nNesting;
    }

    const Operator* PeekOperator()
    {
        // The operator is not consumed, so that Operation can leave one that binds too loosely to
        // its caller.
        m_rest = Trim(m_rest);
        for (const Operator& candidate : kOperators)
            if (m_rest.starts_with(candidate.text))
                return &candidate;
        return nullptr;
    }

    /// The first nKnown characters, and all word characters behind them.
    std::string_view TakeWord(size_t nKnown)
    {
        while (nKnown < m_rest.size() && IsWordCharacter(m_rest[nKnown]))
            ++nKnown;
        const std::string_view word = m_rest.substr(0, nKnown);
        m_rest.remove_prefix(word.size());
        return word;
    }

    bool Accept(char ch)
    {
        // Needed even when ch does not follow: Operand looks at m_rest[0] after its calls and
        // counts on the blanks being gone.
        m_rest = Trim(m_rest);
        const bool bFound = m_rest.starts_with(ch);
        m_rest.remove_prefix(bFound);
        return bFound;
    }

    void Expect(char ch)
    {
        if (!Accept(ch))
            Fail("missing ", {&ch, 1});
    }

    size_t Emit(Op op)
    {
        m_formula.m_code.push_back({op});
        return m_formula.m_code.size() - 1;
    }

    void EmitLiteral(Number value) { m_formula.m_code.push_back({Op::Literal, 0, value}); }
    // The target may lie one past the last instruction, which ends the loop in Run.
    void LandHere(size_t nJump) { m_formula.m_code[nJump].nOperand = m_formula.m_code.size(); }

    CFormula& m_formula;
    const Resolver& m_resolve;
    std::string_view m_rest;
    int m_nNesting = 0;
    size_t m_nOperands = 0;
};

CFormula::CFormula(std::string_view text, const Resolver& resolve)
{
    Compiler(*this, resolve).Whole(text);
}

Number CFormula::Evaluate(Arithmetic arithmetic, Purpose purpose, const Fetch& fetch) const
{
    if (arithmetic == Arithmetic::Integer)
        return Run<int64_t>(purpose, fetch);
    return Run<double>(purpose, fetch);
}

template <typename Value>
Value CFormula::Run(Purpose purpose, const Fetch& fetch) const
{
    constexpr bool bInteger = std::is_integral_v<Value>;
    std::vector<std::optional<Value>> variables(m_nVariables);
    std::vector<Value> stack;
    const auto pop = [&stack] {
        const Value top = stack.back();
        stack.pop_back();
        return top;
    };

    for (size_t nNext = 0; nNext < m_code.size();)
    {
        const auto& [op, nOperand, literal] = m_code[nNext++];
        if (op == Op::Literal)
            stack.push_back(Truncated<Value>(literal));
        else if (op == Op::Load)
        {
            // A branch that is not taken fetches nothing, and a variable used twice has one value
            // throughout. In integer arithmetic a fetched 2.7 is rounded to 3, while a literal 2.7
            // is cut to 2.
            if (!variables[nOperand])
                variables[nOperand] = Truncated<Value>(bInteger ? std::round(fetch(nOperand)) : fetch(nOperand));
            stack.push_back(*variables[nOperand]);
        }
        else if (op == Op::Jump || op == Op::JumpIfZero)
            nNext = op == Op::Jump || pop() == 0 ? nOperand : nNext;
        else if (op == Op::Neg)  // As a product, so that the lowest integer wraps or saturates like the others.
            stack.back() = Calculate(Op::Multiply, stack.back(), Value{-1}, purpose);
        else if (op < Op::Add)
            stack.back() = Truncated<Value>(Function<std::conditional_t<bInteger, Number, double>>(op, stack.back()));
        else
        {
            // The right operand was compiled last, so it lies on top.
            const Value right = pop();
            stack.back() = Binary(op, stack.back(), right, purpose);
        }
    }
    return stack.back();
}

}  // namespace GenApi_3_0
