#pragma once

#include "genapi/Interfaces.h"

#include <iosfwd>

namespace GenApi_3_0 {

/// A device's settings as texts, in an order in which they can be written back.
///
/// As a file: three comment lines (a magic, the version, the device), then a line of name, tab and value for each.
class CFeatureBag
{
public:
    /// Takes every streamable feature that is readable and writable, for every combination of its selectors, which
    /// it leaves as they were. False when a value has a line break, which the file cannot hold.
    bool StoreToBag(INodeMap& nodeMap);
    /// False, with a text for each, when entries could not be written. A missing node raises LogicalErrorException.
    bool LoadFromBag(INodeMap& nodeMap, gcstring_vector& errors) const;

    void Write(std::ostream& stream) const;
    /// Raises RuntimeException without the magic line. False when a line is no entry.
    bool Read(std::istream& stream);

    // The pieces of the file, for callers that add to it or check it.
    static gcstring DeviceInfoText(const INodeMap& nodeMap);
    static void WriteHeader(std::ostream& stream, const gcstring& info);
    static bool FitsLine(std::string_view value) { return value.find_first_of("\r\n") == value.npos; }
    static bool IsMagicLine(std::string_view line);
    /// Appends the entries up to the end, passing over blank lines and comments. False at a line that is no entry.
    static bool ReadEntries(std::istream& stream, gcstring_vector& names, gcstring_vector& values);

private:
    void Store(IValue& feature);
    void StoreCombinations(IValue& feature);

    gcstring m_info;
    gcstring_vector m_names;
    gcstring_vector m_values;
};

}  // namespace GenApi_3_0
