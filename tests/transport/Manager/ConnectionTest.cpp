/*
 * Checks the life of a handle and its connection to a simulated reader: creation, access modes,
 * heartbeats, loss reports, teardown and leaks. The fixture registers an exception callback before
 * any connect; it runs the test's onLoss hook and then counts the loss. Tests provoke silence,
 * refusals or a revoked privilege in the reader, then wait for heartbeats or losses to show up in
 * the command log or the counter. Heartbeats and callbacks run beside the test's thread, so their
 * effects are awaited, not read at once.
 */
#include "support/Eventually.h"
#include "support/ProcessUsage.h"
#include "support/TransportHandle.h"

#include <gmock/gmock.h>

#include <future>
#include <map>
#include <sys/resource.h>

using namespace sim;
using namespace std::chrono_literals;
using testing::Each;
using testing::IsEmpty;

namespace {

constexpr uint16_t kKey = 0xBEEF;

class Connection : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto report = [](uint32_t nType, void* pUser) {
            EXPECT_EQ(nType, ZQ_GIGE_EXCEPTION_DEVICE_LOST);
            auto& test = *static_cast<Connection*>(pUser);
            // The hook runs before the count goes up. Inside it nLosses holds the number of
            // earlier losses, and AwaitLosses returns only once the hook has finished.
            if (test.onLoss)
                test.onLoss();
            ++test.nLosses;
        };
        ASSERT_EQ(ZQ_GIGE_RegisterExceptionCallBack(handle, report, this), 0u);
    }

    // A heartbeat shows up as a read of the privilege register, and resent copies count as well.
    // The command log is cleared first, so commands recorded earlier are gone afterwards.
    bool AwaitHeartbeats(size_t nCount)
    {
        reader.Control().ClearCommands();
        return Eventually([&] { return reader.Control().Commands(cmd::kReadReg, reg::kPrivilege).size() >= nCount; });
    }

    bool AwaitLosses(int nCount)
    {
        // Equality instead of a minimum also catches a loss that is reported twice before the poll
        // sees it.
        return Eventually([&] { return nLosses == nCount; });
    }

    std::vector<Command> Writes()
    {
        return reader.Control().Commands(
            [](const Command& command) { return command.nCode == cmd::kWriteReg || command.nCode == cmd::kWriteMem; });
    }

    // The short heartbeat timeout lets losses appear quickly. The handle is declared after onLoss
    // and nLosses, so it is destroyed before them and a callback during its teardown still finds
    // them alive.
    CReader reader{{.nHeartbeatTimeoutMs = 900}};
    std::function<void()> onLoss;
    std::atomic<int> nLosses = 0;
    TransportHandle handle;
    uint32_t nValue = 0;
};

TEST(Handles, OnlyLiveHandlesAreServed)
{
    void* destroyed = nullptr;
    ASSERT_EQ(ZQ_GIGE_CreateHandle(&destroyed, 0, nullptr), 0u);
    ASSERT_EQ(ZQ_GIGE_DestroyHandle(destroyed), 0u);

    uint32_t nValue = 0;
    // Three kinds of bad handle: null, one already destroyed, and an address that never was a
    // handle.
    for (void* handle : {static_cast<void*>(nullptr), destroyed, static_cast<void*>(&nValue)})
    {
        EXPECT_EQ(ZQ_GIGE_GetGvcpTimeout(handle, &nValue), ZQ_LYNSOR_E_HANDLE);
        EXPECT_EQ(ZQ_GIGE_DestroyHandle(handle), ZQ_LYNSOR_E_HANDLE);
        EXPECT_FALSE(ZQ_GIGE_IsDeviceConnected(handle));
    }
    EXPECT_EQ(ZQ_GIGE_CreateHandle(nullptr, 0, "test"), ZQ_LYNSOR_E_HANDLE);
}

TEST(Handles, ADestroyMayRaceOtherCalls)
{
    for (int nRound = 0; nRound < 50; ++nRound)
    {
        TransportHandle handle;
        // The raw value is copied before Destroy starts. The loop ends at the first error, which
        // must be the handle error and no other, in each of the 50 rounds.
        auto caller = std::async(std::launch::async, [raw = static_cast<void*>(handle)] {
            uint32_t nRet = 0;
            while (nRet == 0)
                nRet = ZQ_GIGE_SetGvcpTimeout(raw, 100);
            return nRet;
        });
        EXPECT_EQ(handle.Destroy(), 0u);
        EXPECT_EQ(caller.get(), ZQ_LYNSOR_E_HANDLE);
    }
}

TEST(Handles, ACreationWithoutDescriptorsFailsCleanly)
{
    // An earlier handle lets anything opened once and kept be open before the descriptors are
    // counted.
    const TransportHandle warmUp;
    const long nDescriptors = DescriptorCount();
    // dup returns the lowest free descriptor. The limit is one above the highest number allowed,
    // so if 7 is free a limit of 8 lets 7 be opened and nothing after it. Creation thus fails with
    // one descriptor in hand, which it must close.
    const int nLowestFree = dup(0);
    close(nLowestFree);

    rlimit usual{};
    getrlimit(RLIMIT_NOFILE, &usual);
    const rlimit roomForOne{rlim_t(nLowestFree + 1), usual.rlim_max};
    setrlimit(RLIMIT_NOFILE, &roomForOne);
    void* handle = nullptr;
    const uint32_t nRet = ZQ_GIGE_CreateHandle(&handle, 0, "test");
    // Only the soft limit was lowered, so it can be raised again, and this happens before the
    // checks run.
    setrlimit(RLIMIT_NOFILE, &usual);

    EXPECT_EQ(nRet, ZQ_LYNSOR_E_NET_EXCHANGE);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(DescriptorCount(), nDescriptors);
}

TEST_F(Connection, EachModeWritesItsPrivilegeAndGivesItBack)
{
    // The low half is the privilege and the high half the key, so mode 2 with key 0xBEEF writes
    // 0xBEEF0001. Modes 1, 3 and 5 write no key even though one is passed.
    const std::pair<uint32_t, uint32_t> cases[] = {{1, 1},          {2, 0xBEEF0001}, {3, 2},
                                                   {4, 0xBEEF0002}, {5, 6},          {6, 0xBEEF0006}};
    for (const auto& [nMode, nWritten] : cases)
    {
        reader.Control().ClearCommands();
        ASSERT_EQ(handle.Connect(reader, nMode, &kKey), 0u) << nMode;
        // Looking at the first write also proves that the privilege is taken before any other
        // register is written.
        EXPECT_EQ(Writes().at(0).nValue, nWritten);
        EXPECT_TRUE(ZQ_GIGE_IsDeviceConnected(handle));
        EXPECT_EQ(handle.Connect(reader, nMode, &kKey), ZQ_LYNSOR_E_CALLORDER);
        EXPECT_EQ(reader.Privilege(), nWritten & 0xFFFF);

        EXPECT_EQ(handle.Disconnect(), 0u);
        EXPECT_FALSE(ZQ_GIGE_IsDeviceConnected(handle));
        EXPECT_EQ(reader.Privilege(), 0u);
    }
    // Modes 0 and 9 are refused even with a key, modes 2 and 8 because the key is absent.
    EXPECT_THAT((std::array{handle.Connect(reader, 0, &kKey), handle.Connect(reader, 9, &kKey),
                            handle.Connect(reader, 2), handle.Connect(reader, 8)}),
                Each(ZQ_LYNSOR_E_PARAMETER));

    // The handle is already disconnected, so destroying it must not write to the reader, and none
    // of the deliberate disconnects may count as a loss.
    reader.Control().ClearCommands();
    EXPECT_EQ(handle.Destroy(), 0u);
    EXPECT_THAT(Writes(), IsEmpty());
    EXPECT_EQ(nLosses, 0);
}

TEST_F(Connection, TheFirstHoldersKeyLetsAnotherHostTakeOver)
{
    ASSERT_EQ(handle.Connect(reader, ZQ_GIGE_ACCESS_CONTROL_SWITCHABLE_WITH_KEY, &kKey), 0u);
    const TransportHandle other;
    const uint16_t nWrongKey = 1;
    EXPECT_EQ(other.Connect(reader, ZQ_GIGE_ACCESS_CONTROL_WITH_KEY, &nWrongKey), ZQ_LYNSOR_E_GEV_ACCESS_DENIED);
    EXPECT_EQ(other.Connect(reader, ZQ_GIGE_ACCESS_CONTROL_WITH_KEY, &kKey), 0u);
}

TEST_F(Connection, AMonitorLeavesTheControllerAlone)
{
    ASSERT_EQ(handle.Connect(reader, ZQ_GIGE_ACCESS_CONTROL), 0u);
    TransportHandle monitor;
    ASSERT_EQ(monitor.Connect(reader, ZQ_GIGE_ACCESS_MONITOR), 0u);
    EXPECT_EQ(monitor.Read(reg::kScratch, nValue), 0u);

    // A monitor took no privilege and has none to give back, so its teardown must send no writes
    // that could disturb the controller.
    reader.Control().ClearCommands();
    EXPECT_EQ(monitor.Disconnect(), 0u);
    EXPECT_EQ(monitor.Destroy(), 0u);
    EXPECT_THAT(Writes(), IsEmpty());
}

TEST_F(Connection, AccessibilityFollowsThePrivilege)
{
    const auto accessible = [&](uint32_t nMode) {
        return ZQ_GIGE_IsDeviceAccessible(reader.HostAddress(), reader.Address(), 3956, nMode);
    };
    EXPECT_EQ(accessible(ZQ_GIGE_ACCESS_EXCLUSIVE), 0u);
    // The decoy claims that privilege 1 is held but carries the code of a memory read answer.
    // Believing it would turn the result into access denied.
    reader.Inject(Fault::Decoy([](Bytes& answer) { answer[3] = cmd::kReadMem + 1, answer[11] = 1; }));
    EXPECT_EQ(accessible(ZQ_GIGE_ACCESS_EXCLUSIVE), 0u);
    // Without a usable answer the query reports a network error, not a denial, because the
    // privilege remains unknown.
    for (const Fault& fault : {Fault::Truncate(11), Fault::Refuse(status::kBusy), Fault::DropAnswer()})
    {
        reader.Inject(fault);
        EXPECT_EQ(accessible(ZQ_GIGE_ACCESS_EXCLUSIVE), ZQ_LYNSOR_E_NET_EXCHANGE);
    }

    ASSERT_EQ(handle.Connect(reader, ZQ_GIGE_ACCESS_CONTROL), 0u);
    EXPECT_EQ(accessible(ZQ_GIGE_ACCESS_MONITOR), 0u);
    EXPECT_EQ(accessible(ZQ_GIGE_ACCESS_EXCLUSIVE), ZQ_LYNSOR_E_GEV_ACCESS_DENIED);
    handle.Disconnect();
    ASSERT_EQ(handle.Connect(reader, ZQ_GIGE_ACCESS_EXCLUSIVE), 0u);
    EXPECT_EQ(accessible(ZQ_GIGE_ACCESS_MONITOR), ZQ_LYNSOR_E_GEV_ACCESS_DENIED);
}

TEST_F(Connection, CommandsGoToThePortThatTheSocketIsConnectedTo)
{
    ZQ_GIGE_DEVICE_IP_INFO ipInfo = IpInfoOf(reader);
    const auto connect = [&] {
        return ZQ_GIGE_ConnectDevice(handle, ZQ_GIGE_CONNECT_NORMAL, &ipInfo, ZQ_GIGE_ACCESS_EXCLUSIVE, nullptr);
    };

    // The port in the device info is wrong here and the one set on the handle is right. The second
    // half swaps them, showing that the handle's port decides.
    ipInfo.nGvcpPort = kControlPort + 1;
    ASSERT_EQ(ZQ_GIGE_SetControlPort(handle, kControlPort, kControlPort), 0u);
    ASSERT_EQ(connect(), 0u);
    ASSERT_EQ(handle.Disconnect(), 0u);

    // Nothing listens on that port, so the device must hear nothing and keep nothing.
    ipInfo.nGvcpPort = kControlPort;
    ASSERT_EQ(ZQ_GIGE_SetControlPort(handle, kControlPort + 1, kControlPort), 0u);
    reader.Control().ClearCommands();
    EXPECT_EQ(connect(), ZQ_LYNSOR_E_NET_EXCHANGE);
    EXPECT_THAT(reader.Control().Commands(), IsEmpty());
    EXPECT_EQ(reader.Privilege(), 0u);
}

TEST_F(Connection, AFailedConnectGivesBackAGrantWhoseAnswerWasLost)
{
    // The reader grants the privilege but the client never hears of it. The failing connect must
    // release it all the same, or the reader would stay locked to the next handle.
    reader.Inject(Fault::DropAnswer().On(cmd::kWriteReg).At(reg::kPrivilege));
    EXPECT_EQ(handle.Connect(reader), ZQ_LYNSOR_E_NET_EXCHANGE);
    EXPECT_EQ(reader.Privilege(), 0u);
    EXPECT_EQ(TransportHandle().Connect(reader), 0u);
}

TEST_F(Connection, OnlyAForeignRegionFailsTheAreaRegister)
{
    EXPECT_EQ(ZQ_GIGE_SetAreaInfoConfig(handle, 0, 7), ZQ_LYNSOR_E_PARAMETER);
    ASSERT_EQ(ZQ_GIGE_SetAreaInfoConfig(handle, reg::kScratch, 7), 0u);

    reader.Inject(Fault::Refuse(0x8089).At(reg::kScratch));
    EXPECT_EQ(handle.Connect(reader), ZQ_LYNSOR_E_GEV_8089);
    EXPECT_EQ(reader.Privilege(), 0u);

    // An invalid address is tolerated and the connect goes on, unlike 0x8089 above, which fails it
    // and gives the privilege back.
    reader.Inject(Fault::Refuse(status::kInvalidAddress).At(reg::kScratch));
    EXPECT_EQ(handle.Connect(reader), 0u);
    handle.Disconnect();
    EXPECT_EQ(handle.Connect(reader, ZQ_GIGE_ACCESS_EXCLUSIVE_WITH_KEY, &kKey), 0u);
    EXPECT_EQ(reader.Memory().Register(reg::kScratch), 7u);
}

TEST_F(Connection, OutlivesSeveralHeartbeatTimeoutsAndALongPendingWait)
{
    ASSERT_EQ(handle.Connect(reader), 0u);
    ASSERT_TRUE(AwaitHeartbeats(10));

    // The answer takes 1500 ms, longer than the reader's 900 ms heartbeat timeout, so heartbeats
    // must go on while the read waits.
    reader.Inject(Fault::Pending(5000ms, 1500ms).At(reg::kScratch));
    // clock counts the processor time of the whole process, not elapsed time. Waiting costs almost
    // none, while a thread spinning for 1.5 s would exceed the quarter second allowed.
    const std::clock_t nCpuBefore = std::clock();
    EXPECT_EQ(handle.Read(reg::kScratch, nValue), 0u);
    EXPECT_LT(std::clock() - nCpuBefore, CLOCKS_PER_SEC / 4) << "the heartbeat spins";

    ASSERT_TRUE(AwaitHeartbeats(2));
    EXPECT_EQ(reader.Privilege(), 1u);
    EXPECT_EQ(nLosses, 0);
}

TEST_F(Connection, UnderALongWaitALostHeartbeatIsRepeatedAndASlowOneAwaited)
{
    ASSERT_EQ(handle.Connect(reader), 0u);
    ASSERT_EQ(handle.Write(reg::kHeartbeatTimeout, 1500), 0u);
    // The command timeout is far above the 1500 ms heartbeat timeout. A heartbeat that waited that
    // long before its repeat would come too late to keep the privilege.
    ASSERT_EQ(ZQ_GIGE_SetGvcpTimeout(handle, 10000), 0u);

    for (const auto& [fault, nCopies] : {std::pair{Fault::DropCommand(), 2}, {Fault::Delay(2500ms), 3}})
    {
        // Waiting for a heartbeat first leaves time to clear the log and inject the fault before
        // the next one is due.
        ASSERT_TRUE(AwaitHeartbeats(1));
        reader.Control().ClearCommands();
        reader.Inject(fault.At(reg::kPrivilege));
        std::map<uint16_t, int> copiesById;
        ASSERT_TRUE(Eventually([&] {
            copiesById.clear();
            for (const Command& heartbeat : reader.Control().Commands(cmd::kReadReg, reg::kPrivilege))
                ++copiesById[heartbeat.nId];
            // Copies share an id, so three different ids mean that the client has moved on from
            // the heartbeat that was hit and its copies are complete. A loss ends the wait early.
            return copiesById.size() >= 3 || nLosses > 0;
        }));
        EXPECT_THAT(copiesById, testing::Contains(testing::Pair(testing::_, nCopies)));
        EXPECT_EQ(handle.Write(reg::kScratch, 1), 0u);
    }
    EXPECT_EQ(nLosses, 0);
}

TEST_F(Connection, EachSilenceIsReportedOnceAndThenEveryCommandIsRefused)
{
    int nExpected = 0;
    for (const uint32_t nMode : {ZQ_GIGE_ACCESS_EXCLUSIVE, ZQ_GIGE_ACCESS_CONTROL, ZQ_GIGE_ACCESS_MONITOR})
    {
        ASSERT_EQ(handle.Connect(reader, nMode), 0u);
        ASSERT_TRUE(AwaitHeartbeats(2));
        ASSERT_EQ(nLosses, nExpected);
        reader.PowerOff();
        ASSERT_TRUE(AwaitLosses(++nExpected)) << nMode;
        // The reader is back before the checks, so the refused read comes from the state of the
        // handle and not from silence. Only a disconnect makes the handle ready for the next mode.
        reader.PowerOn();

        EXPECT_FALSE(ZQ_GIGE_IsDeviceConnected(handle));
        EXPECT_EQ(handle.Read(reg::kScratch, nValue), ZQ_LYNSOR_E_NET_EXCHANGE);
        handle.Disconnect();
    }
    handle.Destroy();
    EXPECT_EQ(nLosses, nExpected);
}

TEST_F(Connection, ACallerThatKeepsPollingDoesNotHideTheLoss)
{
    ASSERT_EQ(handle.Connect(reader), 0u);
    ASSERT_EQ(ZQ_GIGE_SetGvcpTimeout(handle, 50), 0u);
    reader.CutLink();
    // With the default 3 retries a failing read takes about 4 times 50 ms, so 40 reads allow some
    // 8 s, far more than the 900 ms heartbeat timeout.
    for (int i = 0; i < 40 && ZQ_GIGE_IsDeviceConnected(handle); ++i)
        EXPECT_EQ(handle.Read(reg::kScratch, nValue), ZQ_LYNSOR_E_NET_EXCHANGE);
    EXPECT_FALSE(ZQ_GIGE_IsDeviceConnected(handle));
}

TEST_F(Connection, ARevokedPrivilegeIsALossOnceASecondReadConfirmsIt)
{
    ASSERT_EQ(handle.Connect(reader, ZQ_GIGE_ACCESS_CONTROL), 0u);
    // Byte 11 is the lowest byte of the register value, so this answer claims that the privilege
    // is gone. The next read contradicts it, and no loss may be reported.
    reader.Inject(Fault::Rewrite([](Bytes& answer) { answer[11] = 0; }).At(reg::kPrivilege));
    ASSERT_TRUE(AwaitHeartbeats(4));
    EXPECT_EQ(nLosses, 0);

    reader.RevokePrivilege();
    EXPECT_TRUE(AwaitLosses(1));
}

TEST_F(Connection, WritingTheHeartbeatRegistersTakesEffectAtOnce)
{
    ASSERT_EQ(handle.Connect(reader), 0u);
    ASSERT_EQ(ZQ_GIGE_SetGvcpTimeout(handle, 200), 0u);
    for (const auto& [nAddress, nTolerant] : {std::pair{reg::kHeartbeatTimeout, 60000}, {reg::kGvcpConfig, 1}})
    {
        const uint32_t nUsual = reader.Memory().Register(nAddress);
        ASSERT_EQ(handle.Write(nAddress, nTolerant), 0u);
        // Six lost answers would be a loss under the usual settings. Waiting for eight heartbeats
        // goes past them, and restoring the register lets the second round test the other one
        // alone.
        reader.Inject(Fault::DropAnswer().At(reg::kPrivilege).Times(6));
        ASSERT_TRUE(AwaitHeartbeats(8));
        ASSERT_EQ(handle.Write(nAddress, nUsual), 0u);
    }
    EXPECT_EQ(nLosses, 0);
}

TEST_F(Connection, TheExceptionCallbackMayReconnectAndDestroy)
{
    onLoss = [&] {
        handle.Disconnect();
        // The first loss reconnects from inside the callback and the second destroys the handle
        // there. The count is raised after the hook, so the second revocation meets a finished
        // reconnect.
        EXPECT_EQ(nLosses == 0 ? handle.Connect(reader) : handle.Destroy(), 0u);
    };
    const long nThreads = ThreadCount();
    ASSERT_EQ(handle.Connect(reader), 0u);
    for (const int nCount : {1, 2})
    {
        reader.RevokePrivilege();
        ASSERT_TRUE(AwaitLosses(nCount));
    }
    // A thread cannot wait for its own end, so the one that destroyed the handle from the callback
    // may outlive the call briefly. Hence the polling.
    EXPECT_TRUE(Eventually([&] { return ThreadCount() == nThreads; }));
}

TEST_F(Connection, ADestroyWaitsForTheExceptionCallbackAndTurnsItsCallsAway)
{
    std::atomic<bool> bEntered = false;
    onLoss = [&, raw = static_cast<void*>(handle)] {
        bEntered = true;
        // Holds the callback open until Destroy has begun. Calls made meanwhile get the call order
        // error instead of blocking, which would leave both threads waiting for each other.
        EXPECT_TRUE(Eventually([&] { return ZQ_GIGE_SetGvcpTimeout(raw, 100) == ZQ_LYNSOR_E_CALLORDER; }));
    };
    ASSERT_EQ(handle.Connect(reader), 0u);
    reader.RevokePrivilege();
    ASSERT_TRUE(Eventually([&] { return bEntered.load(); }));

    EXPECT_EQ(handle.Destroy(), 0u);
    // The count rises only at the end of the callback, so 1 here proves that Destroy waited for
    // it.
    EXPECT_EQ(nLosses, 1);
}

TEST_F(Connection, CyclesAndLateFailuresLeaveNothingBehind)
{
    const long nThreads = ThreadCount();
    const long nDescriptors = DescriptorCount();
    const auto threadsAreGone = [&] { return Eventually([&] { return ThreadCount() == nThreads; }); };
    {
        const TransportHandle cycled;
        // Each refusal makes the connect fail at another register. The privilege and the threads
        // taken up to that point must be given back every time.
        for (const uint32_t nAddress : {reg::kCapability, reg::kPendingTimeout, reg::kFirstUrl, reg::kDescription})
        {
            reader.Inject(Fault::Refuse(status::kBusy).At(nAddress));
            EXPECT_EQ(cycled.Connect(reader), ZQ_LYNSOR_E_GEV_BUSY);
            EXPECT_EQ(reader.Privilege(), 0u);
            EXPECT_FALSE(ZQ_GIGE_IsDeviceConnected(cycled));
            EXPECT_TRUE(threadsAreGone());
        }

        ASSERT_EQ(cycled.Connect(reader), 0u);
        // Taken while connected and compared in the same state after five cycles, so a descriptor
        // leaked by each reconnect would show.
        const long nWhileConnected = DescriptorCount();
        for (int i = 0; i < 5; ++i)
        {
            ASSERT_EQ(cycled.Disconnect(), 0u);
            EXPECT_TRUE(threadsAreGone());
            ASSERT_EQ(cycled.Connect(reader), 0u);
        }
        EXPECT_EQ(DescriptorCount(), nWhileConnected);
    }
    // The handle left its scope still connected, so its destruction alone had to release the
    // privilege, the threads and the descriptors.
    EXPECT_EQ(reader.Privilege(), 0u);
    EXPECT_TRUE(threadsAreGone());
    EXPECT_EQ(DescriptorCount(), nDescriptors);
}

}  // namespace
