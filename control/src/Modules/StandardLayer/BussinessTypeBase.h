#pragma once

#include "Modules/StandardLayer/Callbacks.h"
#include "ZqLynsor.h"
#include "common/AlignedBuffer.h"
#include "common/HandleGate.h"

#include <functional>
#include <string>

namespace nsZqLynsor {
class CPMInterface;
}

// The application's callbacks by the threads they run on, as CHandleGate tells them apart. A destroy waits for all.
constexpr CHandleGate::Kinds kResultCallbacks = 0x1;     ///< Image and channel id: an open and a start join these.
constexpr CHandleGate::Kinds kTransportCallbacks = 0x2;  ///< Event and trigger: an open and a close may join these.
constexpr CHandleGate::Kinds kExceptionCallback = 0x4;   ///< Its thread is let go when it destroys the handle itself.

/// The room that a queued frame has for its image until a larger one comes.
constexpr uint32_t kQueuedImageSize = 0x200000;

/// "Model(serial number)", by which log lines name a device.
std::string MakeDeviceId(const ZQ_LYNSOR_DEVICE_INFO& info);

/// The key with which a device that refused a request is asked again. Its low 16 bits go on the wire.
uint32_t MakeSwitchoverKey(const ZQ_LYNSOR_DEVICE_INFO& info);

/**
 * A device as one kind of application sees it. The operations that all kinds share are here; a kind offers of the
 * virtual ones what it overrides.
 *
 * The caller holds the handle's gate, except for the polls and GetFileAccessProgress.
 */
class CBussinessTypeBase
{
public:
    /// Gets a polled frame while its queue is locked. It may swap the image for another buffer, not for an empty one.
    using FrameTaker = std::function<void(CAlignedBuffer& image, const ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame)>;

    /// Works on a frame on its receive thread, just before an image callback gets it.
    struct ImageCallbackStep
    {
        ZQ_LYNSOR_ImageCallBack pfnStep = nullptr;
        void* pUser = nullptr;
    };

    explicit CBussinessTypeBase(CHandleGate& gate) : m_gate(gate) {}
    virtual ~CBussinessTypeBase();

    // The caller holds the enumeration mutex for the first two.
    static uint32_t EnumDevices(ZQ_LYNSOR_DEVICE_INFO_LIST* pstDevList, uint32_t nTLayerType, uint32_t nDeviceClass);
    static uint32_t SetEnumDevTimeout(uint32_t nTimeoutMs);
    static bool IsDeviceAccessible(const ZQ_LYNSOR_DEVICE_INFO* pstDevInfo, uint32_t nAccessMode);

    virtual uint32_t Init(const ZQ_LYNSOR_DEVICE_INFO&) { return ZQ_LYNSOR_E_SUPPORT; }
    virtual uint32_t OpenDevice(ZQ_LYNSOR_OPEN_PARAM) { return ZQ_LYNSOR_E_SUPPORT; }
    virtual uint32_t CloseDevice() { return ZQ_LYNSOR_E_SUPPORT; }
    virtual uint32_t StartGrabbing() { return ZQ_LYNSOR_E_SUPPORT; }
    virtual uint32_t StopGrabbing() { return ZQ_LYNSOR_E_SUPPORT; }
    virtual uint32_t RegisterChannelIdCallBack(ZQ_LYNSOR_ChannelIDCallBack, void*) { return ZQ_LYNSOR_E_SUPPORT; }
    virtual uint32_t SetFastQuit(bool) { return ZQ_LYNSOR_E_SUPPORT; }
    virtual uint32_t GetOneFrameTimeout(const FrameTaker&, uint32_t) { return ZQ_LYNSOR_E_SUPPORT; }
    virtual uint32_t GetOneFrameTimeoutByChannel(const FrameTaker&, uint32_t, uint32_t) { return ZQ_LYNSOR_E_SUPPORT; }
    virtual uint32_t RegisterImageCallBack(ZQ_LYNSOR_ImageCallBack, void*) { return ZQ_LYNSOR_E_SUPPORT; }
    virtual uint32_t RegisterImageCallBackByChannel(uint32_t, ZQ_LYNSOR_ImageCallBack, void*)
    {
        return ZQ_LYNSOR_E_SUPPORT;
    }

    /// Set it before the first open: the receive threads read it without a lock, several at once.
    void SetImageCallbackStep(ImageCallbackStep step) { m_imageCallbackStep = step; }

    /// The result channels that the last open found; not a status.
    virtual uint32_t GetChannelCount() const { return 0; }

    uint32_t GetDeviceInfo(ZQ_LYNSOR_DEVICE_INFO* pstDevInfo);
    uint32_t SetFrameNodeNum(uint32_t nNodeNum);

    uint32_t ActivateDevice(const char* pUserName, const char* pPassword);
    uint32_t DeactivateDevice(const char* pUserName, const char* pPassword);
    uint32_t DeviceAuthorization(uint32_t nMode, const char* pUserName, const char* pPassword);
    uint32_t GetDeviceAuthFailedInfo(ZQ_LYNSOR_AUTH_FAILED_INFO* pstInfo);
    uint32_t ChangePassword(const char* pUserName, const char* pOldPassword, const char* pNewPassword);
    uint32_t GetDeviceCode(char* pDeviceCode, uint32_t nBufferSize, uint32_t* pnCodeLen);
    uint32_t ResetPassword(const char* pNewPassword, const char* pResetWord);
    uint32_t SetAreaInfoConfig(uint32_t nAreaAddress, uint32_t nAreaValue);

    uint32_t GetIntValue(const char* pName, ZQ_LYNSOR_INT_VALUE_EX* pstValue);
    uint32_t SetIntValue(const char* pName, int64_t nValue);
    uint32_t GetFloatValue(const char* pName, ZQ_LYNSOR_FLOAT_VALUE* pstValue);
    uint32_t SetFloatValue(const char* pName, float fValue);
    uint32_t GetBoolValue(const char* pName, bool* pbValue);
    uint32_t SetBoolValue(const char* pName, bool bValue);
    uint32_t GetEnumValue(const char* pName, ZQ_LYNSOR_ENUM_VALUE* pstValue);
    uint32_t SetEnumValue(const char* pName, uint32_t nValue);
    uint32_t SetEnumValueByString(const char* pName, const char* pEntryName);
    uint32_t GetStringValue(const char* pName, ZQ_LYNSOR_STRING_VALUE* pstValue);
    uint32_t GetStringValueEx(const char* pName, ZQ_LYNSOR_STRING_VALUE_EX* pstValue);
    uint32_t SetStringValue(const char* pName, const char* pValue);
    uint32_t SetCommandValue(const char* pName);
    uint32_t GetNodeAccessMode(const char* pName, uint32_t* pnAccessMode);
    uint32_t GetNodeInterfaceType(const char* pName, uint32_t* pnInterfaceType);
    uint32_t InvalidateNodes();
    uint32_t GetGenICamXML(unsigned char* pBuffer, uint32_t nBufferSize, uint32_t* pnDataLen);

    uint32_t ReadMemory(void* pBuffer, int64_t nAddress, int64_t nLength);
    uint32_t WriteMemory(const void* pBuffer, int64_t nAddress, int64_t nLength);
    uint32_t GetOptimalPacketSize();
    uint32_t ForceIp(uint32_t nIp, uint32_t nSubnetMask, uint32_t nDefaultGateway);
    uint32_t SetIpConfig(uint32_t nType);
    uint32_t SetGvcpTimeout(uint32_t nTimeoutMs);
    uint32_t GetGvcpTimeout(uint32_t* pnTimeoutMs);

    uint32_t FileAccessRead(ZQ_LYNSOR_FILE_ACCESS* pstFile);
    uint32_t FileAccessWrite(ZQ_LYNSOR_FILE_ACCESS* pstFile);
    uint32_t GetFileAccessProgress(ZQ_LYNSOR_FILE_ACCESS_PROGRESS* pstProgress);

    /// An upgrade has a connection of its own, without features or results.
    uint32_t OpenDeviceForUpgrade();
    uint32_t CloseDeviceAfterUpgrade();
    uint32_t DeviceUpgrade(const char* pFilePath);
    uint32_t GetUpgradeProcess(uint32_t* pnProgress);

    uint32_t RegisterExceptionCallBack(ZQ_LYNSOR_ExceptionCallBack pfnCallBack, void* pUser);
    uint32_t RegisterAllEventCallBack(ZQ_LYNSOR_EventCallBack pfnCallBack, void* pUser);
    uint32_t RegisterTriggerCallBack(ZQ_LYNSOR_TriggerCallBack pfnCallBack, void* pUser);

protected:
    /// The only way in which this library connects: logins are by challenge, never in the clear.
    static constexpr uint32_t kConnectMode = 0;

    uint32_t InitDevice(const ZQ_LYNSOR_DEVICE_INFO& info);

    CHandleGate& m_gate;
    nsZqLynsor::CPMInterface* m_pDevice = nullptr;  ///< Owned; goes back to its factory.
    uint32_t m_nFrameNodeNum = 3;
    ZQ_LYNSOR_DEVICE_INFO m_stDevInfo{};
    std::string m_strDevID;
    std::string m_strSerialNumber;
    ImageCallbackStep m_imageCallbackStep;

private:
    struct Operation;

    template <typename... Params, typename... Args>
    uint32_t Forward(Operation operation, uint32_t (nsZqLynsor::CPMInterface::*pfnMethod)(Params...), Args... args);

    static void VirtualExceptionCallBack(uint32_t nMsgType, void* pUser);
    static void VirtualAllEventCallBack(ZQ_LYNSOR_EVENT_INFO* pstEvent, void* pUser);
    static void VirtualTriggerCallBack(ZQ_LYNSOR_TRIGGER_INFO* pstTrigger, void* pUser);

    CCallbackSlot<ZQ_LYNSOR_ExceptionCallBack> m_cbException;
    CCallbackSlot<ZQ_LYNSOR_EventCallBack> m_cbEvent;
    CCallbackSlot<ZQ_LYNSOR_TriggerCallBack> m_cbTrigger;
};
