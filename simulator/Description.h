#pragma once

#include "simulator/Protocol.h"
#include "simulator/Wire.h"

namespace sim {

constexpr uint32_t kSelectorSlots = 64;

/// One feature of the description file, and the register behind it (the node "<name>_Reg").
struct Feature
{
    enum class Kind
    {
        Integer,
        Float,
        Boolean,
        Enumeration,
        Command,
        String,
        Register,
        BareInteger,  ///< An integer register without a feature node in front.
    };

    struct Entry
    {
        std::string name;
        uint32_t nValue = 0;
    };

    std::string name;
    Kind kind = Kind::Integer;
    std::string access = "RW";  ///< "RW", "RO" or "WO".

    double fValue = 0;  ///< At power-on. A double holds every 32-bit integer exactly.
    double fMin = 0;
    double fMax = UINT32_MAX;
    uint32_t nIncrement = 1;
    std::string text;  ///< A string's value at power-on.
    std::vector<Entry> entries;

    uint32_t nAddress = 0;  ///< 0: CDescription::Add picks one.
    uint32_t nLength = 4;
    uint32_t nMask = 0;  ///< The run of bits that holds the value; 0 for the whole register.
    std::string port = "Device";

    std::string selector;  ///< An enumeration whose low bits pick one of kSelectorSlots registers.
    std::string lockedBy;  ///< A feature that makes this one read-only while it is not 0.
    std::string unit;
    std::string category = "CustomControl";  ///< Empty: in none.
    bool bStreamable = false;
    bool bCached = false;  ///< Off by default, so that the host sees what a test sets on the device.

    uint32_t Slots() const { return selector.empty() ? 1 : kSelectorSlots; }
};

/// The device's features, from which both its description file and its registers are made.
class CDescription
{
public:
    /// A code reader with every feature that the control library uses by name.
    static CDescription CodeReader();

    /// Replaces a feature of the same name. The reference is good until the next Add or Remove.
    Feature& Add(Feature feature);

    /// Removes the features that it selects, too.
    CDescription& Remove(std::string_view name);
    bool Has(std::string_view name) const;

    /// Throws std::out_of_range for an unknown name.
    Feature& operator[](std::string_view name);
    const Feature& operator[](std::string_view name) const;
    const std::vector<Feature>& Features() const { return m_features; }

    std::string Xml() const;

    std::string productGuid = "5A0C1E52-7B1D-4E6A-9C33-0D51A7E2B901";
    std::string extraNodes;  ///< XML that goes into the file as it stands.

private:
    std::vector<Feature> m_features;
    uint32_t m_nNextAddress = reg::kFeatures;
};

/// The entries of "EventSelector".
namespace event {
constexpr uint16_t kAcquisitionStart = 0x9000;
constexpr uint16_t kAcquisitionEnd = 0x9001;
constexpr uint16_t kFrameStart = 0x9002;
constexpr uint16_t kExposureEnd = 0x9003;
constexpr uint16_t kLine0RisingEdge = 0x9004;
}  // namespace event

/// The entries of "FileSelector" and "ScFileSelector", numbered from 0.
constexpr std::string_view kFileNames[] = {"UserSet1", "UserSet2", "Job", "DeviceLog", "License"};

/// A zip archive with one entry.
Bytes Zip(const std::string& name, ByteView contents);

}  // namespace sim
