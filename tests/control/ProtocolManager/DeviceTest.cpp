/*
 * Drives the protocol interface against a simulated reader and checks both sides: the status a
 * call returns, and the commands, memory and privilege seen by the reader. Together the tests
 * follow a device from initialisation through open, grabbing or upgrade to close and release,
 * including the states in which operations are refused. Order is judged from the reader's command
 * log, which a test clears when only the later traffic counts. Work that goes on after a call has
 * returned is awaited by polling.
 */
#include "DeviceFixture.h"
#include "Modules/ProtocolManager/Device/GigEDevice.h"
#include "support/Eventually.h"
#include "support/ProcessUsage.h"
#include "support/TempFolder.h"

using namespace nsZqLynsor;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

/// The reader's log as the names of the steps of an open or a close.
std::vector<std::string> Milestones(sim::CReader& reader)
{
    // Pairs a feature's register address, asked of the reader, with its name, so the log can be
    // searched by address.
    const auto feature = [&](const char* pName) { return std::pair{reader.AddressOf(pName), std::string(pName)}; };
    const std::map<uint32_t, std::string> names = {
        {sim::reg::kDescription, "description"},
        feature("ScFileAccessBlockSize"),
        feature("GevPrivMCPHostPort"),
        feature("DeviceUptime"),
        feature("DeviceFirmwareVersion"),
        feature("BlackLevel"),
        feature("UserSetDefault"),
        feature("AcquisitionStop"),
    };

    // Only neighbours are compared: description, description, BlackLevel gives two steps, while
    // description, BlackLevel, description gives three.
    std::vector<std::string> milestones;
    for (const sim::Command& command : reader.Control().Commands())
    {
        // An address outside the table gets an empty name and is left out of the result.
        std::string name = names.contains(command.nAddress) ? names.at(command.nAddress) : "";
        // The privilege register is named by what is written: a nonzero value takes it and zero
        // releases it. Reads of it get no name, so they don't show up as steps.
        if (command.nCode == sim::cmd::kWriteReg && command.nAddress == sim::reg::kPrivilege)
            name = command.nValue != 0 ? "take" : "release";
        if (!name.empty() && (milestones.empty() || milestones.back() != name))  // A retry is no new step.
            milestones.push_back(name);
    }
    return milestones;
}

TEST(Device, OpenAndCloseRunInOrderAndFreeThePrivilege)
{
    Device device;
    ASSERT_EQ(device.Open(), kOk);
    EXPECT_NE(device.reader.Privilege(), 0u);
    EXPECT_TRUE(device->IsDeviceConnected());
    EXPECT_EQ(device.Open(), ZQ_LYNSOR_E_CALLORDER);

    // The last step may reach the reader after the open has returned, so it is awaited before the
    // whole list is compared. Calling back() is valid because a successful open has logged at
    // least the take.
    ASSERT_TRUE(Eventually([&] { return Milestones(device.reader).back() == "UserSetDefault"; }));
    EXPECT_THAT(Milestones(device.reader),
                ElementsAre("take", "description", "ScFileAccessBlockSize", "GevPrivMCPHostPort", "DeviceUptime",
                            "DeviceFirmwareVersion", "BlackLevel", "UserSetDefault"));

    // The device is already connected, so this start skips its own open.
    ASSERT_EQ(device.Start(), kOk);
    EXPECT_TRUE(device.reader.IsAcquiring());
    // Without this the list below would begin with the steps of the open.
    device.reader.Control().ClearCommands();
    EXPECT_EQ(device->CloseDevice(), kOk);
    // The acquisition is stopped while the privilege is still held, and the release comes last.
    EXPECT_THAT(Milestones(device.reader), ElementsAre("AcquisitionStop", "DeviceUptime", "release"));
    EXPECT_EQ(device.reader.Privilege(), 0u);
    EXPECT_FALSE(device->IsDeviceConnected());
    EXPECT_EQ(device->CloseDevice(), ZQ_LYNSOR_E_CALLORDER);
}

TEST(Device, BadDescriptionLeavesTheDeviceFreeAndARepairedOneOpens)
{
    Device device;
    const std::string xml = device.reader.Xml();
    // The XML stays well formed with spaces behind it, so only its length is wrong: the padding
    // alone fills the limit, and the text in front exceeds it.
    const std::string oversized = xml + std::string(kMaxDescriptionSize, ' ');
    // The files fail for different reasons: half a document cannot be parsed, 64 zero bytes hold
    // no text, and noise is no archive. The oversized text breaks the limit both plain and
    // unpacked, but with a different status for each.
    const struct
    {
        const char* pName;
        sim::Bytes contents;
        uint32_t nStatus;
    } cases[] = {
        {"Cut.xml", sim::Copy(sim::View(xml).first(xml.size() / 2)), ZQ_LYNSOR_E_GC_GENERIC},
        {"Blank.xml", sim::Bytes(64), ZQ_LYNSOR_E_PARAMETER},
        {"Oversized.xml", sim::Copy(sim::View(oversized)), ZQ_LYNSOR_E_PARAMETER},
        {"Oversized.zip", sim::Zip("Reader.xml", sim::View(oversized)), ZQ_LYNSOR_E_BUFSMALL},
        {"Noise.zip", sim::Pattern(1000), ZQ_LYNSOR_E_BAD_PACKET},
    };
    for (const auto& [pName, contents, nStatus] : cases)
    {
        // One device goes through all cases, so each open also shows that the failure before it
        // left nothing that blocks a new attempt.
        device.reader.SetDescriptionFile(contents, pName);
        EXPECT_EQ(device.Open(), nStatus) << pName;
        EXPECT_EQ(device.reader.Privilege(), 0u) << pName;
        // A failed open must not leave the features reachable; the device answers as one that is
        // closed.
        EXPECT_EQ(device->SetIntValue("Width", 64), ZQ_LYNSOR_E_CALLORDER) << pName;
    }

    device.reader.SetDescriptionFile(sim::Zip("Reader.xml", sim::View(xml)), "Reader.zip");
    ASSERT_EQ(device.Open(), kOk);
    EXPECT_EQ(device->SetIntValue("Width", 64), kOk);
}

TEST(Device, RepairUnderTheSameUrlIsSeenAndOnlyAGoodDescriptionIsKept)
{
    for (const bool bZipped : {false, true})
    {
        Device device;
        const std::string xml = device.reader.Xml();
        const sim::Bytes good = bZipped ? sim::Zip("Reader.xml", sim::View(xml)) : sim::Copy(sim::View(xml));
        const char* pName = bZipped ? "Reader.zip" : "Reader.xml";
        // Set while the device is closed and read back after a failed and a successful open, so
        // neither open may reset it.
        ASSERT_EQ(device->SetGvcpTimeout(9000), kOk);

        // The bad file has the name and the size of the good one, so the URL stays the same and
        // only the contents differ. Keeping the description of a failed open under its URL would
        // make the next open fail too.
        device.reader.SetDescriptionFile(sim::Bytes(good.size(), '<'), pName);
        EXPECT_NE(device.Open(), kOk);
        device.reader.SetDescriptionFile(good, pName);
        ASSERT_EQ(device.Open(), kOk);
        uint32_t nTimeoutMs = 0;
        EXPECT_EQ(device->GetGvcpTimeout(&nTimeoutMs), kOk);
        EXPECT_EQ(nTimeoutMs, 9000u);

        ASSERT_EQ(device->CloseDevice(), kOk);
        // Clears the reads of the first good open. The reopen must then do without reading the
        // description from the reader's memory, using what that open kept.
        device.reader.Control().ClearCommands();
        ASSERT_EQ(device.Open(), kOk);
        EXPECT_THAT(device.reader.Control().Commands(sim::cmd::kReadMem, sim::reg::kDescription), IsEmpty());
    }
}

TEST(Device, DescriptionIsHandedOutWithoutItsPadding)
{
    Device device;
    const std::string xml = device.reader.Xml();
    device.reader.SetDescriptionFile(sim::View(xml + std::string(100, '\0')));
    ASSERT_EQ(device.Open(), kOk);

    std::string text(xml.size(), '?');
    uint32_t nLength = 0;
    // One byte too few is refused, yet the length needed is still reported. The exact size is
    // enough in the second call, so no room for a terminator is asked for.
    EXPECT_EQ(device->GetGenICamXML(text.data(), text.size() - 1, &nLength), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(nLength, xml.size());
    EXPECT_EQ(device->GetGenICamXML(text.data(), text.size(), &nLength), kOk);
    EXPECT_TRUE(text == xml);
}

TEST(Device, DebugDescriptionStaysInsideItsBuffers)
{
    sim::CReader reader;
    CGigEDevice device;
    // This test uses the device class without the interface, so it loads the transport functions
    // itself before Init.
    ASSERT_EQ(LoadGigEAllFunctions(), kOk);
    ASSERT_EQ(device.Init(RecordOf(reader)), kOk);
    ASSERT_EQ(device.OpenDevice(ZQ_GIGE_CONNECT_NORMAL, ZQ_GIGE_ACCESS_EXCLUSIVE, nullptr), kOk);

    const sim::Bytes zip = sim::Zip("Debug.xml", sim::View("<Zipped/>"));
    // These are 40 characters, of which the first 8 are the element, so a read that ignores the
    // length in the URL would bring back more than the expected text.
    reader.Memory().Store(0x20000000, sim::View("<Plain/>, and more than the buffer holds"));
    reader.Memory().Store(0x20001000, zip);
    // A URL holds name, address and length, the last two in hexadecimal. Length 8 covers exactly
    // <Plain/>, and the part after the question mark is ignored. Length 20 means 32 bytes, too
    // many for the buffer of 16, and 300001 is far beyond it. For the archive the length is the
    // packed size, while the buffer only has to hold the 9 unpacked characters.
    const struct
    {
        std::string url;
        uint32_t nStatus;
        std::string text;
    } cases[] = {
        {"Local:Debug.xml;20000000;8?SchemaVersion=1.1.0", kOk, "<Plain/>"},
        {(testing::Message() << "local:Debug.zip;20001000;" << std::hex << zip.size()).GetString(), kOk, "<Zipped/>"},
        {"Local:Debug.xml;20000000;20", ZQ_LYNSOR_E_PARAMETER},
        {"Local:Debug.xml;20000000;300001", ZQ_LYNSOR_E_PARAMETER},
        {std::string(64, 'x'), ZQ_LYNSOR_E_RESOURCE},
    };
    for (const auto& [url, nStatus, text] : cases)
    {
        reader.SetText("DebugURL", url);
        // Zeroed for each case: the zeros end the text of a good one, and a refused one must leave
        // the buffer empty, since its expected text is empty.
        char buffer[16] = {};
        uint32_t nLength = 0;
        EXPECT_EQ(device.GetGenICamDebugXML(buffer, sizeof buffer, &nLength, false), nStatus) << url;
        EXPECT_EQ(buffer, text);
    }
}

TEST(Device, OperationsNeedTheirState)
{
    // The values are single bits, so one mask can name several states and a bitwise test against
    // the current state decides.
    enum State
    {
        kNoDevice = 1,
        kClosed = 2,
        kOpen = 4,
        kGrabbing = 8,
    };
    // This is 2 + 4 + 8 = 14, which leaves out the bit for an interface without a device.
    constexpr int kAnyDevice = kClosed | kOpen | kGrabbing;

    // The calls in the table capture these by reference and run later, so they must live as long
    // as the table is used.
    uint32_t nValue = 0;
    uint16_t nPort = 0;
    ZQ_JT_NET_TRANS_INFO statistics{};
    ZQ_JT_MATCH_INFO_NET_DETECT detected{};
    ZQ_JT_MATCH_INFO match{ZQ_MATCH_TYPE_NET_DETECT, &detected, sizeof detected};
    const TempFolder folder;

// Expands to two initialisers, the call as text for the failure message and a lambda that makes
// it, which fill pName and call.
#define OPERATION(call) #call, [&](CPMInterface & device) { return device.call; }
    // The status is the one expected in the allowed states; in the others the call order error is
    // expected. A parameter error in an allowed state is intended: it shows that the state was
    // accepted and the argument was judged. Pairs such as 10000 and 10001, or 100 and 101, mark
    // the last accepted value and the first refused one.
    const struct
    {
        int nAllowedIn;
        uint32_t nStatus;
        const char* pName;
        std::function<uint32_t(CPMInterface&)> call;
    } operations[] = {
        {kAnyDevice, kOk, OPERATION(SetGvcpTimeout(10000))},
        {kAnyDevice, ZQ_LYNSOR_E_PARAMETER, OPERATION(SetGvcpTimeout(10001))},
        {kAnyDevice, kOk, OPERATION(SetRetryGvcpTimes(100))},
        {kAnyDevice, ZQ_LYNSOR_E_PARAMETER, OPERATION(SetRetryGvcpTimes(101))},
        {kAnyDevice, kOk, OPERATION(SetGvspTimeout(50))},
        {kClosed, ZQ_LYNSOR_E_PARAMETER, OPERATION(SetAreaInfoConfig(0, 1))},
        {kClosed, ZQ_LYNSOR_E_PARAMETER, OPERATION(GetDeviceCode(nullptr, 0, nullptr))},
        {kClosed, ZQ_LYNSOR_E_PARAMETER, OPERATION(ResetPassword(nullptr, nullptr))},
        {kOpen | kGrabbing, ZQ_LYNSOR_E_PARAMETER, OPERATION(ChangePassword(nullptr, nullptr, nullptr))},
        {kOpen | kGrabbing, kOk, OPERATION(SetIntValue("BlackLevel", 3))},
        {kOpen | kGrabbing, kOk, OPERATION(InvalidateNodes())},
        {kOpen | kGrabbing, kOk, OPERATION(ReadMemory(&nValue, sim::reg::kScratch, 4))},
        {kOpen | kGrabbing, kOk, OPERATION(RegisterTriggerCallBack(nullptr, nullptr))},
        {kOpen | kGrabbing, kOk, OPERATION(GetResendTimeInterval(&nValue))},
        {kOpen, kOk, OPERATION(SetResendEnable(true, 100, 50))},
        {kOpen, ZQ_LYNSOR_E_PARAMETER, OPERATION(SetResendEnable(true, 101, 50))},
        {kOpen, kOk, OPERATION(SetResendMaxRetryTimes(2))},
        {kOpen, kOk, OPERATION(SetResendTimeInterval(2))},
        {kOpen, kOk, OPERATION(SetNetTransMode(2))},
        {kOpen, ZQ_LYNSOR_E_PARAMETER, OPERATION(SetNetTransMode(0))},
        {kOpen, kOk, OPERATION(FeatureSave((folder / "features").c_str()))},
        {kOpen, ZQ_LYNSOR_E_LOCAL_FILE, OPERATION(DeviceUpgrade((folder / "absent").c_str()))},
        {kGrabbing, kOk, OPERATION(GetStreamChannelDestinationPort(0, &nPort))},
        {kGrabbing, kOk, OPERATION(GetNetTransInfo(&statistics))},
        {kGrabbing, kOk, OPERATION(GetAllMatchInfo(&match))},
        {kGrabbing, kOk, OPERATION(GetValidImageNum(&nValue))},
        {kGrabbing, kOk, OPERATION(ClearImageBuffer())},
    };
#undef OPERATION

    const auto check = [&](CPMInterface& device, State state) {
        // For a mask of kOpen | kGrabbing, which is 12, the closed state gives 12 & 2 = 0 and so
        // the call order error, while grabbing gives 12 & 8 = 8 and so the row's own status.
        for (const auto& [nAllowedIn, nStatus, pName, call] : operations)
            EXPECT_EQ(call(device), nAllowedIn & state ? nStatus : ZQ_LYNSOR_E_CALLORDER) << pName << " in " << state;
    };
    // The states are visited in the order in which a device reaches them. The whole table runs in
    // each one, so an operation added to it must not open, close, start or stop the device.
    check(*MakeInterface(), kNoDevice);
    Device device;
    check(*device.pInterface, kClosed);
    ASSERT_EQ(device.Open(), kOk);
    check(*device.pInterface, kOpen);
    ASSERT_EQ(device.Start(), kOk);
    check(*device.pInterface, kGrabbing);
    EXPECT_EQ(device->GetOptimalPacketSize(), UINT32_MAX);
    EXPECT_EQ(device->ForceIp(1, 2, 3), ZQ_LYNSOR_E_CALLORDER);

    // Makes the transport call fail, to show that its status is handed on to the caller.
    gige::ZQ_GIGE_GetNetTransInfo.Bind([](auto...) { return ZQ_LYNSOR_E_SUPPORT; });
    EXPECT_EQ(device->GetAllMatchInfo(&match), ZQ_LYNSOR_E_SUPPORT);
    // The binding is not part of the device and outlives this test, so the real function has to be
    // put back for those that follow.
    gige::ZQ_GIGE_GetNetTransInfo.Bind(TRANSPORT_FUNCTION(ZQ_GIGE_GetNetTransInfo));
}

TEST(Device, InterfaceHoldsOneDeviceAndChecksPointersFirst)
{
    CPMInterface* pOther = nullptr;
    // A transport layer type without an interface must leave the caller's pointer null.
    EXPECT_EQ(PMInterfaceFactory::GetInstance().CreateInterface(2, &pOther), ZQ_LYNSOR_E_RESOURCE);
    EXPECT_EQ(pOther, nullptr);

    Device device;
    const ZQ_JT_DEVICE_INFO record = RecordOf(device.reader);
    // The fixture has already initialised the interface, so a second device is refused even with
    // the same record.
    EXPECT_EQ(device->InitDevice(&record), ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(device->DeInitDevice(), kOk);
    EXPECT_EQ(device->DeInitDevice(), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_FALSE(device->IsDeviceConnected());
    // There is no device at this point, yet the null pointer is what gets reported, so the pointer
    // is checked before the state.
    EXPECT_EQ(device->GetIntValue("Width", nullptr), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(device->GetOptimalPacketSize(), ZQ_LYNSOR_E_CALLORDER);

    uint16_t nPort = 0;
    EXPECT_EQ(CGigEDevice().GetStreamChannelDestinationPort(0, &nPort), ZQ_LYNSOR_E_CALLORDER);
}

TEST(Device, FunctionsThatTheTransportLibraryLacksSaySo)
{
    const Device device;
    // The device is open so that a call order error cannot hide the status of a missing function.
    ASSERT_EQ(device.Open(), kOk);

    const ZQ_JT_DEVICE_INFO record = RecordOf(device.reader);
    const ZQ_JT_TRANSMISSION_TYPE multicast{1};
    uint64_t nSize = 0;
    uint32_t nAlignment = 0;
    bool bMulticast = false;
    EXPECT_EQ(device->GetMulticastStatus(&record, &bMulticast), ZQ_LYNSOR_E_LOADLIB);
    EXPECT_EQ(device->SetTransmissionType(&multicast), ZQ_LYNSOR_E_LOADLIB);
    EXPECT_EQ(device->GetPayloadSize(&nSize, &nAlignment), ZQ_LYNSOR_E_LOADLIB);
    EXPECT_EQ(device->RegisterBuffer(&nSize, sizeof nSize, nullptr), ZQ_LYNSOR_E_LOADLIB);
    EXPECT_EQ(device->UnRegisterBuffer(&nSize), ZQ_LYNSOR_E_LOADLIB);
    EXPECT_EQ(CGigEDevice::SetLogDebugLevel(5), ZQ_LYNSOR_E_LOADLIB);
    EXPECT_EQ(CGigEDevice::SetGigELogPath("logs"), ZQ_LYNSOR_E_LOADLIB);

    // The status shows how far the command got: a load error means that the address was accepted
    // and the missing function was reached, a parameter error that the address was refused before
    // that.
    const auto issueTo = [&](const char* pAddress) {
        const ZQ_JT_ACTION_CMD_INFO action{.pBroadcastAddress = pAddress};
        ZQ_JT_ACTION_CMD_RESULT_LIST results{};
        return device->IssueActionCommand(&action, &results);
    };
    for (const char* pAddress : {"0.0.0.0", "255.255.255.255"})
        EXPECT_EQ(issueTo(pAddress), ZQ_LYNSOR_E_LOADLIB) << pAddress;
    // In turn: a leading zero, three parts, five parts, a part above 255, and a trailing space.
    for (const char* pAddress : {"01.2.3.4", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4 "})
        EXPECT_EQ(issueTo(pAddress), ZQ_LYNSOR_E_PARAMETER) << pAddress;
}

TEST(Device, IpConfigTakesThePrivilegeForItsOneWrite)
{
    Device device;
    // The device is closed, so the call has to take the privilege and give it back by itself.
    ASSERT_EQ(device->SetIpConfig(ZQ_GIGE_CONNECT_NORMAL, ZQ_GIGE_IP_CONFIG_DHCP, ZQ_GIGE_ACCESS_EXCLUSIVE, nullptr),
              kOk);
    EXPECT_THAT(Milestones(device.reader), ElementsAre("take", "release"));
    // Milestones has no name for this register, so the write is looked up separately.
    EXPECT_THAT(device.reader.Control().Commands(sim::cmd::kWriteReg, sim::reg::kIpConfig), testing::Not(IsEmpty()));
}

TEST(Device, DeviceCodeLengthFillsOnlyTheCallersWord)
{
    const Device device({.account = {.user = "admin", .password = "secret"}});
    char code[1024] = {};
    // The second word is a guard: a length written as 64 bits would overwrite the 0xAAAAAAAA
    // behind the first.
    uint32_t lengthAndNeighbour[2] = {0, 0xAAAAAAAA};
    ASSERT_EQ(device->GetDeviceCode(code, sizeof code, lengthAndNeighbour), kOk);
    EXPECT_THAT(lengthAndNeighbour, ElementsAre(std::strlen(code), 0xAAAAAAAA));
}

TEST(Device, OpenForUpgradeNeedsNoUsableDescription)
{
    Device device;
    const std::string xml = device.reader.Xml();
    // A run of opening brackets is no XML, so an ordinary open would fail on it while the open for
    // upgrade must not.
    device.reader.SetDescriptionFile(sim::Bytes(xml.size(), '<'));
    const TempFolder folder;
    const std::string firmware(5000, 'f');
    const std::string path = folder.Write("firmware", firmware);

    EXPECT_EQ(device->DeviceUpgrade(path.c_str()), ZQ_LYNSOR_E_CALLORDER);
    ASSERT_EQ(device->OpenDeviceForUpgrade(ZQ_GIGE_CONNECT_NORMAL, ZQ_GIGE_ACCESS_EXCLUSIVE, nullptr), kOk);
    // The upgrade mode counts as open, so a second open is refused, and it does not permit
    // grabbing either.
    EXPECT_EQ(device.Open(), ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(device->StartGrabbing(), ZQ_LYNSOR_E_CALLORDER);

    ASSERT_EQ(device->DeviceUpgrade(path.c_str()), kOk);
    uint32_t nPercent = 0;
    // DeviceUpgrade returns before the transfer is complete, so the firmware is compared only once
    // 100 percent is reported.
    EXPECT_TRUE(Eventually([&] { return device->GetUpgradeProcess(&nPercent) == kOk && nPercent == 100; }));
    EXPECT_EQ(device.reader.Upgrade().Firmware(), sim::Copy(sim::View(firmware)));
    EXPECT_EQ(device->CloseDevice(), kOk);
    EXPECT_EQ(device.reader.Privilege(), 0u);

    device.reader.SetDescriptionFile(sim::View(xml));  // The new firmware's, under the old URL.
    EXPECT_EQ(device.Open(), kOk);
}

TEST(Device, ReleaseLeavesNoThreadOrDescriptor)
{
    sim::CReader reader({.nChannels = 2});
    const ZQ_JT_DEVICE_INFO record = RecordOf(reader);
    // Counted after the reader exists, so its own threads and sockets belong to the baseline, and
    // before the interface is made.
    const long nThreads = ThreadCount();
    const long nDescriptors = DescriptorCount();

    const auto pInterface = MakeInterface();
    const ZQ_LYNSOR_ACQUISITION_INFO info{.bMultiChannel = true, .nChannelCount = 2};
    // Releasing while grabbing, with no stop or close before it, makes DeInitDevice end everything
    // itself. Over three rounds a leak would add up, and the next InitDevice shows that the
    // interface can be used again.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(pInterface->InitDevice(&record), kOk);
        ASSERT_EQ(pInterface->OpenDevice(ZQ_GIGE_CONNECT_NORMAL, ZQ_GIGE_ACCESS_EXCLUSIVE, nullptr), kOk);
        ASSERT_EQ(pInterface->SetAcquisitionInfo(&info), kOk);
        ASSERT_EQ(pInterface->StartGrabbing(), kOk);
        ASSERT_EQ(pInterface->DeInitDevice(), kOk);
    }
    EXPECT_TRUE(Eventually([&] { return ThreadCount() == nThreads && DescriptorCount() == nDescriptors; }));
}

}  // namespace
