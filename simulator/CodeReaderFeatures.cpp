#include "simulator/Description.h"
#include "simulator/FileStore.h"

namespace sim {
namespace {

using Kind = Feature::Kind;
using Entries = std::vector<Feature::Entry>;

/// Lets one line describe one feature. A new feature is a setting: writable, and part of a saved feature set.
class CBuilder
{
public:
    explicit CBuilder(CDescription& description) : m_description(description) {}

    void Category(const char* name) { m_category = name; }

    CBuilder& Integer(std::string_view name, double fValue = 0, double fMin = 0, double fMax = UINT32_MAX,
                      uint32_t nIncrement = 1);
    CBuilder& Float(std::string_view name, double fValue, double fMin, double fMax, const char* unit = "");
    CBuilder& Boolean(std::string_view name, bool bValue);
    CBuilder& Enumeration(std::string_view name, Entries entries);  ///< Starts at its first entry.
    CBuilder& Command(std::string_view name);
    CBuilder& String(std::string_view name, uint32_t nLength, const char* text = "");
    CBuilder& Register(std::string_view name, uint32_t nLength);
    CBuilder& BareInteger(std::string_view name, double fValue = 0);

    CBuilder& At(uint32_t nAddress) { return Set(&Feature::nAddress, nAddress); }
    CBuilder& Bits(uint32_t nMask) { return Set(&Feature::nMask, nMask); }
    CBuilder& Unsaved() { return Set(&Feature::bStreamable, false); }
    CBuilder& ReadOnly() { return Unsaved().Set(&Feature::access, "RO"); }
    CBuilder& Cached() { return Set(&Feature::bCached, true); }
    CBuilder& SelectedBy(const char* selector) { return Set(&Feature::selector, selector); }
    CBuilder& LockedWhileAcquiring() { return Set(&Feature::lockedBy, "TLParamsLocked"); }
    CBuilder& OnFilePort() { return Unsaved().Set(&Feature::port, "FilePort"); }

    /// Adds the feature under way.
    void Flush();

private:
    CBuilder& Start(std::string_view name, Kind kind, double fValue = 0);

    template <typename Field, typename Value>
    CBuilder& Set(Field Feature::*pField, Value value)
    {
        m_feature.*pField = std::move(value);
        return *this;
    }

    CDescription& m_description;
    std::string m_category;
    Feature m_feature;
};

void CBuilder::Flush()
{
    if (!m_feature.name.empty())
        m_description.Add(std::move(m_feature));
    m_feature = {};
}

CBuilder& CBuilder::Start(std::string_view name, Kind kind, double fValue)
{
    Flush();
    m_feature.name = name;
    m_feature.kind = kind;
    m_feature.fValue = fValue;
    m_feature.category = m_category;
    m_feature.bStreamable = true;
    return *this;
}

CBuilder& CBuilder::Integer(std::string_view name, double fValue, double fMin, double fMax, uint32_t nIncrement)
{
    Start(name, Kind::Integer, fValue);
    return Set(&Feature::fMin, fMin).Set(&Feature::fMax, fMax).Set(&Feature::nIncrement, nIncrement);
}

CBuilder& CBuilder::Float(std::string_view name, double fValue, double fMin, double fMax, const char* unit)
{
    return Start(name, Kind::Float, fValue)
        .Set(&Feature::fMin, fMin)
        .Set(&Feature::fMax, fMax)
        .Set(&Feature::unit, unit);
}

CBuilder& CBuilder::Boolean(std::string_view name, bool bValue)
{
    return Start(name, Kind::Boolean, bValue);
}

CBuilder& CBuilder::Enumeration(std::string_view name, Entries entries)
{
    Start(name, Kind::Enumeration, entries.front().nValue);
    return Set(&Feature::entries, std::move(entries));
}

CBuilder& CBuilder::Command(std::string_view name)
{
    return Start(name, Kind::Command).Unsaved();
}

CBuilder& CBuilder::String(std::string_view name, uint32_t nLength, const char* text)
{
    return Start(name, Kind::String).Set(&Feature::nLength, nLength).Set(&Feature::text, text);
}

CBuilder& CBuilder::Register(std::string_view name, uint32_t nLength)
{
    return Start(name, Kind::Register).Unsaved().Set(&Feature::nLength, nLength);
}

CBuilder& CBuilder::BareInteger(std::string_view name, double fValue)
{
    return Start(name, Kind::BareInteger, fValue).Unsaved().Set(&Feature::category, "");
}

Entries Numbered(std::span<const std::string_view> names, uint32_t nFirst = 0)
{
    Entries entries;
    for (const std::string_view name : names)
        entries.push_back({std::string(name), nFirst++});
    return entries;
}

Entries Numbered(std::initializer_list<std::string_view> names, uint32_t nFirst = 0)
{
    return Numbered(std::span(names), nFirst);
}

void DescribeDevice(CBuilder& add)
{
    add.Category("DeviceControl");
    add.String("DeviceVendorName", 32).At(reg::kManufacturer).ReadOnly().Cached();
    add.String("DeviceModelName", 32).At(reg::kModel).ReadOnly().Cached();
    add.String("DeviceVersion", 32).At(reg::kDeviceVersion).ReadOnly().Cached();
    add.String("DeviceSerialNumber", 16).At(reg::kSerialNumber).ReadOnly().Cached();
    add.String("DeviceUserID", 16).At(reg::kUserName);
    add.String("DeviceFirmwareVersion", 32, "V1.2.0 build 417").ReadOnly();
    add.Integer("DeviceUptime", 4711).ReadOnly();
    add.Integer("DeviceMaxThroughput", 1'000'000).ReadOnly();
    add.Integer("BoardDeviceType", 123).ReadOnly();
    add.String("DebugURL", 64).At(reg::kDebugUrl).ReadOnly();
    add.String("AlgorithmAbility", 32, "1D,2D,OCR,Waybill").At(reg::kAlgorithmAbility).ReadOnly();
    add.BareInteger("AlgorithmAbility_RegAddr", reg::kAlgorithmAbility).ReadOnly();

    add.Category("UserSetControl");
    add.Integer("UserSetCurrent").ReadOnly();
    add.Enumeration("UserSetSelector", Numbered({"Default", "UserSet1", "UserSet2"})).Unsaved();
    add.Enumeration("UserSetDefault", Numbered({"Default", "UserSet1", "UserSet2"})).Unsaved();
}

void DescribeImage(CBuilder& add)
{
    add.Category("ImageFormatControl");
    add.Integer("Width", 1280, 32, 5472, 4).LockedWhileAcquiring();
    add.Integer("Height", 1024, 32, 3648, 2).LockedWhileAcquiring();
    add.Integer("OffsetX", 0, 0, 5440, 4);
    add.Integer("OffsetY", 0, 0, 3616, 2);
    add.Enumeration("PixelFormat", {{"Mono8", 0x01080001}, {"Mono16", 0x01100007}, {"RGB8", 0x02180014}})
        .LockedWhileAcquiring();
    add.Enumeration("ImageCompressionMode", Numbered({"Off", "JPEG", "Lossless"}));

    add.Category("AnalogControl");
    add.Float("Gain", 1.5, 0, 24, "dB");
    add.Enumeration("GainAuto", Numbered({"Off", "Continuous", "Once"}));
    add.Integer("BlackLevel", 16, 0, 4095);
    add.Integer("Brightness", 100, 0, 255);
    add.Enumeration("BalanceWhiteAuto", Numbered({"Off", "Continuous", "Once"}));
    add.Enumeration("BalanceRatioSelector", Numbered({"Red", "Green", "Blue"}));
    add.Integer("BalanceRatio", 1024, 1, 4095).SelectedBy("BalanceRatioSelector");
    add.Enumeration("GammaSelector", Numbered({"User", "sRGB"}, 1));
    add.Boolean("GammaEnable", false);
    add.Float("Gamma", 1, 0, 4);
    for (const std::string name : {"Sharpness", "Hue", "Saturation"})
    {
        add.Boolean(name + "Enable", false);
        add.Integer(name, 128, 0, 255);
    }
}

void DescribeAcquisition(CBuilder& add)
{
    add.Category("AcquisitionControl");
    add.Enumeration("AcquisitionMode", {{"Continuous", 2}, {"SingleFrame", 0}});
    add.Command("AcquisitionStart");
    add.Command("AcquisitionStop");
    add.Integer("AcquisitionBurstFrameCount", 1, 1, 1023);
    add.Integer("AcquisitionLineRate", 1000, 1, 100'000);
    add.Boolean("AcquisitionFrameRateEnable", false);
    add.Float("AcquisitionFrameRate", 30, 0.5, 120, "Hz");
    add.Float("ResultingFrameRate", 30, 0, 120, "Hz").ReadOnly();
    add.Enumeration("TriggerMode", Numbered({"Off", "On"}));
    add.Enumeration("TriggerSource", {{"Line0", 0}, {"Line1", 1}, {"Software", 7}});
    add.Float("TriggerDelay", 0, 0, 16'000'000, "us");
    add.Command("TriggerSoftware");
    add.Enumeration("ExposureMode", Numbered({"Timed", "TriggerWidth"}));
    add.Enumeration("ExposureAuto", Numbered({"Off", "Continuous", "Once"}));
    add.Float("ExposureTime", 800, 16, 1'000'000, "us");
    add.Integer("AutoExposureTimeLowerLimit", 16, 16, 1'000'000);
    add.Integer("AutoExposureTimeUpperLimit", 10'000, 16, 1'000'000);

    add.Category("EventControl");
    add.Enumeration("EventSelector",
                    Numbered({"AcquisitionStart", "AcquisitionEnd", "FrameStart", "ExposureEnd", "Line0RisingEdge"},
                             event::kAcquisitionStart));
    add.Enumeration("EventNotification", Numbered({"Off", "On"})).SelectedBy("EventSelector");

    add.Category("ChunkDataControl");
    add.Boolean("ChunkModeActive", false);
    add.Enumeration("ChunkSelector", Numbered({"Image", "ResultHeader", "Codes", "Timestamp"}));
    add.Boolean("ChunkEnable", false).SelectedBy("ChunkSelector");
}

void DescribeTransport(CBuilder& add)
{
    add.Category("TransportLayerControl");
    add.Integer("PayloadSize").ReadOnly();
    add.Integer("TLParamsLocked", 0, 0, 1).Unsaved();
    add.Integer("GevLinkSpeed", 1000).At(reg::kLinkSpeed).ReadOnly();
    add.Integer("GevHeartbeatTimeout", 3000, 500, 600'000).At(reg::kHeartbeatTimeout).Unsaved();
    add.Boolean("GevPAUSEFrameReception", false).Unsaved();
    add.Enumeration("GevGVSPExtendedIDMode", Numbered({"Off", "On"})).Unsaved();
    add.Integer("GevSCPSPacketSize", 1500, 220, 9156).At(reg::kStreamPacketSize).Bits(0xFFFF).Unsaved();
    add.Integer("GevSCPD").At(reg::kStreamPacketDelay).Unsaved();
    add.Integer("GevSCDA").At(reg::kStreamAddress).Unsaved();
    add.Integer("GevSCSP").At(reg::kStreamSourcePort).ReadOnly();
}

void DescribeResults(CBuilder& add)
{
    add.Category("ResultControl");
    add.Enumeration("RunningMode", Numbered({"Normal", "Raw", "Test"}));
    add.Boolean("RawModeEnable", false);
    add.Boolean("BillInfoEnable", true);
    add.Enumeration("CommunicationProtocols", Numbered({"Sdk", "ReredURA", "TcpClient", "Serial"}));
    add.Boolean("ReredUraEnable", true);
    add.Integer("GevMessageChannelCnt").ReadOnly();

    Entries channels;
    for (unsigned i = 0; i < kMaxChannels; ++i)
    {
        const std::string number = std::to_string(i);
        const std::string suffix = i == 0 ? "" : number;
        add.Integer("GevMCDA" + suffix).At(reg::ResultAddress(i)).Unsaved();
        add.Integer("GevMCPHostPort" + suffix, 0, 0, 65535).At(reg::ResultPort(i)).Unsaved();
        add.Boolean("SdkTransportChannel" + number + "Enable", true);
        channels.push_back({"Channel" + number, i});
    }
    add.Enumeration("OutputChannelSelector", channels);
}

void DescribeFiles(CBuilder& add)
{
    add.Category("FileAccessControl");
    add.Enumeration("FileSelector", Numbered(kFileNames)).At(reg::kFileSelector).Unsaved();
    add.Enumeration("FileOperationSelector", Numbered({"Open", "Close", "Read", "Write"}))
        .At(reg::kFileOperation)
        .Unsaved();
    add.Command("FileOperationExecute").At(reg::kFileExecute);
    add.Enumeration("FileOpenMode", Numbered({"Read", "Write"})).At(reg::kFileOpenMode).Unsaved();
    add.Register("FileAccessBuffer", CFileStore::kBufferSize).At(reg::kFileBuffer);
    add.Integer("FileAccessOffset", 0, 0, INT32_MAX).At(reg::kFileOffset).Unsaved();
    add.Integer("FileAccessLength", 0, 0, CFileStore::kBufferSize).At(reg::kFileLength).Unsaved();
    add.Enumeration("FileOperationStatus", Numbered({"Success", "Failure"})).At(reg::kFileStatus).ReadOnly();
    add.Integer("FileOperationResult").At(reg::kFileResult).ReadOnly();
    add.Integer("FileSize").At(reg::kFileSize).ReadOnly();
    add.BareInteger("FileAccessWholeLength_Reg");

    add.Category("ScFileAccessControl");
    add.Integer("GevPrivMCPHostPort", kFilePort).ReadOnly();
    add.Integer("ScFileAccessBlockSize", CFileStore::kWindowSize).ReadOnly();
    add.Register("ScFileOperation", 12).At(reg::kScFileOperation).OnFilePort();
    add.Enumeration("ScFileSelector", Numbered(kFileNames)).At(reg::kScFileOperation).OnFilePort();
    add.Enumeration("ScFileOperationSelector", Numbered({"Read", "Write", "Delete"}, 1))
        .At(reg::kScFileOperation + 4)
        .OnFilePort();
    add.Integer("ScFileSize").At(reg::kScFileOperation + 8).OnFilePort().Cached();
    add.Register("ScFileSeek", 8).At(reg::kScFileSeek).OnFilePort();
    add.Integer("ScFileAccessOffset").At(reg::kScFileSeek).OnFilePort();
    add.Integer("ScFileAccessLength").At(reg::kScFileSeek + 4).OnFilePort();
    add.Register("ScFileAccessBuffer", CFileStore::kWindowSize).At(reg::kScFileWindow).OnFilePort();
}

}  // namespace

CDescription CDescription::CodeReader()
{
    CDescription description;
    CBuilder builder(description);
    for (const auto describe :
         {DescribeDevice, DescribeImage, DescribeAcquisition, DescribeTransport, DescribeResults, DescribeFiles})
        describe(builder);
    builder.Flush();
    return description;
}

}  // namespace sim
