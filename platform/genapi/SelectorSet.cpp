#include "genapi/SelectorSet.h"

#include <algorithm>
#include <utility>

namespace GenApi_3_0 {
namespace {

constexpr size_t kMaxSelectors = 32;
constexpr size_t kMaxWrites = 1 << 18;  // A 16-bit look-up table for each of three colours fits.

[[noreturn]] void RaiseTooMany(const IValue& selector)
{
    throw RuntimeException("Node '" + selector.GetName() + "' selects among too many combinations");
}

void CollectSelectors(IValue& feature, FeatureList_t& met, FeatureList_t& outermostFirst)
{
    for (IValue* pSelector : feature.GetSelectingFeatures())
    {
        if (std::ranges::find(met, pSelector) != met.end())
            continue;
        if (met.size() > kMaxSelectors)
            RaiseTooMany(*pSelector);
        met.push_back(pSelector);
        CollectSelectors(*pSelector, met, outermostFirst);
        outermostFirst.push_back(pSelector);
    }
}

gcstring_vector Choices(IValue& selector)
{
    if (const CPointer<IEnumeration> pEnumeration{&selector})
        return pEnumeration->GetSymbolics();
    if (CPointer<IBoolean>{&selector})
        return {"0", "1"};
    const CPointer<IInteger> pInteger(&selector);
    if (!pInteger)
        return {selector.ToString()};

    const int64_t nMax = pInteger->GetMax();
    const int64_t nInc = pInteger->GetInc();
    gcstring_vector choices;
    for (int64_t nValue = pInteger->GetMin(); nValue <= nMax;)
    {
        if (choices.size() == kMaxWrites)
            RaiseTooMany(selector);
        choices.push_back(std::to_string(nValue));
        if (__builtin_add_overflow(nValue, nInc, &nValue))
            break;
    }
    return choices;
}

}  // namespace

FeatureList_t CSelectorSet::SelectorsOf(IValue& feature)
{
    FeatureList_t met{&feature};
    FeatureList_t selectors;
    CollectSelectors(feature, met, selectors);
    return selectors;
}

CSelectorSet::CSelectorSet(IValue& feature)
{
    for (IValue* pSelector : SelectorsOf(feature))
        m_digits.push_back({pSelector, pSelector->GetAccessMode() == RW ? pSelector->ToString() : ""});
}

CSelectorSet::~CSelectorSet()
{
    // Each round gets past the selector that stopped the one before.
    while (std::ranges::any_of(m_digits, &Digit::bWritten))
    {
        try
        {
            Restore();
        }
        catch (...)
        {}
    }
}

bool CSelectorSet::SetFirst()
{
    return Settle(0, true);
}

bool CSelectorSet::SetNext()
{
    return !m_digits.empty() && Settle(m_digits.size() - 1, false);
}

/// Moves this digit and all inner ones on, and falls back to outer ones as they run out.
bool CSelectorSet::Settle(size_t nDigit, bool bBegin)
{
    while (nDigit < m_digits.size())
    {
        if (bBegin)
            Begin(m_digits[nDigit]);
        bBegin = Advance(m_digits[nDigit]);
        if (!bBegin && nDigit == 0)
            return false;
        nDigit = bBegin ? nDigit + 1 : nDigit - 1;
    }
    return true;
}

/// What an inner selector offers depends on the outer ones.
void CSelectorSet::Begin(Digit& digit)
{
    digit.nNext = 0;
    digit.found.reset();
    digit.choices = {""};
    if (digit.pSelector->GetAccessMode() != RW)
        return;
    digit.found = digit.pSelector->ToString();
    digit.choices = Choices(*digit.pSelector);
}

bool CSelectorSet::Advance(Digit& digit)
{
    if (digit.nNext < digit.choices.size())
    {
        const gcstring& choice = digit.choices[digit.nNext++];
        if (++m_nWrites > kMaxWrites)
            RaiseTooMany(*digit.pSelector);
        if (digit.found)
        {
            digit.bWritten = true;
            digit.bListed = false;
            digit.pSelector->FromString(choice);
        }
        return true;
    }

    // The device may keep this selector once for each value of the outer ones.
    try
    {
        if (digit.found && &digit != &m_digits.front())
            digit.pSelector->FromString(*digit.found);
    }
    catch (const GenericException&)  // It keeps it only once, and the value belongs to another outer one.
    {}
    return false;
}

void CSelectorSet::Restore()
{
    for (Digit& digit : m_digits)
    {
        if (!std::exchange(digit.bWritten, false))
            continue;
        digit.bListed = digit.original.empty();
        if (!digit.original.empty())
            digit.pSelector->FromString(digit.original);
    }
}

FeatureList_t CSelectorSet::GetSelectorList(bool bIncremental)
{
    FeatureList_t selectors;
    for (Digit& digit : m_digits)
        if (!bIncremental || !std::exchange(digit.bListed, true))
            selectors.push_back(digit.pSelector);
    return selectors;
}

}  // namespace GenApi_3_0
