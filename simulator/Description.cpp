#include "simulator/Description.h"

#include "simulator/Socket.h"

#include <bit>
#include <charconv>
#include <minizip/zip.h>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace sim {
namespace {

using Kind = Feature::Kind;

std::string Number(double fValue)
{
    char text[400];
    return {text, std::to_chars(text, std::end(text), fValue, std::chars_format::fixed).ptr};
}

std::string Hex(uint32_t nValue)
{
    char text[8];
    return "0x" + std::string(text, std::to_chars(text, std::end(text), nValue, 16).ptr);
}

/// Nothing for an empty text.
std::string Property(const std::string& tag, const std::string& text)
{
    return text.empty() ? text : "    <" + tag + '>' + text + "</" + tag + ">\n";
}

std::string Node(const std::string& tag, const std::string& name, const std::string& properties)
{
    return "  <" + tag + " Name=\"" + name + "\" NameSpace=\"Custom\">\n" + properties + "  </" + tag + ">\n";
}

std::string CommonProperties(const Feature& feature)
{
    return Property("ToolTip", "The reader's " + feature.name + '.') + Property("DisplayName", feature.name) +
           Property("Visibility", "Beginner") + Property("pIsLocked", feature.lockedBy) +
           Property("Streamable", feature.bStreamable ? "Yes" : "");
}

std::string RegisterProperties(const Feature& feature)
{
    std::string xml = Property("Address", Hex(feature.nAddress));
    if (!feature.selector.empty())
        xml += "    <pIndex Offset=\"" + Number(feature.nLength) + "\">" + feature.name + "_Index</pIndex>\n";
    return xml + Property("Length", Number(feature.nLength)) + Property("AccessMode", feature.access) +
           Property("pPort", feature.port) + Property("Cachable", feature.bCached ? "WriteThrough" : "NoCache");
}

std::string NumberRegister(const Feature& feature, const std::string& name)
{
    const std::string xml = RegisterProperties(feature);
    const std::string order = Property("Endianess", "BigEndian");
    if (feature.kind == Kind::Float)
        return Node("FloatReg", name, xml + order);

    const std::string format = Property("Sign", feature.fMin < 0 ? "Signed" : "Unsigned") + order;
    if (feature.nMask == 0)
        return Node("IntReg", name, xml + format);

    // In a big-endian register, bit 0 is the most significant.
    return Node("MaskedIntReg", name,
                xml + Property("LSB", Number(31 - std::countr_zero(feature.nMask))) +
                    Property("MSB", Number(std::countl_zero(feature.nMask))) + format);
}

std::string IndexNode(const Feature& feature)
{
    if (feature.selector.empty())
        return {};
    return Node("IntSwissKnife", feature.name + "_Index",
                "    <pVariable Name=\"SEL\">" + feature.selector + "_Reg</pVariable>\n" +
                    Property("Formula", "SEL &amp; " + Number(kSelectorSlots - 1)));
}

std::string Entries(const Feature& feature)
{
    std::string xml;
    for (const auto& [name, nValue] : feature.entries)
        xml += "    <EnumEntry Name=\"" + name + "\"><Value>" + Hex(nValue) + "</Value></EnumEntry>\n";
    return xml;
}

std::string Selected(const Feature& feature, const std::vector<Feature>& features)
{
    std::string xml;
    for (const Feature& other : features)
    {
        if (other.selector == feature.name)
            xml += Property("pSelected", other.name);
    }
    return xml;
}

std::string Nodes(const Feature& feature, const std::vector<Feature>& features)
{
    const std::string& name = feature.name;
    const std::string common = CommonProperties(feature);
    const std::string value = Property("pValue", name + "_Reg");
    const std::string range = Property("Min", Number(feature.fMin)) + Property("Max", Number(feature.fMax));
    const std::string unit = Property("Unit", feature.unit);
    const std::string backing = NumberRegister(feature, name + "_Reg");

    switch (feature.kind)
    {
    case Kind::Integer:
        return Node("Integer", name, common + value + range + Property("Inc", Number(feature.nIncrement)) + unit) +
               backing;
    case Kind::Float:
        return Node("Float", name, common + value + range + unit) + backing;
    case Kind::Boolean:
        return Node("Boolean", name, common + value + Property("OnValue", "1") + Property("OffValue", "0")) + backing;
    case Kind::Enumeration:
        return Node("Enumeration", name, common + Entries(feature) + value + Selected(feature, features)) + backing;
    case Kind::Command:
        return Node("Command", name, common + value + Property("CommandValue", "1")) + backing;
    case Kind::String:
        return Node("StringReg", name, common + RegisterProperties(feature));
    case Kind::Register:
        return Node("Register", name, common + RegisterProperties(feature));
    case Kind::BareInteger:
        break;
    }
    return NumberRegister(feature, name);
}

std::string Categories(const std::vector<Feature>& features)
{
    std::vector<std::pair<std::string, std::string>> categories;
    for (const Feature& feature : features)
    {
        if (feature.category.empty())
            continue;
        auto category = std::ranges::find(categories, feature.category, &decltype(categories)::value_type::first);
        if (category == categories.end())
            category = categories.insert(category, {feature.category, {}});
        category->second += Property("pFeature", feature.name);
    }

    std::string root;
    std::string xml;
    for (const auto& [name, members] : categories)
    {
        root += Property("pFeature", name);
        xml += Node("Category", name, members);
    }
    return Node("Category", "Root", root) + xml;
}

}  // namespace

Feature& CDescription::Add(Feature feature)
{
    if (feature.nAddress == 0)
    {
        feature.nAddress = m_nNextAddress;
        m_nNextAddress += (feature.nLength * feature.Slots() + 3) / 4 * 4;
    }
    if (Has(feature.name))
    {
        Feature& existing = (*this)[feature.name];
        return existing = std::move(feature);
    }
    return m_features.emplace_back(std::move(feature));
}

CDescription& CDescription::Remove(std::string_view name)
{
    const std::string key(name);  // The view may point into the feature.
    std::erase_if(m_features, [&](const Feature& feature) { return feature.name == key || feature.selector == key; });
    for (Feature& feature : m_features)
    {
        if (feature.lockedBy == key)
            feature.lockedBy.clear();
    }
    return *this;
}

bool CDescription::Has(std::string_view name) const
{
    return std::ranges::find(m_features, name, &Feature::name) != m_features.end();
}

Feature& CDescription::operator[](std::string_view name)
{
    return const_cast<Feature&>(std::as_const(*this)[name]);
}

const Feature& CDescription::operator[](std::string_view name) const
{
    const auto feature = std::ranges::find(m_features, name, &Feature::name);
    if (feature == m_features.end())
        throw std::out_of_range("simulator: no feature " + std::string(name));
    return *feature;
}

std::string CDescription::Xml() const
{
    std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="SimulatedReader" VendorName="ZQ" ToolTip="Simulated code reader"
  StandardNameSpace="GEV" SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0"
  MajorVersion="1" MinorVersion="2" SubMinorVersion="0" VersionGuid="0B7E44D1-2F60-4C8E-A1D5-6E93C07F5A12"
  xmlns="http://www.genicam.org/GenApi/Version_1_1" ProductGuid=")";
    xml += productGuid + "\">\n" + Categories(m_features);
    for (const Feature& feature : m_features)
        xml += Nodes(feature, m_features) + IndexNode(feature);
    return xml + Node("Port", "Device", {}) + Node("Port", "FilePort", {}) + extraNodes + "</RegisterDescription>\n";
}

Bytes Zip(const std::string& name, ByteView contents)
{
    const CSocket file(Checked(memfd_create("archive", MFD_CLOEXEC), "memfd_create"));
    const zipFile archive =
        zipOpen(("/proc/self/fd/" + std::to_string(file.Descriptor())).c_str(), APPEND_STATUS_CREATE);
    zipOpenNewFileInZip(archive, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_BEST_SPEED);
    zipWriteInFileInZip(archive, contents.data(), contents.size());
    Checked(zipClose(archive, nullptr), "zipping");

    Bytes bytes(lseek(file.Descriptor(), 0, SEEK_END));
    Checked(static_cast<int>(pread(file.Descriptor(), bytes.data(), bytes.size(), 0)), "reading the archive");
    return bytes;
}

}  // namespace sim
