#include "simulator/Reader.h"

#include <bit>
#include <cstdio>

namespace sim {
namespace {

constexpr uint64_t kMacPrefix = 0x025A'5100'0000;
constexpr uint32_t kUrlSize = 512;
constexpr uint32_t kPendingTimeoutMs = 2000;
constexpr uint32_t kCookiePeriodMinutes = 10;

ReaderConfig Completed(ReaderConfig config, const CLink& link)
{
    Identity& identity = config.identity;
    if (identity.nMac == 0)
        identity.nMac = kMacPrefix | link.Number();
    if (identity.serialNumber.empty())
        identity.serialNumber = std::string(kSerialPrefix) + std::to_string(link.Number());
    if (identity.nSubnetMask == 0)
        identity.nSubnetMask = link.Network().SubnetMask();
    if (identity.nGateway == 0)
        identity.nGateway = link.Network().HostAddress();
    return config;
}

uint32_t MaskOf(const Feature& feature)
{
    return feature.nMask != 0 ? feature.nMask : UINT32_MAX;
}

void StoreBits(CMemory& memory, uint32_t nAddress, uint32_t nMask, uint32_t nValue)
{
    memory.SetRegister(nAddress, (memory.Register(nAddress) & ~nMask) | (nValue << std::countr_zero(nMask) & nMask));
}

void StoreText(CMemory& memory, uint32_t nAddress, std::string_view text, size_t nWidth)
{
    memory.Store(nAddress, CPacket().Text(0, text, nWidth).Take());
}

void StoreInitialValue(CMemory& memory, uint32_t nAddress, const Feature& feature)
{
    if (feature.kind == Feature::Kind::String)
        StoreText(memory, nAddress, feature.text, feature.nLength);
    else if (feature.kind == Feature::Kind::Float)
        memory.SetRegister(nAddress, std::bit_cast<uint32_t>(static_cast<float>(feature.fValue)));
    else if (feature.kind != Feature::Kind::Register)
        StoreBits(memory, nAddress, MaskOf(feature), static_cast<uint32_t>(static_cast<int64_t>(feature.fValue)));
}

}  // namespace

CReader::CReader(ReaderConfig config)
    : m_link(config.pNetwork ? *config.pNetwork : CNetwork::Default(), config.nAddress),
      m_config(Completed(std::move(config), m_link)), m_accounts(m_config.account, m_config.identity.nMac),
      m_privilege(m_memory, [this] { EndSession(); }), m_files(m_memory), m_events(m_link, m_memory),
      m_filePort(m_link, m_memory), m_upgrade(m_link),
      m_control({m_link, m_memory, m_privilege, m_accounts, [this](uint32_t nAddress) { Move(nAddress); }},
                m_config.nControlPort, m_config.nDiscoveryCommand)
{
    // A device without this feature takes its one result destination from the message channel's registers.
    if (!m_config.description.Has("CommunicationProtocols"))
        m_results.emplace_back(m_link, m_memory, reg::kMessageAddress, reg::kMessagePort);
    for (unsigned i = m_results.size(); i < kMaxChannels; ++i)
        m_results.emplace_back(m_link, m_memory, reg::ResultAddress(i), reg::ResultPort(i));

    StoreFeatures();
    StoreIdentity();
    WireFeatures();
    if (m_config.bZipped)
        SetDescriptionFile(Zip("Reader.xml", View(Xml())), "Reader.zip");
    else
        SetDescriptionFile(View(Xml()));
    PowerOn();
}

CReader::~CReader()
{
    PowerOff();
}

void CReader::StoreFeatures()
{
    for (const Feature& feature : m_config.description.Features())
    {
        for (uint32_t i = 0; i < feature.Slots(); ++i)
            StoreInitialValue(m_memory, feature.nAddress + i * feature.nLength, feature);
        if (feature.access == "RO")
            m_memory.Protect(feature.nAddress, feature.Slots() * feature.nLength);
    }

    if (m_config.description.Has("GevMessageChannelCnt"))
        SetInteger("GevMessageChannelCnt", m_config.nChannels);
    UpdatePayloadSize();
    m_memory.SetRegister(reg::kCapability, m_config.nCapabilities);
    m_memory.SetRegister(reg::kHeartbeatTimeout, m_config.nHeartbeatTimeoutMs);
    m_memory.SetRegister(reg::kPendingTimeout, kPendingTimeoutMs);
    m_memory.SetRegister(reg::kCookiePeriod, kCookiePeriodMinutes);
    m_memory.Protect(reg::kCapability, 4);
    m_memory.Protect(reg::kFirstUrl, kUrlSize);
}

/// The discovery answer is a copy of these registers, behind its 8-byte header.
void CReader::StoreIdentity()
{
    const Identity& id = Id();
    m_memory.Store(0, CPacket()
                          .Be16(reg::kVersion, id.nVersionMajor)
                          .Be16(reg::kVersion + 2, id.nVersionMinor)
                          .Be32(reg::kDeviceMode, id.nDeviceMode)
                          .Be64(reg::kMacHigh, id.nMac)
                          .Be32(reg::kIpOptions, id.nIpOptions)
                          .Be32(reg::kIpConfig, id.nIpConfig)
                          .Be32(reg::kCurrentIp, Address())
                          .Be32(reg::kSubnetMask, id.nSubnetMask)
                          .Be32(reg::kGateway, id.nGateway)
                          .Text(reg::kManufacturer, id.manufacturer, 32)
                          .Text(reg::kModel, id.model, 32)
                          .Text(reg::kDeviceVersion, id.version, 32)
                          .Text(reg::kManufacturerInfo, id.manufacturerInfo, 48)
                          .Text(reg::kSerialNumber, id.serialNumber, 16)
                          .Text(reg::kUserName, id.userName, 16)
                          .Be16(16 - 8, id.nMulticastWord)
                          .Put(32 - 8, id.vendorBytes)
                          .Be32(56 - 8, id.nDeviceType)
                          .Be32(72 - 8, id.nVendorWord)
                          .Take());
    m_memory.Protect(0, reg::kIpConfig);
    m_memory.Protect(reg::kIpConfig + 4, reg::kUserName - reg::kIpConfig - 4);
}

void CReader::WireFeatures()
{
    OnFeatureWrite("AcquisitionStart", [this] { m_bAcquiring = true; });
    OnFeatureWrite("AcquisitionStop", [this] { m_bAcquiring = false; });
    for (const char* name : {"Width", "Height", "PixelFormat"})
        OnFeatureWrite(name, [this] { UpdatePayloadSize(); });

    // A command's register clears itself, which tells the host that it is done.
    for (const Feature& feature : m_config.description.Features())
    {
        if (feature.kind == Feature::Kind::Command)
            OnFeatureWrite(feature.name, [this, &feature] { SetInteger(feature.name, 0); });
    }
}

void CReader::OnFeatureWrite(std::string_view feature, std::function<void()> action)
{
    if (m_config.description.Has(feature))
        m_hooks.push_back(m_memory.OnWrite(AddressOf(feature), [action](uint32_t) { action(); }));
}

void CReader::UpdatePayloadSize()
{
    for (const char* name : {"Width", "Height", "PixelFormat", "PayloadSize"})
    {
        if (!m_config.description.Has(name))
            return;
    }
    const uint64_t nBitsPerPixel = Integer("PixelFormat") >> 16 & 0xFF;
    SetInteger("PayloadSize", nBitsPerPixel * Integer("Width") * Integer("Height") / 8);
}

uint32_t CReader::AddressOf(std::string_view name) const
{
    const Feature& feature = m_config.description[name];
    const uint32_t nSlot = feature.selector.empty() ? 0 : Integer(feature.selector) % kSelectorSlots;
    return feature.nAddress + nSlot * feature.nLength;
}

uint32_t CReader::Integer(std::string_view feature) const
{
    const uint32_t nMask = MaskOf(m_config.description[feature]);
    return (m_memory.Register(AddressOf(feature)) & nMask) >> std::countr_zero(nMask);
}

void CReader::SetInteger(std::string_view feature, uint32_t nValue)
{
    StoreBits(m_memory, AddressOf(feature), MaskOf(m_config.description[feature]), nValue);
}

float CReader::Float(std::string_view feature) const
{
    return std::bit_cast<float>(Integer(feature));
}

void CReader::SetFloat(std::string_view feature, float fValue)
{
    SetInteger(feature, std::bit_cast<uint32_t>(fValue));
}

std::string CReader::Text(std::string_view feature) const
{
    const uint32_t nLength = m_config.description[feature].nLength;
    return TextAt(m_memory.Load(AddressOf(feature), nLength), 0, nLength);
}

void CReader::SetText(std::string_view feature, std::string_view text)
{
    StoreText(m_memory, AddressOf(feature), text, m_config.description[feature].nLength);
}

void CReader::SetDescriptionFile(ByteView contents, const std::string& name)
{
    char url[kUrlSize];
    std::snprintf(url, sizeof url, "Local:%s;%X;%zX", name.c_str(), reg::kDescription, contents.size());
    m_memory.Store(reg::kDescription, CPacket(Copy(contents)).PadToWord().Take());
    SetUrl(url);
}

void CReader::SetUrl(std::string_view url)
{
    StoreText(m_memory, reg::kFirstUrl, url, kUrlSize);
}

void CReader::PowerOn()
{
    const std::lock_guard lock(m_powerMutex);
    if (std::exchange(m_bOn, true))
        return;

    StartDataPorts();
    m_control.Start();
    m_link.SetPowered(true);
}

void CReader::PowerOff()
{
    const std::lock_guard lock(m_powerMutex);
    if (!std::exchange(m_bOn, false))
        return;

    m_link.SetPowered(false);  // First, so that the host hears nothing of the sockets closing.
    m_control.Stop();          // Before the data ports, which a force IP restarts.
    StopDataPorts();
    m_privilege.Revoke();
    for (CResultChannel& channel : m_results)
        channel.SetDestination({});
}

void CReader::Restart()
{
    PowerOff();
    PowerOn();
}

void CReader::EndSession()
{
    m_bAcquiring = false;
    m_memory.SetRegister(reg::kMessagePort, 0);
    m_memory.SetRegister(reg::kStreamPort, 0);
    if (m_config.description.Has("TLParamsLocked"))
        SetInteger("TLParamsLocked", 0);
    m_accounts.EndSession();
    m_files.CloseAll();
}

void CReader::StartDataPorts()
{
    m_filePort.Start();
    if (m_config.nControlPort != kUpgradePort)  // One family of devices is discovered there.
        m_upgrade.Start();
}

void CReader::StopDataPorts()
{
    m_filePort.Stop();
    m_upgrade.Stop();
    for (CResultChannel& channel : m_results)
        channel.Close();
}

void CReader::Move(uint32_t nAddress)
{
    StopDataPorts();
    m_link.SetAddress(nAddress);
    StartDataPorts();
}

}  // namespace sim
