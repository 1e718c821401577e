#include "support/ConnectedReader.h"
#include "support/Eventually.h"

using namespace sim;

namespace {

constexpr uint16_t kExposureEnd = 0x9001;
constexpr uint16_t kLineEdge = 0x9002;
constexpr uint16_t kMarker = 0x9003;
constexpr ZQ_LYNSOR_EVENT_LIST kList{{{"ExposureEnd", kExposureEnd}, {"LineEdge", kLineEdge}, {"Marker", kMarker}}, 3};

struct Seen
{
    std::string name;
    uint16_t nChannel = 0;
    uint64_t nBlockId = 0;
    uint64_t nTimestamp = 0;
    std::optional<Bytes> data;

    bool operator==(const Seen&) const = default;
};

class EventChannel : public ConnectedReader
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ConnectedReader::SetUp());
        ASSERT_EQ(ZQ_GIGE_RegisterAllEventCallBack(handle, Record, this, &kList), 0u);
    }

    static void Record(ZQ_GIGE_EVENT_INFO* pEvent, void* pUser)
    {
        auto& self = *static_cast<EventChannel*>(pUser);
        if (pEvent->EventID == kMarker)
        {
            self.bMarked = true;
            return;
        }
        const std::lock_guard lock(self.mutex);
        Seen& event = self.seen.emplace_back(Seen{pEvent->EventName, pEvent->nChannel,
                                                  uint64_t{pEvent->nBlockIdHi} << 32 | pEvent->nBlockIdLo,
                                                  uint64_t{pEvent->nDevTimeStampHi} << 32 | pEvent->nDevTimeStampLo});
        if (pEvent->pData || pEvent->nDataLen != 0)
            event.data = Copy({static_cast<uint8_t*>(pEvent->pData), pEvent->nDataLen});
    }

    /// What was delivered of all that has been sent: a marker goes behind it.
    std::vector<Seen> Delivered()
    {
        EXPECT_TRUE(reader.Events().Send(Event{kMarker}));
        EXPECT_TRUE(Eventually([&] { return bMarked.exchange(false); }));
        const std::lock_guard lock(mutex);
        return std::exchange(seen, {});
    }

    std::mutex mutex;
    std::vector<Seen> seen;
    std::atomic<bool> bMarked = false;
};

}  // namespace

TEST_F(EventChannel, EveryFormIsAcknowledgedEachTimeAndDeliveredOnce)
{
    uint16_t nRequestId = 1000;
    for (const uint8_t nExtendedFlag : {0x00, 0x08, 0x10})
    {
        SCOPED_TRACE(int{nExtendedFlag});
        const uint64_t nBlock = nExtendedFlag ? 0x700001234 : 0x1234;
        const Event exposure{kExposureEnd, 2, nBlock, 0x1122334455667788};
        const Event edge{kLineEdge, 1, nBlock + 1, 42};
        for (EventPacket packet : {EventPacket{{exposure}, Pattern(40)}, EventPacket{{exposure}, Bytes()},
                                   EventPacket{{edge}, Pattern(8)}, EventPacket{{exposure, {0}, {0x1234}, edge}}})
        {
            packet.nExtendedFlag = nExtendedFlag;
            packet.nRequestId = ++nRequestId;
            EXPECT_TRUE(reader.Events().Send(packet));
            EXPECT_TRUE(reader.Events().Send(packet));
        }

        const std::vector<Seen> expected = {{"ExposureEnd", 2, nBlock, exposure.nTimestamp, Pattern(40)},
                                            {"ExposureEnd", 2, nBlock, exposure.nTimestamp},
                                            {"LineEdge", 1, nBlock + 1, 42, Pattern(8)},
                                            {"ExposureEnd", 2, nBlock, exposure.nTimestamp},
                                            {"LineEdge", 1, nBlock + 1, 42}};
        EXPECT_EQ(Delivered(), expected);
    }
}

TEST_F(EventChannel, OnlyTheBytesReceivedCount)
{
    const auto lying = [](const EventPacket& packet) { return CPacket(Encode(packet)).Be16(4, 0xFFF0).Take(); };
    const milliseconds patience(20'000);
    ASSERT_TRUE(reader.Events().Send(EventPacket{{{kExposureEnd}, {kExposureEnd}, {kExposureEnd}}}));
    ASSERT_EQ(Delivered().size(), 3u);

    const Bytes whole = Encode(EventPacket{.events = {{kLineEdge}}, .nRequestId = 500});
    EXPECT_FALSE(reader.Events().Exchange(Slice(whole, 0, 7), milliseconds(50)));
    EXPECT_TRUE(reader.Events().Exchange(Slice(whole, 0, 23), patience));
    EXPECT_TRUE(reader.Events().Exchange(lying({.events = {{kLineEdge}}, .nRequestId = 501}), patience));
    EXPECT_TRUE(reader.Events().Exchange(lying({{{kLineEdge}}, Pattern(12), 0, true, 502}), patience));
    EXPECT_EQ(Delivered(), (std::vector<Seen>{{"LineEdge"}, {.name = "LineEdge", .data = Pattern(12)}}));
}

TEST_F(EventChannel, AnUnregisteredRecordDoesNotSwallowEventZero)
{
    constexpr ZQ_LYNSOR_EVENT_LIST list{{{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}, {"Trigger", 0}}, 5};
    ASSERT_EQ(ZQ_GIGE_RegisterEventCallBack(handle, "Trigger", Record, this, &list), 0u);
    ASSERT_TRUE(reader.Events().Send(EventPacket{{{4}, {0}}}));
    EXPECT_EQ(Delivered(), std::vector<Seen>{{"Trigger"}});
}

TEST_F(EventChannel, RegistrationsNeedAConnectionAndOutlastIt)
{
    ZQ_LYNSOR_EVENT_LIST tooLong = kList;
    tooLong.nEventNum = 257;
    EXPECT_EQ(ZQ_GIGE_RegisterAllEventCallBack(handle, Record, this, &tooLong), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_RegisterAllEventCallBack(handle, Record, this, nullptr), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_RegisterEventCallBack(handle, nullptr, Record, this, &kList), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_GIGE_RegisterEventCallBack(handle, "lineedge", Record, this, &kList), ZQ_LYNSOR_E_SUPPORT);
    EXPECT_EQ(ZQ_GIGE_RegisterEventCallBack(handle, "LineEdge", nullptr, nullptr, &kList), 0u);

    ASSERT_EQ(ZQ_GIGE_DisConnectDevice(handle), 0u);
    EXPECT_EQ(ZQ_GIGE_RegisterAllEventCallBack(handle, Record, this, &kList), ZQ_LYNSOR_E_SUPPORT);
    ASSERT_EQ(Connect(), 0u);
    ASSERT_TRUE(reader.Events().Send(EventPacket{{{kLineEdge}, {kExposureEnd}}}));
    EXPECT_EQ(Delivered(), std::vector<Seen>{{"ExposureEnd"}});

    ASSERT_EQ(ZQ_GIGE_DisConnectDevice(handle), 0u);
    reader.Memory().SetRegister(reg::kCapability, capability::kWriteMem);
    ASSERT_EQ(Connect(), 0u);
    EXPECT_EQ(ZQ_GIGE_RegisterAllEventCallBack(handle, Record, this, &kList), ZQ_LYNSOR_E_SUPPORT);
}

TEST_F(EventChannel, ARecordOutlastsItsCallbackAndNoRegistrationChangesItMeanwhile)
{
    struct Call
    {
        void* handle;
        const ZQ_GIGE_EVENT_INFO* pRecord = nullptr;
    } call{handle};
    const auto callback = [](ZQ_GIGE_EVENT_INFO* pEvent, void* pUser) {
        auto& [hHandle, pRecord] = *static_cast<Call*>(pUser);
        EXPECT_EQ(ZQ_GIGE_RegisterEventCallBack(hHandle, "LineEdge", nullptr, nullptr, &kList), 0u);
        pRecord = pEvent;
    };
    ASSERT_EQ(ZQ_GIGE_RegisterEventCallBack(handle, "LineEdge", callback, &call, &kList), 0u);
    ASSERT_TRUE(reader.Events().Send(Event{kLineEdge, 0, 77}));
    EXPECT_TRUE(Delivered().empty());

    ASSERT_NE(call.pRecord, nullptr);
    EXPECT_EQ(std::tuple(call.pRecord->nBlockIdLo, call.pRecord->pUser), std::tuple(77u, &call));
}

TEST_F(EventChannel, JavaCallbacksRunBetweenAttachAndDetach)
{
    std::string calls;
    ZQ_GIGE_JavaAttachDetach([](void* pMachine) -> void* { return &static_cast<std::string*>(pMachine)->append("<"); },
                             [](void* pMachine) { static_cast<std::string*>(pMachine)->append(">"); }, &calls);
    const auto java = [](ZQ_GIGE_EVENT_INFO* pEvent, void* pEnvironment, void*) {
        static_cast<std::string*>(pEnvironment)->append(pEvent->EventName);
    };
    ASSERT_EQ(ZQ_GIGE_DisConnectDevice(handle), 0u);
    ASSERT_EQ(Connect(), 0u);
    ASSERT_EQ(ZQ_GIGE_RegisterEventCallBackJava(handle, "LineEdge", java, nullptr, &kList), 0u);

    ASSERT_TRUE(reader.Events().Send(Event{kLineEdge}));
    EXPECT_TRUE(Delivered().empty());
    ASSERT_EQ(ZQ_GIGE_DisConnectDevice(handle), 0u);
    EXPECT_EQ(calls, "<LineEdge>");
    ZQ_GIGE_JavaAttachDetach(nullptr, nullptr, nullptr);
}

TEST_F(EventChannel, ACallbackCannotCloseItsHandleAndIsTurnedAwayByAClose)
{
    struct Calls
    {
        void* handle;
        std::vector<uint32_t> statuses;
        std::atomic<bool> bLooping = false;
    } calls{handle};
    const auto callback = [](ZQ_GIGE_EVENT_INFO*, void* pUser) {
        auto& [hHandle, statuses, bLooping] = *static_cast<Calls*>(pUser);
        uint32_t nValue = 0;
        statuses = {ZQ_GIGE_DisConnectDevice(hHandle), ZQ_GIGE_DestroyHandle(hHandle),
                    ZQ_GIGE_ReadReg(hHandle, &nValue, reg::kVersion, 4), 0};
        for (bLooping = true; statuses.back() == 0; std::this_thread::yield())
            statuses.back() = ZQ_GIGE_GetGvcpTimeout(hHandle, &nValue);
    };
    ASSERT_EQ(ZQ_GIGE_RegisterAllEventCallBack(handle, callback, &calls, &kList), 0u);
    ASSERT_TRUE(reader.Events().Send(Event{kLineEdge}));
    ASSERT_TRUE(Eventually([&] { return calls.bLooping.load(); }));

    EXPECT_EQ(ZQ_GIGE_DisConnectDevice(handle), 0u);
    constexpr uint32_t kRefused = ZQ_LYNSOR_E_CALLORDER;
    EXPECT_EQ(calls.statuses, (std::vector<uint32_t>{kRefused, kRefused, 0, kRefused}));
}
