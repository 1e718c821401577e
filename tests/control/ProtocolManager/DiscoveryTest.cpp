/*
 * Enumerates simulated readers and compares the lists and records with the identities the readers
 * were given, then shows how discovery bears on opening: two serial numbers on one address block
 * it, and the privilege decides who has access. Lists are polled until the expected count appears.
 * Tests that depend on exact counts are skipped without a private network, where other devices
 * could answer as well.
 */
#include "DeviceFixture.h"
#include "Modules/ProtocolManager/Discovery/EnumManager.h"
#include "common/Text.h"
#include "support/Eventually.h"

using namespace nsZqLynsor;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

/// The serial numbers that an enumeration lists. A loaded machine can miss an answer, so it is repeated until it has
/// the expected count.
std::vector<std::string> Enumerate(size_t nExpected, const char* pManufacturer = nullptr,
                                   SortKind enSort = SortKind::None, uint32_t nMask = kEnumMaskStandard)
{
    std::vector<std::string> serials;
    EXPECT_TRUE(Eventually([&] {
        // The 99 is a stale count that the call must overwrite even when nothing is found, or the
        // loop below would run over entries that don't exist.
        ZQ_JT_DEVICE_INFO_LIST list{.nDeviceNum = 99};
        EXPECT_EQ(EnumManager::EnumDevicesEx2(kTransportLayerGigE, nMask, &list, pManufacturer, enSort), kOk);
        // Each attempt starts afresh, so readers found by an earlier one are not counted twice.
        serials.clear();
        for (const ZQ_JT_DEVICE_INFO* pDevice : std::span(list.pDeviceInfo, list.nDeviceNum))
            serials.emplace_back(FieldText(pDevice->chSerialNumber));
        // The entry behind the last device must be null, so a caller can also walk the list
        // without the count.
        EXPECT_EQ(list.pDeviceInfo[list.nDeviceNum], nullptr);
        return serials.size() == nExpected;
    }));
    return serials;
}

TEST(Discovery, RecordHoldsTheAnswerAndTheDeviceRepeatsItOnRequest)
{
    SKIP_WITHOUT_PRIVATE_NETWORK();
    // The bytes differ so that a swapped or shifted field shows. The serial number and the user
    // name have 16 characters and fill their fields, leaving no terminator.
    Device device({.identity = {.nMac = 0x0A0B0C0D0E0F,
                                .serialNumber = "00SIM67890123456",
                                .userName = "Sixteen letters!",
                                .nVendorWord = 0x11223344,
                                .nMulticastWord = 0x5566,
                                .vendorBytes = {1, 2, 3, 4, 5, 6, 7, 8}}});
    const sim::Identity& id = device.reader.Id();

    ZQ_JT_DEVICE_INFO_LIST list{};
    ASSERT_TRUE(Eventually([&] {
        return EnumManager::EnumDevices(kTransportLayerGigE, kEnumMaskStandard, &list) == kOk && list.nDeviceNum == 1;
    }));

    // The record as an application sees it: by offsets, little-endian.
    sim::CPacket expected(sizeof(ZQ_JT_DEVICE_INFO));
    // The MAC address is split in two: 0x0A0B goes to offset 4 and 0x0C0D0E0F to offset 8.
    expected.Le16(0, id.nVersionMajor).Le16(2, id.nVersionMinor).Le32(4, 0x0A0B).Le32(8, 0x0C0D0E0F).Le32(12, 1);
    expected.Le32(16, id.nDeviceType).Le32(44, id.nIpOptions).Le32(48, id.nIpConfig).Le32(52, device.reader.Address());
    expected.Le32(56, id.nSubnetMask).Le32(60, id.nGateway).Text(64, id.manufacturer, 32).Text(96, id.model, 32);
    expected.Text(128, id.version, 32).Text(160, id.manufacturerInfo, 48).Text(208, id.serialNumber, 16);
    expected.Text(224, id.userName, 16).Le32(240, device.reader.HostAddress()).Le32(244, 0x11223344).Le32(248, 0x5566);
    // The vendor bytes are not stored in sequence: 1, 2, 5 and 6 come first, then 7 and 8 as the
    // word 0x0708, then 3. The value 4 is not among them.
    expected.U8(252, 1).U8(253, 2).U8(254, 5).U8(255, 6).Le16(256, 0x0708).U8(258, 3);
    const ZQ_JT_DEVICE_INFO& found = *list.pDeviceInfo[0];
    EXPECT_EQ(sim::Copy({reinterpret_cast<const uint8_t*>(&found), sizeof found}), expected.Take());

    // Only the device type is filled in beforehand; the comparison of all bytes shows that the
    // rest comes from the answer.
    ZQ_JT_DEVICE_INFO asked{.nDeviceType = found.nDeviceType};
    ASSERT_TRUE(Eventually([&] { return device->GetDeviceInfo(&asked) == kOk; }));
    EXPECT_EQ(std::memcmp(&asked, &found, sizeof found), 0);
}

TEST(Discovery, ListsAreFilteredAndSorted)
{
    SKIP_WITHOUT_PRIVATE_NETWORK();
    const sim::CNetwork& network = sim::CNetwork::Default();
    // The host numbers 9, 10 and 200 tell numeric order from text order, which would put 10 and
    // 200 before 9.
    const sim::CReader first({.identity = {.serialNumber = "00SIMB", .userName = "z"}, .nAddress = network.Address(9)});
    const sim::CReader second({.identity = {.serialNumber = "00SIMC", .manufacturer = "Other", .userName = "x"},
                               .nAddress = network.Address(10)});
    const sim::CReader third(
        {.identity = {.serialNumber = "00SIMA", .userName = "y"}, .nAddress = network.Address(200)});

    EXPECT_THAT(Enumerate(3, nullptr, SortKind::BySerialNumber), ElementsAre("00SIMA", "00SIMB", "00SIMC"));
    // The user names z, x and y belong to B, C and A, so sorting by them gives C, A, B.
    EXPECT_THAT(Enumerate(3, "", SortKind::ByUserName), ElementsAre("00SIMC", "00SIMA", "00SIMB"));
    EXPECT_THAT(Enumerate(3, nullptr, SortKind::ByIpAscending), ElementsAre("00SIMB", "00SIMC", "00SIMA"));
    EXPECT_THAT(Enumerate(2, "ZQ Simulation", SortKind::ByIpDescending), ElementsAre("00SIMA", "00SIMB"));
    // The start of a manufacturer's name is not enough; the filter needs all of "Other".
    EXPECT_THAT(Enumerate(0, "Othe"), IsEmpty());
}

TEST(Discovery, MaskChoosesTheFamily)
{
    SKIP_WITHOUT_PRIVATE_NETWORK();
    const sim::CReader standard({.identity = {.serialNumber = "00SIM1"}});
    const sim::CReader other(
        {.identity = {.serialNumber = "00SIM2"}, .nDiscoveryCommand = sim::cmd::kDiscoveryFamily7});
    // This reader listens on another control port and must appear in none of the lists, so the
    // counts below leave it out.
    const sim::CReader unreachable({.nControlPort = sim::kPlainLoginPort});

    EXPECT_THAT(Enumerate(1, nullptr, SortKind::None, kEnumMaskFamily4), ElementsAre("00SIM2"));
    EXPECT_THAT(Enumerate(0, nullptr, SortKind::None, kEnumMaskFamily2), IsEmpty());
    EXPECT_THAT(Enumerate(1), ElementsAre("00SIM1"));

    // The 7 is a marker. Both the refused mask and the unknown layer type, which counts as
    // success, must leave it untouched.
    ZQ_JT_DEVICE_INFO_LIST list{.nDeviceNum = 7};
    EXPECT_EQ(EnumManager::EnumDevices(kTransportLayerGigE, 0, &list), ZQ_LYNSOR_E_SUPPORT);
    EXPECT_EQ(EnumManager::EnumDevices(2, kEnumMaskStandard, &list), kOk);
    EXPECT_EQ(list.nDeviceNum, 7u);
    EXPECT_EQ(EnumManager::EnumDevices(kTransportLayerGigE, kEnumMaskStandard, nullptr), ZQ_LYNSOR_E_PARAMETER);
}

TEST(Discovery, TwoSerialNumbersOnOneAddressRefuseTheOpenUntilOneMoves)
{
    SKIP_WITHOUT_PRIVATE_NETWORK();
    Device device;
    sim::CReader twin(
        {.identity = {.nMac = 0x020000000077, .serialNumber = "00SIMTWIN"}, .nAddress = device.reader.Address()});
    // The list itself is not needed; the call waits until both readers have answered, so the
    // conflict exists before the open.
    Enumerate(2);

    EXPECT_EQ(device.Open(), ZQ_LYNSOR_E_IP_CONFLICT);
    // No register write may reach either reader, so the conflict is found before the privilege is
    // requested.
    EXPECT_THAT(device.reader.Control().Commands(sim::cmd::kWriteReg), IsEmpty());
    EXPECT_THAT(twin.Control().Commands(sim::cmd::kWriteReg), IsEmpty());

    const sim::CNetwork& network = device.reader.Network();
    // Both readers still share the old address here, so the checks below confirm that the device's
    // own reader moved and that the twin was not opened instead.
    ASSERT_EQ(device->ForceIp(network.Address(222), network.SubnetMask(), network.HostAddress()), kOk);
    EXPECT_EQ(device.Open(), kOk);
    EXPECT_EQ(device.reader.Address(), network.Address(222));
    EXPECT_NE(device.reader.Privilege(), 0u);
    EXPECT_EQ(twin.Privilege(), 0u);
}

TEST(Discovery, AccessibilityFollowsThePrivilegeWhateverTheTypeCode)
{
    Device device;
    const ZQ_JT_DEVICE_INFO record = RecordOf(device.reader);
    const auto isAccessible = [&](uint32_t nMode) {
        return EnumManager::IsDeviceAccessible(kTransportLayerGigE, &record, nMode);
    };

    // Access is polled for, because a missed answer could look like a refusal.
    EXPECT_TRUE(Eventually([&] { return isAccessible(ZQ_GIGE_ACCESS_EXCLUSIVE); }));
    ASSERT_EQ(device.Open(ZQ_GIGE_ACCESS_CONTROL), kOk);
    // Control access is enough to shut out a second exclusive user, while monitoring stays
    // possible.
    EXPECT_FALSE(isAccessible(ZQ_GIGE_ACCESS_EXCLUSIVE));
    EXPECT_TRUE(Eventually([&] { return isAccessible(ZQ_GIGE_ACCESS_MONITOR); }));
    EXPECT_FALSE(EnumManager::IsDeviceAccessible(kTransportLayerGigE, nullptr, ZQ_GIGE_ACCESS_MONITOR));
}

}  // namespace
