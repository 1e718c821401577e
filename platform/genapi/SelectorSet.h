#pragma once

#include "genapi/Interfaces.h"

namespace GenApi_3_0 {

/// Counts through all combinations of the writable selectors of a feature, and of the selectors of those.
class CSelectorSet
{
public:
    explicit CSelectorSet(IValue& feature);
    /// After an exception, puts back whatever selectors the device still takes.
    ~CSelectorSet();
    CSelectorSet(const CSelectorSet&) = delete;

    /// False when there is no combination. A feature without selectors has one.
    bool SetFirst();
    /// False after the last combination. Raises RuntimeException when there is no end in sight.
    bool SetNext();
    void Restore();

    /// The outermost first. Incremental: only those written since the last such call.
    FeatureList_t GetSelectorList(bool bIncremental);
    /// Of the feature, direct or not.
    static size_t CountSelectors(IValue* pFeature) { return SelectorsOf(*pFeature).size(); }

private:
    struct Digit
    {
        IValue* pSelector;
        gcstring original;
        std::optional<gcstring> found;  ///< Its value when the outer selectors last moved, if it is writable there.
        gcstring_vector choices;
        size_t nNext = 0;
        bool bWritten = false;
        bool bListed = true;
    };

    static FeatureList_t SelectorsOf(IValue& feature);
    void Begin(Digit& digit);
    bool Advance(Digit& digit);
    bool Settle(size_t nDigit, bool bBegin);

    std::vector<Digit> m_digits;
    size_t m_nWrites = 0;
};

}  // namespace GenApi_3_0
