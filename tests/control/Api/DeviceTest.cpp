// What finding, opening, starting and configuring do to the device.
#include "control/Api/Belt.h"

namespace {

using namespace sim;
using testing::ElementsAre;

ReaderConfig Without(std::initializer_list<const char*> features)
{
    ReaderConfig config;
    for (const char* pFeature : features)
        config.description.Remove(pFeature);
    return config;
}

std::vector<uint32_t> ValuesWritten(CReader& reader, uint32_t nAddress)
{
    std::vector<uint32_t> values;
    for (const Command& command : reader.Control().Commands(cmd::kWriteReg, nAddress))
        values.push_back(command.nValue);
    return values;
}

void ExpectAFrame(CReader& reader, const ReaderHandle& handle, uint16_t nChannel = 0)
{
    ASSERT_TRUE(SendParcel(reader, nChannel, 1));
    const PolledFrame frame = handle.PollChannel(nChannel);
    ASSERT_OK(frame.nStatus);
    EXPECT_TRUE(IsNumberedParcel(frame));
}

TEST(Device, IsListedAndAccessibleUntilItIsHeld)
{
    const CReader reader;
    const ZQ_LYNSOR_DEVICE_INFO device = FindReader(reader);
    EXPECT_EQ(device.stDevice.nCurrentIp, reader.Address());
    EXPECT_EQ(device.stDevice.nHostIp, reader.HostAddress());
    EXPECT_EQ(device.stDevice.nEnumerated, 1u);
    EXPECT_THAT(device.nReserved, testing::Each(0));

    EXPECT_TRUE(ZQ_LYNSOR_IsDeviceAccessible(&device, ZQ_LYNSOR_ACCESS_EXCLUSIVE));
    EXPECT_FALSE(ZQ_LYNSOR_IsDeviceAccessible(nullptr, ZQ_LYNSOR_ACCESS_EXCLUSIVE));
    EXPECT_FALSE(ZQ_LYNSOR_IsDeviceAccessible(&device, 0));
    EXPECT_FALSE(ZQ_LYNSOR_IsDeviceAccessible(&device, 8));

    const ReaderHandle handle(reader);
    ASSERT_OK(handle.Open());
    EXPECT_FALSE(ZQ_LYNSOR_IsDeviceAccessible(&device, ZQ_LYNSOR_ACCESS_EXCLUSIVE));
    EXPECT_EQ(ReaderHandle(reader).Open(), ZQ_LYNSOR_E_GEV_ACCESS_DENIED);

    ZQ_LYNSOR_DEVICE_INFO asked{};
    ASSERT_OK(ZQ_LYNSOR_GetDeviceInfo(handle, &asked));
    EXPECT_STREQ(asked.stDevice.chUserDefinedName, "Belt 1");

    ZQ_LYNSOR_DEVICE_INFO_LIST list;
    EXPECT_EQ(ZQ_LYNSOR_EnumDevices(&list, ZQ_LYNSOR_GIGE_DEVICE, 5), ZQ_LYNSOR_E_SUPPORT);
    EXPECT_EQ(ZQ_LYNSOR_EnumDevices(nullptr, ZQ_LYNSOR_GIGE_DEVICE, 0), ZQ_LYNSOR_E_PARAMETER);
}

TEST(Device, AnImpossibleChannelCountFailsTheOpenAndFreesTheDevice)
{
    CReader reader;
    const ReaderHandle handle(reader);
    for (const uint32_t nChannels : {0u, 17u, 0xFFFFFFFFu})
    {
        reader.SetInteger("GevMessageChannelCnt", nChannels);
        EXPECT_EQ(handle.Open(), ZQ_LYNSOR_E_PARAMETER);
        EXPECT_EQ(reader.Privilege(), 0u);
    }
    reader.SetInteger("GevMessageChannelCnt", 1);
    ASSERT_OK(handle.Open());
    reader.SetInteger("GevMessageChannelCnt", 100);
    ASSERT_OK(ZQ_LYNSOR_StartGrabbing(handle));
    ExpectAFrame(reader, handle);
}

TEST(Device, AReopenFollowsANewChannelCount)
{
    CReader reader({.nChannels = 16});
    const ReaderHandle handle(reader);
    for (const uint16_t nChannels : {2, 16, 1})
    {
        reader.SetInteger("GevMessageChannelCnt", nChannels);
        ASSERT_OK(handle.Grab());
        ExpectAFrame(reader, handle, nChannels - 1);
        EXPECT_EQ(handle.PollChannel(nChannels).nStatus, ZQ_LYNSOR_E_PARAMETER);
        ASSERT_OK(ZQ_LYNSOR_CloseDevice(handle));
    }
}

TEST(Device, ARefusalIsAnsweredOnceWithTheSwitchoverKey)
{
    CReader reader;
    const ReaderHandle handle(reader);
    const Fault refusal = Fault::Refuse(status::kError).On(cmd::kWriteReg).At(reg::kPrivilege);

    reader.Inject(refusal);
    ASSERT_OK(ZQ_LYNSOR_GIGE_SetIpConfig(handle, ZQ_LYNSOR_IP_CFG_DHCP));
    EXPECT_EQ(reader.Memory().Register(reg::kIpConfig) & 0x7, 0x6u);
    const uint32_t nKeyed = ValuesWritten(reader, reg::kPrivilege).at(1);
    EXPECT_GT(nKeyed, 0xFFFFu);

    reader.Inject(refusal.Times(2));
    EXPECT_EQ(handle.Open(), ZQ_LYNSOR_E_GEV_REFUSED);
    reader.Control().ClearCommands();
    reader.Inject(refusal);
    ASSERT_OK(handle.Open(ZQ_LYNSOR_ACCESS_CONTROL));
    EXPECT_THAT(ValuesWritten(reader, reg::kPrivilege), ElementsAre(2, nKeyed));
}

TEST(Device, ASlowTypeGetsALongCommandTimeout)
{
    for (const uint32_t nType : {0, 0x3025FFF, 0x3026000, 0x3028EFF, 0x3028F00})
    {
        const CReader reader({.identity = {.nDeviceType = nType}});
        const ReaderHandle handle(reader);
        uint32_t nTimeoutMs = 0;
        ASSERT_OK(handle.Open());
        ASSERT_OK(ZQ_LYNSOR_GIGE_GetGvcpTimeout(handle, &nTimeoutMs));
        EXPECT_EQ(nTimeoutMs == 10000, nType != 0x3025FFF && nType != 0x3028F00) << nType;
    }
}

TEST(Device, AStartPutsTheProtocolBackAlsoWhenItFails)
{
    CReader reader({.nChannels = 2});
    const ReaderHandle handle(reader);
    const uint32_t nProtocol = reader.AddressOf("CommunicationProtocols");
    reader.SetInteger("CommunicationProtocols", 2);
    ASSERT_OK(handle.Open());

    reader.Inject(Fault::Refuse(status::kWriteProtect).On(cmd::kWriteReg).At(reg::ResultPort(1)));
    EXPECT_EQ(ZQ_LYNSOR_StartGrabbing(handle), ZQ_LYNSOR_E_GEV_WRITE_PROTECT);
    EXPECT_EQ(handle.Poll().nStatus, ZQ_LYNSOR_E_CALLORDER);
    ASSERT_OK(ZQ_LYNSOR_StartGrabbing(handle));
    EXPECT_THAT(ValuesWritten(reader, nProtocol), ElementsAre(1, 2, 1, 2));
    ExpectAFrame(reader, handle, 1);
}

TEST(Device, OneThatSendsNoResultsIsGivenNoDestination)
{
    CReader reader;
    const ReaderHandle handle(reader);
    reader.SetInteger("CommunicationProtocols", 1);
    reader.SetInteger("ReredUraEnable", 0);
    ASSERT_OK(handle.Grab());
    EXPECT_THAT(ValuesWritten(reader, reader.AddressOf("CommunicationProtocols")), ElementsAre());
    EXPECT_EQ(reader.Results().Destination(), Endpoint());
}

TEST(Device, OneThatLacksTheOptionalFeaturesDeliversAllTheSame)
{
    for (const ReaderConfig& config : {Without({"CommunicationProtocols"}),
                                       Without({"GevMessageChannelCnt", "ReredUraEnable", "SdkTransportChannel0Enable",
                                                "RunningMode", "RawModeEnable", "BillInfoEnable"})})
    {
        CReader reader(config);
        const ReaderHandle handle(reader);
        ASSERT_OK(handle.Grab());
        ExpectAFrame(reader, handle);
    }
}

TEST(Device, FeaturesOfEveryTypeAndMemoryGoThereAndBack)
{
    CReader reader;
    const ReaderHandle handle(reader);
    ASSERT_OK(handle.Open());

    ZQ_LYNSOR_INT_VALUE_EX integer{};
    EXPECT_OK(ZQ_LYNSOR_SetIntValue(handle, "AutoExposureTimeLowerLimit", 99));
    EXPECT_EQ(ZQ_LYNSOR_SetIntValue(handle, "AutoExposureTimeLowerLimit", 1), ZQ_LYNSOR_E_GC_RANGE);
    EXPECT_OK(ZQ_LYNSOR_GetIntValue(handle, "AutoExposureTimeLowerLimit", &integer));
    EXPECT_THAT((std::array{integer.nCurValue, integer.nMin, integer.nMax}), ElementsAre(99, 16, 1'000'000));

    ZQ_LYNSOR_FLOAT_VALUE real{};
    EXPECT_OK(ZQ_LYNSOR_SetFloatValue(handle, "ExposureTime", 123.5f));
    EXPECT_OK(ZQ_LYNSOR_GetFloatValue(handle, "ExposureTime", &real));
    EXPECT_EQ(real.fCurValue, 123.5f);

    bool bFlag = true;
    EXPECT_OK(ZQ_LYNSOR_SetBoolValue(handle, "BillInfoEnable", false));
    EXPECT_OK(ZQ_LYNSOR_GetBoolValue(handle, "BillInfoEnable", &bFlag));
    EXPECT_FALSE(bFlag);

    ZQ_LYNSOR_ENUM_VALUE entry{};
    EXPECT_OK(ZQ_LYNSOR_SetEnumValue(handle, "ExposureAuto", 1));
    EXPECT_OK(ZQ_LYNSOR_SetEnumValueByString(handle, "ExposureAuto", "Once"));
    EXPECT_EQ(ZQ_LYNSOR_SetEnumValue(handle, "ExposureAuto", 3), ZQ_LYNSOR_E_GC_ARGUMENT);
    EXPECT_EQ(ZQ_LYNSOR_SetEnumValueByString(handle, "ExposureAuto", "once"), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_OK(ZQ_LYNSOR_GetEnumValue(handle, "ExposureAuto", &entry));
    EXPECT_THAT(ValuesWritten(reader, reader.AddressOf("ExposureAuto")), ElementsAre(1, 2));
    EXPECT_EQ(entry.nCurValue, 2u);

    ZQ_LYNSOR_STRING_VALUE text{};
    char buffer[4];
    ZQ_LYNSOR_STRING_VALUE_EX longText{buffer, sizeof buffer};
    EXPECT_OK(ZQ_LYNSOR_SetStringValue(handle, "DeviceUserID", "Dock"));
    EXPECT_OK(ZQ_LYNSOR_GetStringValue(handle, "DeviceUserID", &text));
    EXPECT_STREQ(text.chCurValue, "Dock");
    EXPECT_EQ(ZQ_LYNSOR_GetStringValueEx(handle, "DeviceUserID", &longText), ZQ_LYNSOR_E_BUFSMALL);

    uint32_t nAccess = 0;
    uint32_t nType = 0;
    EXPECT_OK(ZQ_LYNSOR_SetCommandValue(handle, "TriggerSoftware"));
    EXPECT_THAT(ValuesWritten(reader, reader.AddressOf("TriggerSoftware")), ElementsAre(1));
    EXPECT_OK(ZQ_LYNSOR_XML_GetNodeAccessMode(handle, "PayloadSize", &nAccess));
    EXPECT_OK(ZQ_LYNSOR_XML_GetNodeInterfaceType(handle, "ExposureTime", &nType));
    EXPECT_EQ(nAccess, ZQ_LYNSOR_NODE_ACCESS_RO);
    EXPECT_EQ(nType, ZQ_LYNSOR_NODE_TYPE_FLOAT);

    Bytes xml(1 << 20);
    uint32_t nLength = 0;
    EXPECT_OK(ZQ_LYNSOR_XML_GetGenICamXML(handle, xml.data(), xml.size(), &nLength));
    EXPECT_TRUE(TextAt(xml, 0, nLength).ends_with(reader.Xml().substr(100)));

    const Bytes written = Pattern(2000);
    Bytes read(written.size());
    EXPECT_OK(ZQ_LYNSOR_WriteMemory(handle, written.data(), reg::kScratch, written.size()));
    EXPECT_OK(ZQ_LYNSOR_ReadMemory(handle, read.data(), reg::kScratch, read.size()));
    EXPECT_EQ(read, written);
}

TEST(Device, AnAccountGuardsTheOpenAndCanBeChangedAndReset)
{
    CReader reader({.account = {.user = "admin", .password = "first", .bLoginRequired = true}});
    const ReaderHandle handle(reader);

    ZQ_LYNSOR_LOGIN_INFO login{"admin", "wrong"};
    ZQ_LYNSOR_AUTH_FAILED_INFO failures{};
    EXPECT_EQ(handle.Open(ZQ_LYNSOR_ACCESS_EXCLUSIVE_WITH_PASSWORD, &login), ZQ_LYNSOR_E_DEVICE_8602);
    EXPECT_OK(ZQ_LYNSOR_GetDeviceAuthFailedInfo(handle, &failures));
    EXPECT_EQ(failures.nFailedTimes, 1);

    std::string code(2048, '\0');
    uint32_t nLength = 0;
    EXPECT_OK(ZQ_LYNSOR_GetDeviceCode(handle, code.data(), code.size(), &nLength));
    EXPECT_EQ(nLength, code.find('\0'));
    EXPECT_OK(ZQ_LYNSOR_ResetPassword(handle, "second", "R3SETW0D"));
    EXPECT_OK(ZQ_LYNSOR_DeviceAuthorization(handle, ZQ_LYNSOR_AUTH_BROADCAST, "admin", "second"));

    login = {"admin", "second"};
    ASSERT_OK(handle.Open(ZQ_LYNSOR_ACCESS_EXCLUSIVE_WITH_PASSWORD, &login));
    EXPECT_OK(ZQ_LYNSOR_ChangePassword(handle, "admin", "second", "third"));
    EXPECT_OK(ZQ_LYNSOR_DeviceAuthorization(handle, ZQ_LYNSOR_AUTH_CONNECTED, "admin", "third"));
    EXPECT_OK(ZQ_LYNSOR_DeactivateDevice(handle, "admin", "third"));
    EXPECT_EQ(reader.Accounts().Current().user, "");
}

TEST(Device, IsOpenedAtTheAddressThatWasForcedOnIt)
{
    CReader reader;
    const ReaderHandle handle(reader);
    // The second time, the result server exists already and has to let the new address in.
    for (const uint32_t nAddress : {reader.Network().Address(222), reader.Network().Address(223)})
    {
        ASSERT_OK(ZQ_LYNSOR_GIGE_ForceIp(handle, nAddress, reader.Network().SubnetMask(), reader.HostAddress()));
        EXPECT_EQ(reader.Address(), nAddress);
        ASSERT_OK(handle.Grab());
        ExpectAFrame(reader, handle);
        ASSERT_OK(ZQ_LYNSOR_StopGrabbing(handle));
        ASSERT_OK(ZQ_LYNSOR_CloseDevice(handle));
    }
}

}  // namespace
