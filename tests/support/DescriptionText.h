/*
 * Composes GenICam register descriptions as plain strings: Tag and Node wrap text, the helpers
 * above them add addresses, values and formulas, and Description closes the nodes into a whole
 * document. Nothing is escaped, so names and contents must already be valid XML.
 */
#pragma once

// Builds description files in few words.

#include <string>

namespace xml {

using Text = std::string;

inline Text Tag(const Text& tag, const Text& content)
{
    return "<" + tag + ">" + content + "</" + tag + ">";
}

inline Text Tag(const Text& tag, int64_t nContent)
{
    return Tag(tag, std::to_string(nContent));
}

inline Text Node(const Text& kind, const Text& name, const Text& content)
{
    return "<" + kind + " Name='" + name + "'>" + content + "</" + kind + ">";
}

/// The place of a writable register.
inline Text At(int64_t nAddress, int64_t nLength = 4, const Text& port = "Device")
{
    // Numbers come out in decimal, so an address of 0x100 is written as 256.
    return Tag("Address", nAddress) + Tag("Length", nLength) + "<AccessMode>RW</AccessMode>" + Tag("pPort", port);
}

inline const Text kBig = "<Endianess>BigEndian</Endianess>";

/// A big-endian register of four bytes.
inline Text Word(const Text& name, int64_t nAddress, const Text& more = "")
{
    return Node("IntReg", name, At(nAddress) + kBig + more);
}

/// A feature over the word nameReg.
inline Text Feature(const Text& kind, const Text& name, int64_t nAddress, const Text& more = "")
{
    // For the name Width at 0x100 this gives a node Width whose pValue is WidthReg, then the
    // register WidthReg itself. The extra text goes into the feature, not into the register.
    return Node(kind, name, Tag("pValue", name + "Reg") + more) + Word(name + "Reg", nAddress);
}

inline Text HostInteger(const Text& name, int64_t nValue, const Text& more = "")
{
    return Node("Integer", name, Tag("Value", nValue) + more);
}

inline Text Entry(const Text& name, int64_t nValue, const Text& more = "")
{
    return Node("EnumEntry", name, Tag("Value", nValue) + more);
}

/// Numbered from 0.
inline Text Entries(std::initializer_list<const char*> names)
{
    Text entries;
    for (int nValue = 0; const char* pName : names)
        entries += Entry(pName, nValue++);
    return entries;
}

/// A formula over the variable X.
inline Text Knife(const Text& name, const Text& variable, const Text& formula, const Text& kind = "IntSwissKnife")
{
    // Inside CDATA a formula can hold ampersands and less-than signs as they are.
    return Node(kind, name, Node("pVariable", "X", variable) + Tag("Formula", "<![CDATA[" + formula + "]]>"));
}

template <typename Part>
Text Repeat(int nCount, Part part)
{
    // The part is called with 0 to nCount - 1, in that order; a count of zero gives empty text.
    Text text;
    for (int i = 0; i < nCount; ++i)
        text += part(i);
    return text;
}

inline Text Numbered(const Text& name, int nNumber)
{
    return name + std::to_string(nNumber);
}

inline Text Description(const Text& nodes)
{
    // The port Device is declared here because At refers to it by default.
    return "<RegisterDescription ModelName='Model' VendorName='Maker' ToolTip='A reader' SchemaMajorVersion='1' "
           "SchemaMinorVersion='1' MajorVersion='2' MinorVersion='3' SubMinorVersion='4' ProductGuid='AAAA-1' "
           "VersionGuid='BBBB-2'>" +
           nodes + "<Port Name='Device'/><Port Name='FilePort'/></RegisterDescription>";
}

}  // namespace xml
