/*
 * Drives the device interface against a simulated reader and checks both ends: the status and
 * value that the caller gets, and the registers and commands that the reader saw. The fixture
 * opens a device for each of its tests, so faults and register contents can be planted in the
 * reader before a call and inspected after it. Tests that need an altered description, an unopened
 * device or a log that exists before the open build their own device instead. Background work,
 * such as event callbacks and progress polling, shares state with the test body through a mutex or
 * an atomic.
 */
#include "DeviceFixture.h"
#include "Modules/ProtocolManager/Device/GigEDevice.h"
#include "common/Log.h"
#include "support/Eventually.h"
#include "support/TempFolder.h"

#include <memory>
#include <thread>

using namespace nsZqLynsor;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace {

class Features : public testing::Test
{
protected:
    // A fatal failure here makes the test framework skip the test body, so the tests can rely on
    // an open device.
    void SetUp() override { ASSERT_EQ(device.Open(), kOk); }

    Device device;
    // Refers into `device`, so it has to be declared after it: members are initialised in the
    // order of declaration.
    sim::CReader& reader = device.reader;
};

TEST_F(Features, EachTypeReachesTheDeviceAndComesBack)
{
    EXPECT_EQ(device->SetIntValue("Width", 640), kOk);
    EXPECT_EQ(device->SetFloatValue("Gain", 2.5f), kOk);
    EXPECT_EQ(device->SetEnumValue("TriggerMode", 1), kOk);
    EXPECT_EQ(device->SetEnumValueByString("TriggerSource", "Software"), kOk);
    EXPECT_EQ(device->SetBoolValue("GammaEnable", true), kOk);
    EXPECT_EQ(device->SetStringValue("DeviceUserID", "Dock 4"), kOk);
    EXPECT_EQ(device->SetCommandValue("AcquisitionStart"), kOk);
    // Read on the reader's side, so a value that was merely remembered by the host would not pass.
    EXPECT_EQ(reader.Integer("Width"), 640u);
    EXPECT_EQ(reader.Integer("TriggerMode"), 1u);
    EXPECT_TRUE(reader.IsAcquiring());

    ZQ_LYNSOR_INT_VALUE_EX integer{};
    ZQ_LYNSOR_FLOAT_VALUE number{};
    ZQ_LYNSOR_ENUM_VALUE choice{};
    ZQ_LYNSOR_ENUM_VALUE_EX wideChoice{};
    // `nValue` is an input here: the symbolic lookup takes the number 7 and fills in the name that
    // belongs to it.
    ZQ_LYNSOR_ENUM_ENTRY entry{.nValue = 7};
    ZQ_LYNSOR_STRING_VALUE text{};
    bool bFlag = false;
    uint32_t nMode = 0;
    uint32_t nType = 0;
    EXPECT_EQ(device->GetIntValue("Width", &integer), kOk);
    EXPECT_EQ(device->GetFloatValue("Gain", &number), kOk);
    EXPECT_EQ(device->GetEnumValue("TriggerSource", &choice), kOk);
    EXPECT_EQ(device->GetEnumValueEx("TriggerSource", &wideChoice), kOk);
    EXPECT_EQ(device->GetEnumEntrySymbolic("TriggerSource", &entry), kOk);
    EXPECT_EQ(device->GetStringValue("DeviceUserID", &text), kOk);
    EXPECT_EQ(device->GetBoolValue("GammaEnable", &bFlag), kOk);
    EXPECT_EQ(device->GetNodeAccessMode("DeviceUptime", &nMode), kOk);
    EXPECT_EQ(device->GetNodeInterfaceType("Gain", &nType), kOk);
    // The 7 is the number behind "Software", which was set by name above, and 3 is how many
    // entries TriggerSource supports.
    EXPECT_EQ(std::tuple(integer.nCurValue, number.fCurValue, choice.nCurValue, wideChoice.nSupportedNum, bFlag),
              std::tuple(640, 2.5f, 7u, 3u, true));
    EXPECT_EQ(std::tuple(nMode, nType), std::tuple(ZQ_LYNSOR_NODE_ACCESS_RO, ZQ_LYNSOR_NODE_TYPE_FLOAT));
    EXPECT_STREQ(entry.chSymbolic, "Software");
    EXPECT_STREQ(text.chCurValue, "Dock 4");
}

TEST_F(Features, FailuresKeepTheStatusOfTheirLayer)
{
    // An unknown name and a value out of range get the codes of the feature layer, while a refusal
    // by the reader gets a code of the protocol layer.
    EXPECT_EQ(device->SetIntValue("NoSuchFeature", 1), ZQ_LYNSOR_E_GC_GENERIC);
    EXPECT_EQ(device->SetIntValue("Width", 1), ZQ_LYNSOR_E_GC_RANGE);
    // The fault is tied to the address of Width. The value 64 is within the range, unlike the 1
    // before it, so the write gets as far as the reader and meets the fault.
    reader.Inject(sim::Fault::Refuse(sim::status::kWriteProtect).At(reader.AddressOf("Width")).Always());
    EXPECT_EQ(device->SetIntValue("Width", 64), ZQ_LYNSOR_E_GEV_WRITE_PROTECT);
}

TEST_F(Features, ShortAccessesAreTheLeadingBytesOfARegister)
{
    constexpr uint32_t kAddress = sim::reg::kScratch;
    reader.Memory().Store(kAddress, sim::Bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});

    uint8_t bytes[8] = {};
    EXPECT_EQ(device->ReadMemory(bytes, kAddress, 2), kOk);
    // The six zeros show that a short read leaves the rest of the caller's buffer alone.
    EXPECT_THAT(bytes, ElementsAre(0x12, 0x34, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(device->ReadMemory(bytes, kAddress, 4), kOk);
    EXPECT_THAT(bytes, ElementsAre(0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0));
    // This has to stand before the read of eight bytes, because only the short reads are required
    // to do without a memory read command.
    EXPECT_THAT(reader.Control().Commands(sim::cmd::kReadMem, kAddress), IsEmpty());
    EXPECT_EQ(device->ReadMemory(bytes, kAddress, 8), kOk);
    EXPECT_THAT(bytes, ElementsAre(0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0));

    EXPECT_EQ(device->WriteMemory(bytes + 4, kAddress, 2), kOk);
    // The two bytes 0x9A 0xBC fill the upper half of the register and the lower half becomes zero:
    // 0x12345678 turns into 0x9ABC0000, not 0x9ABC5678.
    EXPECT_EQ(reader.Memory().Register(kAddress), 0x9ABC0000u);
    // Goes to the eight bytes behind the stored pattern, so the comparison cannot succeed on what
    // was there before.
    EXPECT_EQ(device->WriteMemory(bytes, kAddress + 8, 8), kOk);
    EXPECT_EQ(reader.Memory().Load(kAddress + 8, 8), sim::Copy(bytes));
}

TEST_F(Features, EmptyAndImpossibleLengthsCauseNoTraffic)
{
    uint32_t nWord = 0;
    // Cut to 32 bits, the last two lengths would become 0 and 4, which are both acceptable. They
    // are refused only if the check is made on the full 64 bits.
    for (const int64_t nLength : {int64_t{0}, int64_t{-1}, INT64_MIN, int64_t{1} << 32, (int64_t{1} << 32) + 4})
    {
        // A length of zero is a successful call that does nothing; the other lengths are parameter
        // errors.
        const uint32_t nExpected = nLength == 0 ? kOk : ZQ_LYNSOR_E_PARAMETER;
        EXPECT_EQ(device->ReadMemory(&nWord, sim::reg::kScratch, nLength), nExpected) << nLength;
        EXPECT_EQ(device->WriteMemory(&nWord, sim::reg::kScratch, nLength), nExpected) << nLength;
    }
    // The filter goes by address and not by kind of command, so a read or a write of whatever size
    // would show up here.
    EXPECT_THAT(reader.Control().Commands([](const auto& command) { return command.nAddress == sim::reg::kScratch; }),
                IsEmpty());
}

TEST_F(Features, QuickTriggerWritesItsOwnRegisterOrIsRefused)
{
    // An empty optional means that the number is refused. No number selects trigger 0, and 15 is
    // the last one. 4294967299 is 2^32 + 3 and would pass for trigger 3 if it wrapped to 32 bits.
    const std::pair<std::string, std::optional<uint32_t>> cases[] = {
        {"", 0}, {"3", 3}, {"15", 15}, {"16", std::nullopt}, {"-1", std::nullopt}, {"4294967299", std::nullopt},
    };
    for (const auto& [number, trigger] : cases)
    {
        // Drops the writes of the case before, which would otherwise be taken for the result of
        // this one.
        reader.Control().ClearCommands();
        EXPECT_EQ(device->SetCommandValue(("QuickSoftwareTrigger" + number).c_str()),
                  trigger ? kOk : ZQ_LYNSOR_E_PARAMETER);

        // Stays empty if no register is written, as a refused number demands. The registers lie
        // four bytes apart, so a write at base + 12 gives 3, and a write to a foreign register
        // gives a number that matches no case.
        std::optional<uint32_t> written;
        for (const sim::Command& command : reader.Control().Commands(sim::cmd::kWriteReg))
            written = (command.nAddress - sim::reg::kQuickTrigger) / 4;
        EXPECT_EQ(written, trigger) << number;
    }
}

TEST_F(Features, AlgorithmAbilityIsTerminatedWhereThereIsRoom)
{
    // Fills the 32 bytes of the register block completely and leaves no terminator. The text
    // stored behind it would appear in the result if the read went too far.
    const std::string ability(32, 'a');
    reader.Memory().Store(sim::reg::kAlgorithmAbility, sim::View(ability + "beyond"));

    ZQ_LYNSOR_STRING_VALUE record;
    // With the record full of question marks, a terminator can be found only if the call wrote it.
    // Without one, the comparison below would run on into the filling.
    std::memset(&record, '?', sizeof record);
    ASSERT_EQ(device->GetStringValue("AlgorithmAbility", &record), kOk);
    EXPECT_EQ(record.chCurValue, ability);
    EXPECT_EQ(record.nMaxLength, 32);

    // One byte short leaves the buffer untouched, an exact fit delivers the text without a
    // terminator, and one byte more receives the terminator. The remaining question marks show
    // where writing stopped.
    const std::tuple<uint32_t, uint32_t, std::string> cases[] = {
        {31, ZQ_LYNSOR_E_BUFSMALL, std::string(34, '?')},
        {32, kOk, ability + "??"},
        {33, kOk, ability + '\0' + '?'},
    };
    for (const auto& [nSize, nStatus, expected] : cases)
    {
        // One byte longer than the largest size that is passed in, so a write past the stated size
        // becomes visible.
        std::string buffer(34, '?');
        ZQ_LYNSOR_STRING_VALUE_EX value{buffer.data(), nSize};
        EXPECT_EQ(device->GetStringValueEx("AlgorithmAbility", &value), nStatus);
        EXPECT_EQ(buffer, expected);
        // The length is reported in each case, also when the buffer is too small, so a caller can
        // learn from the failure how much to provide.
        EXPECT_EQ(value.nMaxLength, 32);
    }
}

TEST(FeatureSet, LockedFeatureComesBackInASecondPass)
{
    // "Width" is locked by a feature that the file clears only after it.
    Device locking(Described([](sim::CDescription& description) { description["Width"].lockedBy = "GammaEnable"; }));
    ASSERT_EQ(locking.Open(), kOk);
    const TempFolder folder;
    const std::string path = folder / "features";
    ASSERT_EQ(locking->FeatureSave(path.c_str()), kOk);

    // The saved width is 1280. Changing it and switching the lock on makes the first attempt to
    // restore Width fail, until GammaEnable has been cleared from the file.
    locking.reader.SetInteger("Width", 64);
    locking.reader.SetInteger("GammaEnable", 1);
    ZQ_LYNSOR_NODE_ERROR_LIST errors{};
    EXPECT_EQ(locking->FeatureLoadEx(path.c_str(), &errors), kOk);
    // A failure in the first pass that is made good in the second does not appear in the error
    // list.
    EXPECT_EQ(errors.nErrorNum, 0u);
    EXPECT_EQ(locking.reader.Integer("Width"), 1280u);
    EXPECT_EQ(locking->FeatureLoad(""), ZQ_LYNSOR_E_PARAMETER);
}

TEST_F(Features, FilesTakeTheRoadThatIsAskedFor)
{
    const TempFolder folder;
    const std::string local = folder.Write("out", "by name");
    const std::string back = folder / "back";
    // Each pair holds the local path and the name on the device. Both pairs name "Job", so the
    // second call fetches what the first one stored.
    const ZQ_JT_FILE_NAMES out{local.c_str(), "Job"};
    const ZQ_JT_FILE_NAMES in{back.c_str(), "Job"};
    EXPECT_EQ(device->FileAccessWrite(&out), kOk);
    EXPECT_EQ(device->FileAccessRead(&in), kOk);
    EXPECT_EQ(folder.Read("back"), "by name");

    std::string text = "by buffer";
    // The record points into `text` and does not own it, so the string has to outlive the record
    // and must not move its storage.
    ZQ_LYNSOR_FILE_ACCESS file{text.data(), 9, 9, "Job"};
    EXPECT_EQ(device->FileAccessWriteEx(&file), kOk);
    // Neither the transfers by name nor the plain transfer from a buffer may use the separate file
    // port; only the calls ending in Tcp go there.
    EXPECT_THAT(reader.FilePort().Commands(), IsEmpty());
    // Wipes the text so that the read has to bring it back. The length stays 9, so the string
    // keeps its storage and the pointer in `file` remains good.
    text.assign(9, '?');
    EXPECT_EQ(device->FileAccessReadExTcp(&file), kOk);
    EXPECT_EQ(text, "by buffer");
    EXPECT_THAT(reader.FilePort().Commands(), Not(IsEmpty()));

    file.pDevFileName = "";
    EXPECT_EQ(device->FileAccessWriteExTcp(&file), ZQ_LYNSOR_E_PARAMETER);
}

TEST_F(Features, ProgressIsReadBesideATransferAndBesideAClose)
{
    // The reader's thread, which sees it last, syncs with this one only through the network: it is not left on the
    // stack, where the close would take its place.
    const auto pbSawTransfer = std::make_shared<std::atomic<bool>>(false);
    // Declared after the flag, so its destructor asks the thread to stop and joins it while
    // everything it refers to still exists. It keeps polling during the transfer and during each
    // close and reopen below.
    const std::jthread watcher([&](std::stop_token stop) {
        while (!stop.stop_requested())
        {
            ZQ_LYNSOR_FILE_ACCESS_PROGRESS progress{};
            // The call order code is expected whenever a poll falls between a close and the next
            // open.
            EXPECT_THAT(device->GetFileAccessProgress(&progress), testing::AnyOf(kOk, ZQ_LYNSOR_E_CALLORDER));
            // A poll that fails leaves 0 of 0, which does not count as a transfer. Only a partly
            // finished one, such as 500 of 3000, sets the flag.
            if (progress.nCompleted < progress.nTotal)
                *pbSawTransfer = true;
            std::this_thread::yield();
        }
    });

    // The device holds the transfer up until the watcher has seen it.
    ASSERT_EQ(device->SetGvcpTimeout(10000), kOk);
    reader.Inject(sim::Fault::Call([pbSawTransfer] {
                      EXPECT_TRUE(Eventually([&] { return pbSawTransfer->load(); }));
                  }).At(sim::reg::kFileBuffer));
    std::string contents(3000, 'j');
    ZQ_LYNSOR_FILE_ACCESS file{contents.data(), 3000, 3000, "Job"};
    EXPECT_EQ(device->FileAccessWriteEx(&file), kOk);
    EXPECT_TRUE(*pbSawTransfer);

    // Runs the close against the polling thread several times, since a single round could easily
    // miss an overlap.
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_EQ(device->CloseDevice(), kOk);
        ASSERT_EQ(device.Open(), kOk);
    }
}

TEST_F(Features, EventsArriveUnderTheirNames)
{
    // Callbacks arrive on another thread, hence a mutex beside each list.
    struct Heard
    {
        std::mutex mutex;
        std::vector<std::string> names;
    } all, one;
    // Captures nothing, so it converts to the plain function pointer that the registration takes.
    // The list to fill comes in through the user pointer.
    const auto hear = [](ZQ_GIGE_EVENT_INFO* pEvent, void* pUser) {
        auto& heard = *static_cast<Heard*>(pUser);
        const std::lock_guard lock(heard.mutex);
        heard.names.push_back(pEvent->EventName);
    };

    ASSERT_EQ(device->RegisterAllEventCallBack(hear, &all), kOk);
    ASSERT_EQ(device->RegisterEventCallBackEx("FrameStart", hear, &one), kOk);
    EXPECT_EQ(device->RegisterEventCallBackEx("NoSuchEvent", hear, &one), ZQ_LYNSOR_E_SUPPORT);
    ASSERT_TRUE(reader.Events().Send(sim::Event{sim::event::kExposureEnd}));
    ASSERT_TRUE(reader.Events().Send(sim::Event{sim::event::kFrameStart}));
    // FrameStart is sent last, so its arrival is the sign to go on.
    EXPECT_TRUE(Eventually([&] {
        const std::lock_guard lock(one.mutex);
        return !one.names.empty();
    }));
    // The lists are read below without their locks, which relies on the close having ended the
    // callbacks.
    ASSERT_EQ(device->CloseDevice(), kOk);
    // FrameStart is absent from this list: an event with a callback of its own goes to that
    // callback and not to the general one as well.
    EXPECT_THAT(all.names, ElementsAre("ExposureEnd"));
    EXPECT_THAT(one.names, ElementsAre("FrameStart"));

    const Device silent(Described(
        [](sim::CDescription& description) { description.Remove("EventNotification").Remove("EventSelector"); }));
    ASSERT_EQ(silent.Open(), kOk);
    EXPECT_EQ(silent->RegisterAllEventCallBack(hear, &all), ZQ_LYNSOR_E_SUPPORT);
}

TEST(DeviceParts, OfferWhatTheInterfaceDoesNot)
{
    // Declared before the device, so it is destroyed after it and can still answer when the device
    // shuts down.
    sim::CReader reader;
    CGigEDevice device;
    CGenICam& features = device.GetGenICam();
    // The parts are used directly here, so the transport functions have to be loaded by hand
    // before `Init`.
    ASSERT_EQ(LoadGigEAllFunctions(), kOk);
    ASSERT_EQ(device.Init(RecordOf(reader)), kOk);

    ZQ_LYNSOR_INT_VALUE value{};
    // The cast selects the overload. A null pointer is reported as such even on a device that is
    // not open; with a good pointer, the missing open is what gets reported.
    EXPECT_EQ(features.GetWidth(static_cast<ZQ_LYNSOR_INT_VALUE*>(nullptr)), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(features.GetWidth(&value), ZQ_LYNSOR_E_CALLORDER);
    ASSERT_EQ(device.OpenDevice(ZQ_GIGE_CONNECT_NORMAL, ZQ_GIGE_ACCESS_EXCLUSIVE, nullptr), kOk);

    EXPECT_EQ(features.SetBalanceRatio2(77u), kOk);
    EXPECT_EQ(features.GetBalanceRatio2(&value), kOk);
    EXPECT_EQ(value.nCurValue, 77u);

    ZQ_LYNSOR_XML_NODE root{};
    const auto pChildren = std::make_unique<ZQ_LYNSOR_XML_NODE_LIST>();
    ASSERT_EQ(features.XML_GetRootNode(&root), kOk);
    EXPECT_EQ(features.XML_GetChildren(&root, pChildren.get()), kOk);
    EXPECT_GT(pChildren->nNodeNum, 0);

    std::string saved;
    ASSERT_EQ(features.FeatureSaveToString(saved), kOk);
    // Moves the value away from the saved 16, so that only a working load can bring it back.
    reader.SetInteger("BlackLevel", 1);
    EXPECT_EQ(features.FeatureLoadByString(saved), kOk);
    EXPECT_EQ(reader.Integer("BlackLevel"), 16u);

    EXPECT_EQ(device.GetDeviceEvent().EnableEventNotification("FrameStart"), kOk);
    // The selector has to name the event before the notification is switched on, because the
    // switch applies to the selected event.
    EXPECT_EQ(reader.Integer("EventSelector"), sim::event::kFrameStart);
    EXPECT_EQ(reader.Integer("EventNotification"), 1u);
    EXPECT_EQ(features.FileAccess("local", "Job", FileAccessMode{3}), ZQ_LYNSOR_E_PARAMETER);

    EXPECT_EQ(device.SetGevSCPSPacketSize(1400), kOk);
    // Only the flag is set and no stream runs, which shows that the refusal depends on the flag
    // alone. The reader keeps the 1400 from before.
    features.SetGrabbing(true);
    EXPECT_EQ(device.SetGevSCPSPacketSize(1300), ZQ_LYNSOR_E_CALLORDER);
    EXPECT_EQ(reader.Integer("GevSCPSPacketSize"), 1400u);
}

TEST(SettingsRecord, LogsWhatIsReadableAndGoesOnPastTheRest)
{
    const TempFolder folder;
    // The folder and the name are set before the log is initialised; together they lead to the
    // "Test_00.log" that is read below.
    ZQ_LogSetPath(folder.Path().c_str(), "Test");
    ZQ_LogSetMode(0);
    ASSERT_EQ(ZQ_LogInit(), 0);
    {
        // The inner scope destroys the device before the log is shut down.
        Device device(Described([](sim::CDescription& description) { description.Remove("BlackLevel"); }));
        // BlackLevel is absent from the description, while Gain exists but is refused by the
        // reader. Both fail to be recorded, and the open still succeeds.
        device.reader.Inject(
            sim::Fault::Refuse(sim::status::kAccessDenied).At(device.reader.AddressOf("Gain")).Always());
        EXPECT_EQ(device.Open(), kOk);
        EXPECT_EQ(device->CloseDevice(), kOk);
        // With automatic white balance on, the second open must not record the ratio. The value 5
        // differs from the 1024 of the first open, so the two records can be told apart.
        device.reader.SetInteger("BalanceWhiteAuto", 1);
        device.reader.SetInteger("BalanceRatio", 5);
        EXPECT_EQ(device.Open(), kOk);
    }
    ZQ_LogDeInit();

    const std::string log = folder.Read("Test_00.log");
    EXPECT_THAT(log, HasSubstr("DevID:ZQ-SIM-R1000(00SIM"));
    EXPECT_THAT(log, HasSubstr("PropertyName[BlackLevel], Ret[0x82000100]"));
    EXPECT_THAT(log, HasSubstr("[Record] Get BalanceRatio[1024], BalanceRatioSelector[0]"));
    EXPECT_THAT(log, Not(HasSubstr("[Record] Get BalanceRatio[5]")));
    EXPECT_THAT(log, HasSubstr("[Record] Get ExposureTime value [800.000000]"));
    // The refused read carries a different code from the absent feature above, so the log tells
    // the two causes apart.
    EXPECT_THAT(log, HasSubstr("[Record] Failed get Gain value ,nRet [0x82000203]"));
    EXPECT_THAT(log, HasSubstr("[Record] Get UserSetDefault value[0]"));
}

}  // namespace
