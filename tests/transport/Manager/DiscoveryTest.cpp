#include "support/TransportHandle.h"

#include <gmock/gmock.h>

#include <cstring>

using namespace sim;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using NetObject = std::unique_ptr<void, uint32_t (*)(void*)>;

NetObject MakeNetObject(bool bBroadcast, uint16_t nPort = 0)
{
    return {ZQ_GIGE_CreateNetObject(bBroadcast, nPort), ZQ_GIGE_DestroyNetObject};
}

template <size_t N>
std::string Text(const char (&field)[N])
{
    return {field, strnlen(field, N)};
}

class Discovery : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_PRIVATE_NETWORK();
        ASSERT_EQ(ZQ_GIGE_SetEnumDevTimeout(400), 0u);
    }

    /// Sorted by address.
    static std::vector<ZQ_GIGE_DEVICE_INFO> Enumerate(uint32_t nMask = ZQ_GIGE_DISCOVER_STANDARD, int32_t nMax = 8,
                                                      uint16_t nLocalPort = 0)
    {
        std::vector<ZQ_GIGE_DEVICE_INFO> devices(nMax);
        int32_t nCount = -1;
        EXPECT_EQ(ZQ_GIGE_EnumDevice(MakeNetObject(true, nLocalPort).get(), &nCount, devices.data(), nMax, 1, nMask),
                  0u);
        devices.resize(std::max(nCount, 0));
        std::ranges::sort(devices, {}, &ZQ_GIGE_DEVICE_INFO::nCurrentIp);
        return devices;
    }

    uint32_t Force(const CReader& reader, uint32_t nNewIp) const
    {
        return ZQ_GIGE_ForceIp(handle, reader.MacHigh(), reader.MacLow(), nNewIp, Ip(255, 255, 0, 0),
                               Ip(192, 168, 10, 2), reader.HostAddress(), reader.Address());
    }

    TransportHandle handle;  // Older than the readers' interface, which it must find all the same.
};

void ExpectDescribes(const ZQ_GIGE_DEVICE_INFO& device, const CReader& reader)
{
    const Identity& id = reader.Id();
    EXPECT_EQ(std::tie(device.nSourceIp, device.nSourcePort, device.nHostIp, device.nCurrentIp),
              std::tuple(reader.Address(), 3956u, reader.HostAddress(), reader.Address()));
    EXPECT_EQ(std::tie(device.nMacHigh, device.nMacLow, device.nDevMacHigh, device.nDevMacLow),
              std::tuple(reader.MacHigh(), reader.MacLow(), reader.MacHigh(), reader.MacLow()));
    EXPECT_EQ(std::tie(device.nSpecVersionMajor, device.nSpecVersionMinor, device.nDeviceMode),
              std::tie(id.nVersionMajor, id.nVersionMinor, id.nDeviceMode));
    EXPECT_EQ(std::tie(device.nIpConfigOptions, device.nIpConfigCurrent, device.nSubnetMask, device.nDefaultGateway),
              std::tie(id.nIpOptions, id.nIpConfig, id.nSubnetMask, id.nGateway));
    EXPECT_THAT(
        (std::array{Text(device.chManufacturerName), Text(device.chModelName), Text(device.chDeviceVersion),
                    Text(device.chManufacturerInfo), Text(device.chSerialNumber), Text(device.chUserDefinedName)}),
        ElementsAre(id.manufacturer, id.model, id.version, id.manufacturerInfo, id.serialNumber, id.userName));
    EXPECT_EQ(std::tie(device.nAckWord56, device.nAckWord72, device.nAckHalf16),
              std::tie(id.nDeviceType, id.nVendorWord, id.nMulticastWord));
    const auto& bytes = id.vendorBytes;
    EXPECT_EQ(std::tie(device.byAck32, device.byAck33, device.byAck34, device.byAck36, device.byAck37),
              std::tie(bytes[0], bytes[1], bytes[2], bytes[4], bytes[5]));
    EXPECT_EQ(device.nAckHalf38, Be16(bytes, 6));
}

TEST_F(Discovery, FindsReadersOnEveryInterfaceWithEveryField)
{
    CNetwork secondCable(1);
    const CReader first({.identity = {.serialNumber = "0123456789ABCDEF",
                                      .model = std::string(32, 'm'),
                                      .userName = "fills-the-field!",
                                      .nVendorWord = 0xA1A2A3A4,
                                      .nMulticastWord = 0xB1B2,
                                      .vendorBytes = {1, 2, 3, 4, 5, 6, 7, 8}}});
    const CReader second({.pNetwork = &secondCable});

    for (const uint16_t nLocalPort : {0, 45000})
    {
        const auto devices = Enumerate(ZQ_GIGE_DISCOVER_STANDARD, 8, nLocalPort);
        ASSERT_EQ(devices.size(), 2u) << nLocalPort;
        ExpectDescribes(devices[0], first);
        ExpectDescribes(devices[1], second);
    }
    EXPECT_EQ(Enumerate(ZQ_GIGE_DISCOVER_STANDARD, 1).size(), 1u);
}

TEST_F(Discovery, AnInterfaceThatIsDownHidesNoReader)
{
    const CReader reader;
    const CNetwork idleCable(1);
    ASSERT_EQ(std::system("PATH=$PATH:/usr/sbin:/sbin ip link set eth1 down"), 0);
    EXPECT_EQ(Enumerate().size(), 1u);
}

TEST_F(Discovery, CountsARepeatOnceAndDropsBadAnswers)
{
    CReader readers[4];
    readers[0].Inject(Fault::Repeat(2));
    readers[1].Inject(Fault::Truncate(255));
    readers[2].Inject(Fault::Rewrite([](Bytes& answer) { answer[0] = 0x80; }));
    readers[3].Inject(Fault::Rewrite([](Bytes& answer) { answer[3] = 0x05; }));

    const auto devices = Enumerate();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].nCurrentIp, readers[0].Address());
}

TEST_F(Discovery, TheMaskSelectsCommandAndPort)
{
    const CReader standard;
    const CReader family6({.nDiscoveryCommand = cmd::kDiscoveryFamily6});
    const CReader family7({.nDiscoveryCommand = cmd::kDiscoveryFamily7});
    const CReader plain({.nControlPort = kPlainLoginPort});
    const CReader plain6({.nControlPort = kPlainLoginPort, .nDiscoveryCommand = cmd::kDiscoveryFamily6});
    const auto found = [](uint32_t nMask) {
        std::vector<uint32_t> addresses;
        for (const auto& device : Enumerate(nMask))
            addresses.push_back(device.nCurrentIp);
        return addresses;
    };

    EXPECT_THAT(found(0), IsEmpty());
    EXPECT_THAT(found(0x80000001), ElementsAre(standard.Address(), family7.Address()));
    EXPECT_THAT(found(0x20000000), ElementsAre(plain.Address()));
    EXPECT_THAT(found(0x30000000), ElementsAre(family6.Address(), plain6.Address()));
}

TEST_F(Discovery, AsksOneDeviceAndBelievesNoOther)
{
    CReader reader;
    const NetObject net = MakeNetObject(false);
    const auto ask = [&](ZQ_GIGE_DEVICE_INFO* pDevice) {
        return ZQ_GIGE_GetDeviceInfo(net.get(), reader.HostAddress(), reader.Address(), 3956, pDevice);
    };

    reader.Inject(Fault::Impostor([](Bytes& answer) { answer[112] = '!'; }));
    ZQ_GIGE_DEVICE_INFO device{};
    ASSERT_EQ(ask(&device), 0u);
    ExpectDescribes(device, reader);

    reader.Inject(Fault::Decoy([](Bytes& answer) { answer[3] = cmd::kForceIp + 1, answer[112] = '!'; }));
    ASSERT_EQ(ask(&device), 0u);
    ExpectDescribes(device, reader);

    reader.Inject(Fault::Truncate(100).On(cmd::kDiscovery));
    EXPECT_EQ(ask(&device), ZQ_LYNSOR_E_NET_EXCHANGE);
    EXPECT_EQ(ask(nullptr), 0u);
    reader.CutLink();
    EXPECT_EQ(ask(nullptr), ZQ_LYNSOR_E_NET_EXCHANGE);
}

TEST_F(Discovery, ForceIpMovesOneReaderAndTheHandleFollowsIt)
{
    CReader moved;
    const CReader bystander;
    const uint32_t nBystanderIp = bystander.Address();

    for (const uint8_t nLast : {200, 201, 202})
    {
        const uint32_t nNewIp = moved.Network().Address(nLast);
        moved.Inject(Fault::Repeat().On(cmd::kForceIp));
        ASSERT_EQ(Force(moved, nNewIp), 0u);
        EXPECT_EQ(moved.Address(), nNewIp);
        ASSERT_EQ(handle.Connect(moved), 0u);
        ASSERT_EQ(handle.Disconnect(), 0u);
    }
    EXPECT_EQ(moved.Memory().Register(reg::kSubnetMask), Ip(255, 255, 0, 0));
    EXPECT_EQ(moved.Memory().Register(reg::kGateway), Ip(192, 168, 10, 2));
    EXPECT_EQ(bystander.Address(), nBystanderIp);
}

TEST_F(Discovery, RescuesAReaderFromAForeignSubnet)
{
    const CReader reader({.nAddress = Ip(10, 1, 2, 3)});
    const auto devices = Enumerate();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].nHostIp, reader.HostAddress());

    ASSERT_EQ(Force(reader, reader.Network().Address(200)), 0u);
    EXPECT_EQ(TransportHandle().Connect(reader), 0u);
}

/// The device's refusal, behind a successful acknowledge of a discovery from the same address: taken for the answer,
/// the acknowledge would say that the device stayed where it was.
Fault RefusalBehindADiscoveryAck()
{
    Fault fault = Fault::Refuse(status::kAccessDenied);
    fault.effect.decoy = [](Bytes& answer) { answer[0] = 0, answer[1] = 0, answer[3] = cmd::kDiscovery + 1; };
    return fault;
}

TEST_F(Discovery, ForceIpJudgesTheAnswerByItsSenderAndItsKind)
{
    CReader reader;
    const std::pair<Fault, uint32_t> cases[] = {
        {Fault::Refuse(status::kAccessDenied), ZQ_LYNSOR_E_GEV_ACCESS_DENIED},
        {Fault::Impostor([](Bytes& answer) { answer[0] = 0x80; }), 0},
        {Fault::Impostor([](Bytes&) {}), ZQ_LYNSOR_E_PARAMETER},
        {RefusalBehindADiscoveryAck(), ZQ_LYNSOR_E_GEV_ACCESS_DENIED},
    };
    uint8_t nLast = 200;
    for (const auto& [fault, nExpected] : cases)
    {
        reader.Inject(fault);
        EXPECT_EQ(Force(reader, reader.Network().Address(++nLast)), nExpected);
        // A further exchange shows that the device has sent all it had to say.
        ASSERT_EQ(ZQ_GIGE_IsDeviceAccessible(reader.HostAddress(), reader.Address(), 3956, 1), 0u);
    }
    EXPECT_EQ(Force(reader, kBroadcast), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(reader.Control().Commands(cmd::kForceIp).size(), std::size(cases));
}

TEST_F(Discovery, IpConfigBorrowsThePrivilegeAndKeepsThePauseBits)
{
    CReader reader;
    reader.Memory().SetRegister(reg::kIpConfig, 0xC0000006);
    const auto ipInfo = IpInfoOf(reader);
    const auto set = [&](uint32_t nConfig) {
        return ZQ_GIGE_SetIpConfig(handle, nConfig, 0, &ipInfo, ZQ_GIGE_ACCESS_EXCLUSIVE, nullptr);
    };

    // Without a connection the kernel lets any host answer.
    reader.Inject(Fault::Impostor([](Bytes& answer) { answer[8] = 0; }).At(reg::kIpConfig));
    EXPECT_EQ(set(ZQ_GIGE_IP_CONFIG_PERSISTENT), 0u);
    EXPECT_EQ(reader.Memory().Register(reg::kIpConfig), 0xC0000005);
    EXPECT_EQ(set(0x07000000), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(reader.Privilege(), 0u);

    ASSERT_EQ(handle.Connect(reader), 0u);
    EXPECT_EQ(set(ZQ_GIGE_IP_CONFIG_LINK_LOCAL), 0u);
    EXPECT_EQ(reader.Memory().Register(reg::kIpConfig), 0xC0000004);
    EXPECT_EQ(reader.Privilege(), 1u);
    handle.Disconnect();
}

}  // namespace
