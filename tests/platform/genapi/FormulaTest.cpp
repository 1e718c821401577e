/*
 * Evaluates formula texts and checks the result, the variables fetched and the exceptions.
 * Everything goes through Evaluate, which supplies the names a formula may use and hands out
 * variable values on request.
 */
#include "genapi/Formula.h"

#include "genapi/Exception.h"

#include <gmock/gmock.h>

using namespace GenApi_3_0;
using Arithmetic = CFormula::Arithmetic;

namespace {

/// A is 6 and B is 2.5; Half is an expression, Ten a constant. Fetches are noted.
Number Evaluate(std::string_view text, Arithmetic arithmetic, std::string* pFetched = nullptr)
{
    // Answers with one of four things: the index of a variable (A is 0, B is 1), the text of
    // another formula, a number, or an empty symbol for an unknown name.
    const auto resolve = [](std::string_view name) -> CFormula::Symbol {
        if (name == "A" || name == "B")
            return CFormula::Variable{name == "B"};
        // The "+ 0" shows whether Half is evaluated as a unit: Half * 2 is then 6, whereas pasting
        // in its text would give 6 / 2 + 0 * 2 = 3. Loop refers to itself.
        if (name == "Half" || name == "Loop")
            return std::string_view(name == "Half" ? "A / 2 + 0" : "Loop + 1");
        return name == "Ten" ? CFormula::Symbol(Number{10}) : CFormula::Symbol();
    };
    const auto fetch = [&](size_t nVariable) {
        if (pFetched)
            *pFetched += "AB"[nVariable];
        return nVariable == 0 ? 6 : 2.5;
    };
    return CFormula(text, resolve).Evaluate(arithmetic, CFormula::Purpose::Value, fetch);
}

TEST(Formula, IntegersHaveSixtyFourBitsAndThePrecedenceOfC)
{
    // Some results are easy to misjudge. The power binds tighter than the sign, so -2 ** 2 + -A *
    // -A is -4 + 36 = 32. B is rounded from 2.5 to 3, but SQRT(8) is cut to 2 before it is
    // doubled. Overflow wraps around.
    const std::pair<const char*, int64_t> cases[] = {
        {"1 + 2 * 3 - 4", 3},
        {"10 - 3 - 2", 5},
        {"7 / 2 * 2", 6},
        {"-7 / 2", -3},
        {"-7 % 4", -3},
        {"3 - -2", 5},
        {"2 ** 3 ** 2", 512},
        {"2 * 3 ** 2", 18},
        {"2 ** -1", 0},
        {"1 << 2 + 1", 8},
        {"-8 >> 1", -4},
        {"1 << 64", 0},
        {"6 & 3 | 8 ^ 1", 11},
        {"~0x0F & 0xFF", 0xF0},
        {"0xE+1", 15},
        {"1 < 2 = 1", 1},
        {"2 <> 2", 0},
        {"2 <= 2", 1},
        {"2 >= 3", 0},
        {"3 > 2 && 5", 1},
        {"0 || 7", 1},
        {"1 || 0 && 0", 1},
        {"0 ? 1 : 0 ? 2 : 3", 3},
        {"1 ? 0 ? 1 : 2 : 3", 2},
        {"(A = 6) ? Ten : 0", 10},
        {"Half * 2", 6},
        {"B", 3},
        {"SQRT(8) * 2", 4},
        {"SGN(-5) + ABS(-5) + NEG(1)", 3},
        {"0x7FFFFFFFFFFFFFFF - 1", INT64_MAX - 1},
        {"0xFFFFFFFFFFFFFFFF", -1},
        {"0x7FFFFFFFFFFFFFFF + 1", INT64_MIN},
        {"-9223372036854775808", INT64_MIN},
        {"-2 ** 2 + -A * -A", 32},
        {"0xFFFFFFFF00000000 >> 32 & 0xFFFF", 0xFFFF},
        {"0x8000000000000000 / -1", INT64_MIN},
    };
    for (const auto& [pText, nExpected] : cases)
        EXPECT_EQ(Evaluate(pText, Arithmetic::Integer), nExpected) << pText;
}

TEST(Formula, FloatsHaveTheFunctions)
{
    // Bit operators work here too, as A & 3 shows. TRUNC(-B) goes towards zero to -2, FLOOR(-B)
    // down to -3.
    const std::pair<const char*, double> cases[] = {
        {"7 / 2", 3.5},
        {"B * 1e+2 + .5", 250.5},
        {"25E-1", 2.5},
        {"7.5 % 2", 1.5},
        {"4 ** 0.5", 2},
        {"A & 3", 2},
        {"LG(1000) + LN(E) + EXP(0)", 5},
        {"SIN(PI / 2) + COS(0) + TAN(0)", 2},
        {"ASIN(1) + ACOS(1)", M_PI / 2},
        {"ATAN(1) * 4", M_PI},
        {"TRUNC(-B)", -2},
        {"FLOOR(-B)", -3},
        {"CEIL(B)", 3},
        {"ROUND(B)", 3},
        {"ROUND(PI, 2)", 3.14},
        {"sqrt(6.25)", 2.5},
    };
    // Allows for a few units in the last place, since results such as LN(E) are subject to
    // rounding.
    for (const auto& [pText, fExpected] : cases)
        EXPECT_DOUBLE_EQ(static_cast<double>(Evaluate(pText, Arithmetic::Float)), fExpected) << pText;
}

TEST(Formula, FetchesOnlyWhatDecidesAndOnlyOnce)
{
    // In the last case A is needed three times, once of them through Half, yet it is fetched once.
    // In the first, the untaken branch is neither fetched nor divided.
    const std::pair<const char*, const char*> cases[] = {
        {"1 ? A : B / 0", "A"}, {"0 ? A : B", "B"}, {"0 && A", ""}, {"A || B", "A"}, {"A + A * Half", "A"}};
    for (const auto& [pText, pExpected] : cases)
    {
        std::string fetched;
        Evaluate(pText, Arithmetic::Integer, &fetched);
        EXPECT_EQ(fetched, pExpected) << pText;
    }
}

TEST(Formula, LongTablesWorkAndNonsenseIsRefused)
{
    std::string table;
    // Builds from the inside out: the test for 300 is innermost, the one for 1 outermost. With A =
    // 6 the sixth level answers 2 * 6 = 12.
    for (int i = 300; i > 0; --i)
        table = "(A = " + std::to_string(i) + ") ? " + std::to_string(2 * i) + " : (" + (i == 300 ? "0" : table) + ")";
    EXPECT_EQ(Evaluate(table, Arithmetic::Integer), 12);

    // Loop and the 100,000 parentheses must end in an exception instead of using up the stack.
    for (const std::string& text : std::initializer_list<std::string>{
             "", "1 +", "(1", "1 2", "1 ? 2", "C", "F(1)", "ABS(1, 2)", "1e", "Loop", std::string(100'000, '(')})
        EXPECT_THROW(Evaluate(text, Arithmetic::Integer), PropertyException) << text.substr(0, 20);
    // Division by zero has its own exception type and throws for floats as well, where plain C++
    // arithmetic would typically give infinity or NaN.
    for (const Arithmetic arithmetic : {Arithmetic::Integer, Arithmetic::Float})
        for (const char* pText : {"A / 0", "A % 0"})
            EXPECT_THROW(Evaluate(pText, arithmetic), RuntimeException) << pText;
}

}  // namespace
