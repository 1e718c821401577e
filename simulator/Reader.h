#pragma once

#include "simulator/ControlPort.h"
#include "simulator/Description.h"
#include "simulator/EventChannel.h"
#include "simulator/FilePort.h"
#include "simulator/FileStore.h"
#include "simulator/ResultChannel.h"
#include "simulator/UpgradePort.h"

namespace sim {

constexpr std::string_view kSerialPrefix = "00SIM";

/// What the discovery answer says. A text may fill its field, and then has no terminator.
struct Identity
{
    uint64_t nMac = 0;         ///< 0: one of its own.
    std::string serialNumber;  ///< Empty: kSerialPrefix and digits of its own.
    std::string manufacturer = "ZQ Simulation";
    std::string model = "ZQ-SIM-R1000";
    std::string version = "V1.2.0";
    std::string manufacturerInfo = "Simulated code reader";
    std::string userName = "Belt 1";

    uint16_t nVersionMajor = 2;
    uint16_t nVersionMinor = 1;
    uint32_t nDeviceMode = 0x80000001;
    uint32_t nIpOptions = 0x80000007;
    uint32_t nIpConfig = 0x80000005;
    uint32_t nSubnetMask = 0;  ///< 0: the network's.
    uint32_t nGateway = 0;     ///< 0: the host.

    // The devices' own data in the reserved parts, by its place in the datagram.
    uint32_t nDeviceType = 0x03051234;        ///< 56. The control library waits 10 s for 0 and 0x3026000..0x3028EFF.
    uint32_t nVendorWord = 0;                 ///< 72.
    uint16_t nMulticastWord = 0;              ///< 16.
    std::array<uint8_t, 8> vendorBytes = {};  ///< 32 to 39.
};

struct ReaderConfig
{
    unsigned nChannels = 1;  ///< What "GevMessageChannelCnt" says, sane or not.
    uint32_t nHeartbeatTimeoutMs = 3000;
    uint32_t nCapabilities = capability::kAll;
    bool bZipped = false;
    CDescription description = CDescription::CodeReader();
    Identity identity;
    AccountConfig account;

    CNetwork* pNetwork = nullptr;  ///< Null: CNetwork::Default().
    uint32_t nAddress = 0;         ///< 0: a free one. Two readers may be given the same.
    uint16_t nControlPort = kControlPort;
    uint16_t nDiscoveryCommand = cmd::kDiscovery;
};

/**
 * A simulated code reader on real sockets. It answers from its construction on, and may be scripted from any thread.
 *
 *     sim::CReader reader({.nChannels = 2});
 *     reader.Inject(sim::Fault::DropAnswer().On(sim::cmd::kReadMem));
 *     ... open it, at reader.Address() from reader.HostAddress(), and start grabbing ...
 *     reader.Results(1).Send(sim::Result{.nChannel = 1, .codes = {{"4711"}}, .image = jpeg});
 *
 * Its threads are the same three for as long as it is on. Its descriptors are steady too, but for one for each result
 * connection and for the file connection.
 */
class CReader
{
public:
    explicit CReader(ReaderConfig config = {});
    ~CReader();

    /// The configuration's, with the blanks filled in.
    const Identity& Id() const { return m_config.identity; }
    uint16_t MacHigh() const { return static_cast<uint16_t>(Id().nMac >> 32); }
    uint32_t MacLow() const { return static_cast<uint32_t>(Id().nMac); }
    uint32_t Address() const { return m_link.Address(); }
    uint32_t HostAddress() const { return Network().HostAddress(); }
    CNetwork& Network() const { return m_link.Network(); }

    CLink& Link() { return m_link; }
    CMemory& Memory() { return m_memory; }
    CAccounts& Accounts() { return m_accounts; }
    CControlPort& Control() { return m_control; }
    CResultChannel& Results(unsigned nChannel = 0) { return m_results.at(nChannel); }
    CEventChannel& Events() { return m_events; }
    CFileStore& Files() { return m_files; }
    CFilePort& FilePort() { return m_filePort; }
    CUpgradePort& Upgrade() { return m_upgrade; }

    /// Short for Control().Inject().
    void Inject(Fault fault) { m_control.Inject(std::move(fault)); }

    /// The privilege register without its key; 0 when no host holds the device.
    uint32_t Privilege() { return m_privilege.Value(); }
    void RevokePrivilege() { m_privilege.Revoke(); }

    /// From "AcquisitionStart" until "AcquisitionStop" or the end of the privilege.
    bool IsAcquiring() const { return m_bAcquiring; }

    // Features by name, on the device's side. A selected feature is reached at its selector's current value.
    uint32_t AddressOf(std::string_view feature) const;
    uint32_t Integer(std::string_view feature) const;  ///< Enumerations and booleans too.
    void SetInteger(std::string_view feature, uint32_t nValue);
    float Float(std::string_view feature) const;
    void SetFloat(std::string_view feature, float fValue);
    std::string Text(std::string_view feature) const;
    void SetText(std::string_view feature, std::string_view text);

    /// The description file as generated, before any zipping.
    std::string Xml() const { return m_config.description.Xml(); }

    /// Serves other bytes as the description file; the name's extension tells the host their kind.
    void SetDescriptionFile(ByteView contents, const std::string& name = "Reader.xml");
    void SetUrl(std::string_view url);

    /// Silence in both directions. Connections stay, and the privilege expires in its time.
    void CutLink() { m_link.SetPlugged(false); }
    void RestoreLink() { m_link.SetPlugged(true); }

    /// Silence, and the loss of connections, privilege and destinations. Not from a hook or a fault's call.
    void PowerOff();
    void PowerOn();
    void Restart();

private:
    void StoreFeatures();
    void StoreIdentity();
    void WireFeatures();
    void OnFeatureWrite(std::string_view feature, std::function<void()> action);
    void UpdatePayloadSize();
    void EndSession();
    void StartDataPorts();
    void StopDataPorts();
    void Move(uint32_t nAddress);

    CLink m_link;
    const ReaderConfig m_config;
    CMemory m_memory;
    CAccounts m_accounts;
    CPrivilege m_privilege;
    CFileStore m_files;
    std::deque<CResultChannel> m_results;
    CEventChannel m_events;
    std::atomic<bool> m_bAcquiring = false;
    std::vector<Hook> m_hooks;

    CFilePort m_filePort;
    CUpgradePort m_upgrade;
    CControlPort m_control;

    std::mutex m_powerMutex;
    bool m_bOn = false;
};

}  // namespace sim
