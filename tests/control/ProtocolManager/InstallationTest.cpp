// What the control library finds in its own folder: the transport library and "CommonParameters.ini".
#include "DeviceFixture.h"
#include "Modules/ProtocolManager/Discovery/EnumManager.h"
#include "Modules/ProtocolManager/LoadLibrary/GigELoadLibrary.h"
#include "Modules/ProtocolManager/System/SystemManager.h"
#include "common/Utilities.h"
#include "support/TempFolder.h"

#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

using namespace nsZqLynsor;
namespace fs = std::filesystem;

namespace {

/// Tests run side by side, so each of these runs again as a program in a folder of its own.
class Installation : public testing::Test
{
protected:
    /// False in the outer run, which only waits for the verdict of the inner one.
    bool InOwnFolder()
    {
        // The variable is inherited by the child process and tells the inner run from the outer
        // one.
        constexpr const char* kMarker = "ZQ_TEST_IN_OWN_FOLDER";
        if (std::getenv(kMarker))
        {
            // Set only in the inner run, so the methods that build paths from it may be called
            // only after this one has returned true. File names are appended directly to it.
            GetModulePath(m_folder);
            return true;
        }

        const TempFolder folder;
        std::string program = folder / "program";
        // Restricts the child to the very test that is running now.
        std::string filter = "--gtest_filter=Installation.";
        filter += testing::UnitTest::GetInstance()->current_test_info()->name();
        // The link is resolved first, because /proc/self stands for whichever process looks at it.
        fs::create_symlink(fs::read_symlink("/proc/self/exe"), program);

        char* arguments[] = {program.data(), filter.data(), nullptr};
        pid_t child = 0;
        // Starts as a failure, so a child that could not be spawned fails the expectation below. A
        // wait status of 0 means a normal exit with code 0; a crash gives another value.
        int nStatus = -1;
        setenv(kMarker, "1", 1);
        if (posix_spawn(&child, arguments[0], nullptr, nullptr, arguments, environ) == 0)
            waitpid(child, &nStatus, 0);
        // Other tests in this process would otherwise take themselves for the inner run.
        unsetenv(kMarker);
        EXPECT_EQ(nStatus, 0);
        return false;
    }

    void InstallTransport() const
    {
        fs::create_symlink(ZQ_LIBRARY_DIR "/libZQGigEVision.so", m_folder + "libZQGigEVision.so");
    }

    /// As at the next start of the application.
    void Configure(const std::string& text) const
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the next line runs.
        std::ofstream(m_folder + "CommonParameters.ini") << text;
        // Without this, values read for an earlier case could stay in force.
        SystemManager::DeInit(false);
    }

private:
    std::string m_folder;
};

// Takes a pointer to one of the interface's getters, so a single helper serves all the numeric
// settings.
uint32_t Get(const Device& device, uint32_t (CPMInterface::*getter)(uint32_t*))
{
    uint32_t nValue = 0;
    EXPECT_EQ((*device.pInterface.*getter)(&nValue), kOk);
    return nValue;
}

/// The transport library refuses an output queue as a bad parameter exactly when it is longer than its node count.
uint32_t TransportNodeCount(const Device& device)
{
    EXPECT_EQ(device->SetGrabStrategy(2), kOk);
    // Tries lengths from 1 upwards and keeps the last one that was not refused: with three nodes,
    // 4 is the first bad length and the result is 3. The limit of 100 ends the search if nothing
    // is ever refused.
    uint32_t nCount = 0;
    while (nCount < 100 && device->SetOutputQueueSize(nCount + 1) != ZQ_LYNSOR_E_PARAMETER)
        ++nCount;
    return nCount;
}

TEST_F(Installation, MissingTransportLibraryIsFoundOnceItIsThere)
{
    if (!InOwnFolder())
        return;
    const sim::CReader reader;
    const ZQ_JT_DEVICE_INFO record = RecordOf(reader);
    const auto pInterface = MakeInterface();
    ZQ_JT_DEVICE_INFO_LIST list{};

    // Without the library each call fails in its own way: most report the load error, and the
    // accessibility query simply says no.
    EXPECT_EQ(EnumManager::EnumDevices(kTransportLayerGigE, kEnumMaskStandard, &list), ZQ_LYNSOR_E_LOADLIB);
    EXPECT_EQ(EnumManager::SetEnumDevTimeout(kTransportLayerGigE, 50), ZQ_LYNSOR_E_LOADLIB);
    EXPECT_FALSE(EnumManager::IsDeviceAccessible(kTransportLayerGigE, &record, ZQ_GIGE_ACCESS_EXCLUSIVE));
    EXPECT_EQ(pInterface->InitDevice(&record), ZQ_LYNSOR_E_LOADLIB);

    // The process keeps running, so the earlier failed attempts must not be remembered. The same
    // interface object that failed to initialise is used again.
    InstallTransport();
    EXPECT_EQ(EnumManager::EnumDevices(kTransportLayerGigE, kEnumMaskStandard, &list), kOk);
    EXPECT_EQ(pInterface->InitDevice(&record), kOk);
    EXPECT_EQ(pInterface->OpenDevice(ZQ_GIGE_CONNECT_NORMAL, ZQ_GIGE_ACCESS_EXCLUSIVE, nullptr), kOk);

    EXPECT_EQ(pInterface->DeInitDevice(), kOk);
    // The device is released first, since this unloads the library. Afterwards the wrappers answer
    // by their return type: an error code, a null pointer or false.
    SystemManager::DeInit(true);
    EXPECT_EQ(gige::ZQ_GIGE_SetEnumDevTimeout(50), ZQ_LYNSOR_E_LOADLIB);
    EXPECT_EQ(gige::ZQ_GIGE_CreateNetObject(true, 0), nullptr);
    EXPECT_FALSE(gige::ZQ_GIGE_IsDeviceConnected(nullptr));
}

TEST_F(Installation, IniValuesReachTheTransportLibraryAndBadOnesAreSkipped)
{
    if (!InOwnFolder())
        return;
    InstallTransport();

    // Node count, command time-out, stream time-out, command retries, resend retries, resend interval.
    using Settings = std::array<uint32_t, 6>;
    constexpr Settings kDefaults = {3, 500, 30, 3, 20, 10};
    // The third case exceeds two limits by one, as 10000 and 100 are still accepted, and has
    // ImageNodeNum in the wrong section; the good stream time-out between them is still taken. In
    // the last case 4294967297 would wrap to 1 in 32 bits.
    const std::pair<const char*, Settings> cases[] = {
        {"", kDefaults},
        {"[COMMON]\nImageNodeNum=7\n[GIGE]\nGvcpTimeout=10000\nGvspTimeout=77\nRetryGvcpTimes=100\n"
         "ResendMaxRetryTimes=5\nResendTimeInterval=6\n",
         {7, 10000, 77, 100, 5, 6}},
        {"[GIGE]\r\nGvcpTimeout=10001\r\nRetryGvcpTimes=101\r\nGvspTimeout=40\r\nImageNodeNum=7\r\n",
         {3, 500, 40, 3, 20, 10}},
        {"[COMMON]\nImageNodeNum=-1\n[GIGE]\nGvcpTimeout=-5\nGvspTimeout=-5\nRetryGvcpTimes=many\n"
         "ResendMaxRetryTimes=-1\nResendTimeInterval=4294967297\n",
         kDefaults},
    };
    for (const auto& [pText, expected] : cases)
    {
        // Comes before the device is built, so that the device starts out with the new text.
        Configure(pText);
        const Device device;
        ASSERT_EQ(device.Open(), kOk);
        const Settings actual = {TransportNodeCount(device),
                                 Get(device, &CPMInterface::GetGvcpTimeout),
                                 Get(device, &CPMInterface::GetGvspTimeout),
                                 Get(device, &CPMInterface::GetRetryGvcpTimes),
                                 Get(device, &CPMInterface::GetResendMaxRetryTimes),
                                 Get(device, &CPMInterface::GetResendTimeInterval)};
        EXPECT_EQ(actual, expected) << pText;
    }

    Configure("[COMMON]\nImageNodeNum=7\n");
    const Device device;
    ASSERT_EQ(device->SetFrameNodeNum(3), kOk);
    ASSERT_EQ(device.Open(), kOk);
    EXPECT_EQ(TransportNodeCount(device), 3u) << "The application's count wins, even when it is the default.";
}

TEST(ConfigManager, EitherResendKeyEnablesResendWithADefaultForTheOther)
{
    using Call = std::array<uint32_t, 3>;
    static std::optional<Call> call;
    // Replaces the transport function with a recorder. The lambda captures nothing, which is why
    // `call` is static.
    gige::ZQ_GIGE_SetResendEnable.Bind([](void*, uint32_t bEnable, uint32_t nPercent, uint32_t nTimeoutMs) {
        call = {bEnable, nPercent, nTimeoutMs};
        return kOk;
    });

    // A percentage alone brings a time-out of 50, and a time-out alone brings 10 percent. A
    // percentage of 150 prevents the whole call, even though the time-out beside it is good.
    const std::pair<CommonParameters, std::optional<Call>> cases[] = {
        {{}, std::nullopt},
        {{.nMaxResendPercent = 30}, Call{1, 30, 50}},
        {{.nResendTimeout = 80}, Call{1, 10, 80}},
        {{.nMaxResendPercent = 150, .nResendTimeout = 80}, std::nullopt},
    };
    for (const auto& [parameters, expected] : cases)
    {
        call.reset();
        ConfigManager::Apply(parameters, nullptr);
        EXPECT_EQ(call, expected);
    }
    // Removes the recorder, so that later tests in this process do not reach it.
    UnloadGigEAllFunctions();
}

}  // namespace
