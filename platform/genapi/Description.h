#pragma once

#include "genapi/Number.h"

#include <map>
#include <memory_resource>
#include <vector>

namespace GenApi_3_0 {

class CNode;

// The elements that mean something here. All others are skipped with their content.
// clang-format off
#define GENAPI_TAGS(X)                                                                                                 \
    X(RegisterDescription) X(Group)                                                                                    \
    X(Node) X(Category) X(Port) X(Integer) X(Float) X(Boolean) X(Command) X(Enumeration) X(EnumEntry) X(String)        \
    X(Register) X(IntReg) X(MaskedIntReg) X(StructReg) X(StructEntry) X(FloatReg) X(StringReg)                         \
    X(IntSwissKnife) X(SwissKnife) X(IntConverter) X(Converter)                                                        \
    X(ToolTip) X(DisplayName) X(Visibility) X(Streamable) X(Representation) X(Cachable) X(PollingTime)                 \
    X(pIsImplemented) X(pIsAvailable) X(pIsLocked) X(ImposedAccessMode) X(pError)                                      \
    X(pFeature) X(pInvalidator) X(pSelected) X(ChunkID) X(pChunkID) X(EventID)                                         \
    X(Value) X(pValue) X(pValueCopy) X(pIndex) X(ValueIndexed) X(pValueIndexed) X(ValueDefault) X(pValueDefault)       \
    X(Min) X(pMin) X(Max) X(pMax) X(Inc) X(pInc) X(OnValue) X(OffValue) X(CommandValue) X(pCommandValue)               \
    X(Symbolic) X(NumericValue) X(IsSelfClearing)                                                                      \
    X(Address) X(pAddress) X(Length) X(pLength) X(AccessMode) X(pPort) X(Sign) X(Endianess) X(LSB) X(MSB) X(Bit)       \
    X(pVariable) X(Constant) X(Expression) X(Formula) X(FormulaTo) X(FormulaFrom) X(Slope)
// clang-format on

enum class Tag : uint8_t
{
#define GENAPI_TAG_NAME(name) name,
    GENAPI_TAGS(GENAPI_TAG_NAME)
#undef GENAPI_TAG_NAME
};

/// Elements lie in one array in the order of the file, so an element's descendants follow it.
struct Element
{
    Tag tag;
    bool bKeyIsNode = false;  ///< The key is a pOffset.
    uint32_t nDescendants = 0;
    std::string_view key;    ///< The attribute Name, Index, Offset or pOffset; no element has two of them.
    std::string_view text;   ///< Trimmed.
    CNode* pNode = nullptr;  ///< The node made of it, if any.

    template <typename Visit>
    void ForEachChild(Visit visit)
    {
        for (uint32_t i = 1; i <= nDescendants; i += this[i].nDescendants + 1)
            visit(this[i]);
    }
};

/// The elements of a description file, with its groups dissolved. It lives for the length of a load.
class CDescription
{
public:
    using Attributes = std::map<std::string, std::string, std::less<>>;

    /// The text ends at its first NUL. Raises RuntimeException unless it is a well-formed description.
    explicit CDescription(std::string_view text);

    Element& Root() { return m_elements.front(); }
    const Attributes& RootAttributes() const { return m_rootAttributes; }
    /// The names of the skipped elements: nodes of other kinds, to which the known ones may refer.
    const std::vector<std::string_view>& SkippedNames() const { return m_skippedNames; }

private:
    class Parser;

    std::pmr::monotonic_buffer_resource m_texts;
    std::vector<Element> m_elements;
    std::vector<std::string_view> m_skippedNames;
    Attributes m_rootAttributes;
};

}  // namespace GenApi_3_0
