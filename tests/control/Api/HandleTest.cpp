// What every call checks before it does any work.
#include "control/Api/Belt.h"
#include "support/OfflineHandle.h"

namespace {

// The state in which a call is accepted, from which the test picks a handle in the wrong state. A
// call marked Nothing is not tried against a wrong state at all.
enum class Needs
{
    Nothing,
    Closed,
    Open,
    Grabbing,
};

/// A call whose second argument stands for each pointer that it requires.
struct Call
{
    const char* pText;
    Needs needs;
    std::function<uint32_t(void* h, char* p)> run;

    // The text is the macro's stringized argument, so GetIntValue(h, "Name", P(p)) counts as
    // taking a pointer and CloseDevice(h) does not. A literal nullptr does not count either, so a
    // required pointer must be written P(p) to get its null check.
    bool TakesPointer() const { return std::string_view(pText).find("(p)") != std::string_view::npos; }
};

/// Converts to any kind of pointer.
struct Pointer
{
    void* pData;

    // T is deduced from the parameter, so the same P(p) fits a struct, a string or an output
    // argument without a cast in the table.
    template <typename T>
    operator T*() const
    {
        return static_cast<T*>(pData);
    }
};

void IgnoreImage(unsigned char*, FrameInfo*, void*) {}

// The call must begin with the function's name without its prefix, because ## joins the prefix to
// the first token, and it uses the lambda's parameters h and p. CALL(Open, CloseDevice(h)) gives
// the text "CloseDevice(h)", Needs::Open and a lambda that returns ZQ_LYNSOR_CloseDevice(h).
#define CALL(needs, call)                                                                                              \
    {                                                                                                                  \
#call, Needs::needs, [](void* h, [[maybe_unused]] char* p) { return ZQ_LYNSOR_##call; }                        \
    }
using P = Pointer;

// clang-format off
const Call kCalls[] = {
    CALL(Nothing, SetConfig(h, P(p))),
    CALL(Nothing, GetDeviceInfo(h, P(p))),
    CALL(Nothing, SetFastQuit(h, false)),
    CALL(Nothing, SaveImage(h, P(p))),
    CALL(Nothing, SetAlgorithmEnable(h, 0)),
    CALL(Nothing, GetAlgorithmResult(h, P(p), P(p), 0)),
    CALL(Nothing, Algorithm_SetIntValue(h, P(p), 0, 0)),
    CALL(Nothing, Algorithm_GetIntValue(h, "Key", P(p), 0)),
    CALL(Nothing, ActivateDevice(h, "admin", P(p))),
    CALL(Nothing, DeactivateDevice(h, P(p), "secret")),
    CALL(Nothing, GetDeviceAuthFailedInfo(h, P(p))),
    CALL(Closed, OpenDevice(h, {ZQ_LYNSOR_ACCESS_EXCLUSIVE})),
    CALL(Closed, SetFrameNodeNum(h, 3)),
    CALL(Closed, GIGE_ForceIp(h, 1, 2, 3)),
    CALL(Closed, GIGE_SetIpConfig(h, ZQ_LYNSOR_IP_CFG_DHCP)),
    CALL(Closed, StartUpgradeDevice(h, P(p))),
    CALL(Closed, GetDeviceCode(h, P(p), 8, P(p))),
    CALL(Closed, ResetPassword(h, P(p), P(p))),
    CALL(Closed, SetAreaInfoConfig(h, 4, 5)),
    CALL(Closed, DeviceAuthorization(h, ZQ_LYNSOR_AUTH_UPGRADE, P(p), P(p))),
    CALL(Open, CloseDevice(h)),
    CALL(Open, StartGrabbing(h)),
    CALL(Open, ChangePassword(h, "admin", "old", "new")),
    CALL(Open, RegisterImageCallBackForCodeReader(h, IgnoreImage, nullptr)),
    CALL(Open, MSC_RegisterImageCallBackForCodeReader(h, 0, IgnoreImage, nullptr)),
    CALL(Open, RegisterExceptionCallBack(h, nullptr, nullptr)),
    CALL(Open, RegisterTriggerCallBack(h, nullptr, nullptr)),
    CALL(Open, RegisterChannelIDCallBack(h, nullptr, nullptr)),
    CALL(Open, RegisterAllEventCallBack(h, nullptr, nullptr)),
    CALL(Open, GetIntValue(h, "Name", P(p))),
    CALL(Open, SetIntValue(h, P(p), 0)),
    CALL(Open, GetFloatValue(h, "Name", P(p))),
    CALL(Open, SetFloatValue(h, P(p), 0)),
    CALL(Open, GetBoolValue(h, "Name", P(p))),
    CALL(Open, SetBoolValue(h, P(p), true)),
    CALL(Open, GetEnumValue(h, "Name", P(p))),
    CALL(Open, SetEnumValue(h, P(p), 0)),
    CALL(Open, SetEnumValueByString(h, "Name", P(p))),
    CALL(Open, GetStringValue(h, "Name", P(p))),
    CALL(Open, GetStringValueEx(h, "Name", P(p))),
    CALL(Open, SetStringValue(h, "Name", P(p))),
    CALL(Open, SetCommandValue(h, P(p))),
    CALL(Open, XML_GetNodeAccessMode(h, "Name", P(p))),
    CALL(Open, XML_GetNodeInterfaceType(h, "Name", P(p))),
    CALL(Open, XML_GetGenICamXML(h, P(p), 8, P(p))),
    CALL(Open, InvalidateNodes(h)),
    CALL(Open, ReadMemory(h, P(p), 0, 4)),
    CALL(Open, WriteMemory(h, P(p), 0, 4)),
    CALL(Open, GetOptimalPacketSize(h)),
    CALL(Open, GIGE_SetGvcpTimeout(h, 100)),
    CALL(Open, GIGE_GetGvcpTimeout(h, P(p))),
    CALL(Open, FileAccessRead(h, P(p))),
    CALL(Open, FileAccessWrite(h, P(p))),
    CALL(Open, GetFileAccessProgress(h, P(p))),
    CALL(Open, GetUpgradeProcess(h, P(p))),
    CALL(Grabbing, StopGrabbing(h)),
    CALL(Grabbing, GetOneFrameTimeoutForCodeReader(h, P(p), P(p), 0)),
    CALL(Grabbing, MSC_GetOneFrameTimeoutForCodeReader(h, P(p), P(p), 0, 0)),
};
// clang-format on

TEST(Handles, EveryCallChecksItsHandleItsPointersAndTheState)
{
    const sim::CReader reader;
    const ReaderHandle open(reader);
    ASSERT_OK(open.Open());
    const OfflineHandle closed;
    // The temporary ends with this statement, so the variable keeps the value of a handle that no
    // longer exists.
    void* const destroyed = OfflineHandle();
    // Zeroed, aligned storage that passes for whatever struct, buffer or empty string a call
    // wants, so that a null pointer cannot be the cause of a refusal.
    alignas(8) char record[1024] = {};

    for (const Call& call : kCalls)
    {
        SCOPED_TRACE(call.pText);
        // Handle and pointers are both null here, and the handle's error has to win.
        EXPECT_EQ(call.run(nullptr, nullptr), ZQ_LYNSOR_E_HANDLE);
        EXPECT_EQ(call.run(destroyed, record), ZQ_LYNSOR_E_HANDLE);
        // This value was never a handle. A call that dereferenced it before looking it up would
        // crash instead of answering.
        EXPECT_EQ(call.run(reinterpret_cast<void*>(1), record), ZQ_LYNSOR_E_HANDLE);
        if (call.TakesPointer())
        {
            // For a call that needs an open device this handle is also in the wrong state, so
            // pointers must be checked before the state: GetIntValue gives E_PARAMETER here and
            // E_CALLORDER with the record below. A call with two P(p) gets both as null at once.
            EXPECT_EQ(call.run(closed, nullptr), ZQ_LYNSOR_E_PARAMETER);
        }
        if (call.needs != Needs::Nothing)
        {
            // The open handle was never started, so it is unfit for Grabbing as well as for
            // Closed. The cast gives the two operands, which are of different classes, a common
            // type.
            void* const unfit = call.needs == Needs::Open ? static_cast<void*>(closed) : open;
            EXPECT_EQ(call.run(unfit, record), ZQ_LYNSOR_E_CALLORDER);
        }
    }
    EXPECT_EQ(ZQ_LYNSOR_DestroyHandle(destroyed), ZQ_LYNSOR_E_HANDLE);
}

TEST(Handles, OnlyACodeReaderOnGigEGetsOne)
{
    ZQ_LYNSOR_DEVICE_INFO device{{.nTLayerType = ZQ_LYNSOR_GIGE_DEVICE}};
    void* handle = nullptr;
    EXPECT_EQ(ZQ_LYNSOR_CreateHandle(nullptr, &device, 0), ZQ_LYNSOR_E_HANDLE);
    EXPECT_EQ(ZQ_LYNSOR_CreateHandle(&handle, nullptr, 0), ZQ_LYNSOR_E_PARAMETER);
    EXPECT_EQ(ZQ_LYNSOR_CreateHandle(&handle, &device, ZQ_LYNSOR_BUSINESS_SMART_CAMERA), ZQ_LYNSOR_E_SUPPORT);
    EXPECT_EQ(ZQ_LYNSOR_CreateHandle(&handle, &device, 2), ZQ_LYNSOR_E_RESOURCE);
    device.stDevice.nTLayerType = 4;
    EXPECT_EQ(ZQ_LYNSOR_CreateHandle(&handle, &device, 0), ZQ_LYNSOR_E_RESOURCE);
    // None of the refused calls may have written to the output.
    EXPECT_EQ(handle, nullptr);
}

TEST(Handles, FinalizeDestroysThemAndTheLibraryStartsAgain)
{
    EXPECT_OK(ZQ_LYNSOR_Finalize());
    EXPECT_EQ(ZQ_LYNSOR_GetVersion(), 0x1000004u);
    EXPECT_OK(ZQ_LYNSOR_Initialize());
    {
        const OfflineHandle old;
        EXPECT_OK(ZQ_LYNSOR_Finalize());
        EXPECT_EQ(ZQ_LYNSOR_SetFastQuit(old, true), ZQ_LYNSOR_E_HANDLE);
    }
    // The test calls no Initialize after the second Finalize, yet a new handle has to work.
    EXPECT_OK(ZQ_LYNSOR_SetFastQuit(OfflineHandle(), true));
}

TEST(Handles, QueueDepthIsOneToTwelve)
{
    const OfflineHandle handle;
    for (const uint32_t nDepth : {0, 1, 12, 13})
    {
        const ZQ_LYNSOR_CONFIG config{.nFrameNodeNum = nDepth};
        EXPECT_EQ(ZQ_LYNSOR_SetConfig(handle, &config), nDepth <= 12 ? 0 : ZQ_LYNSOR_E_PARAMETER);
        // The remainder is 0 for both 0 and 13, the two depths refused here, while SetConfig above
        // accepts 0.
        EXPECT_EQ(ZQ_LYNSOR_SetFrameNodeNum(handle, nDepth), nDepth % 13 != 0 ? 0 : ZQ_LYNSOR_E_PARAMETER);
    }
}

}  // namespace
