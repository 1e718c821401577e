#pragma once

#include "Modules/ProtocolManager/Base/DeviceRecords.h"
#include "Modules/ProtocolManager/Stream/FrameRecords.h"
#include "ZQGigEVision.h"
#include "ZqLynsor.h"

struct ZQ_LYNSOR_ENUM_ENTRY;
struct ZQ_LYNSOR_ENUM_VALUE_EX;
struct ZQ_LYNSOR_NODE_ERROR_LIST;

namespace nsZqLynsor {

class CInterface
{
public:
    virtual ~CInterface() = default;
    virtual const char* GetClassName() const = 0;
};

/**
 * One device, whatever its transport layer: all that the business layer knows of it.
 *
 * An operation returns a ZQ_LYNSOR_E_* status unless it says otherwise. A null pointer gives ZQ_LYNSOR_E_PARAMETER,
 * then a missing device (before InitDevice) gives ZQ_LYNSOR_E_CALLORDER.
 *
 * The caller serialises its calls, except GetImageBuffer, FreeImageBuffer and GetFileAccessProgress: those may run
 * beside anything but InitDevice and DeInitDevice.
 */
class CPMInterface : public CInterface
{
public:
    const char* GetClassName() const override { return "CPMInterface"; }

    /// A version number, not a status.
    virtual uint32_t GetSDKVersion() = 0;

    // Life cycle. DeInitDevice closes an open device.
    virtual uint32_t InitDevice(const ZQ_JT_DEVICE_INFO* pDevInfo) = 0;
    virtual uint32_t DeInitDevice() = 0;
    /// pSwitchoverKey is a key in privilege modes 2, 4 and 6, and the login record in mode 8.
    virtual uint32_t OpenDevice(uint32_t nConnectMode, uint32_t nPrivilegeMode, void* pSwitchoverKey) = 0;
    /// Only connects, which is all that DeviceUpgrade and GetUpgradeProcess need. CloseDevice ends it.
    virtual uint32_t OpenDeviceForUpgrade(uint32_t nConnectMode, uint32_t nPrivilegeMode, void* pSwitchoverKey) = 0;
    virtual uint32_t CloseDevice() = 0;
    virtual bool IsDeviceConnected() = 0;
    virtual uint32_t GetDeviceInfo(ZQ_JT_DEVICE_INFO* pDevInfo) = 0;

    // The device's accounts.
    virtual uint32_t ActivateDevice(const char* pUserName, const char* pPassword) = 0;
    virtual uint32_t DeactivateDevice(const char* pUserName, const char* pPassword) = 0;
    virtual uint32_t DeviceAuthorization(uint32_t nMode, const char* pUserName, const char* pPassword) = 0;
    virtual uint32_t GetDeviceAuthFailedInfo(ZQ_GIGE_AUTH_FAILED_INFO* pInfo) = 0;
    virtual uint32_t ChangePassword(const char* pUserName, const char* pOldPassword, const char* pNewPassword) = 0;
    virtual uint32_t GetDeviceCode(char* pCode, uint32_t nBufferSize, uint32_t* pnCodeLen) = 0;
    virtual uint32_t ResetPassword(const char* pNewPassword, const char* pResetWord) = 0;
    virtual uint32_t SetAreaInfoConfig(uint32_t nAddress, uint32_t nValue) = 0;

    // Grabbing. SetAcquisitionInfo comes after every open. It and StartGrabbing take back the frames still lent, so
    // the threads that fetch frames must have ended before either.
    virtual uint32_t SetAcquisitionInfo(const ZQ_LYNSOR_ACQUISITION_INFO* pInfo) = 0;
    virtual uint32_t GetStreamChannelDestinationPort(uint32_t nChannel, uint16_t* pnPort) = 0;
    virtual uint32_t StartGrabbing() = 0;
    /// Leaves the stream stopped whatever it returns, and wakes every GetImageBuffer.
    virtual uint32_t StopGrabbing() = 0;
    /// Lends the oldest frame of a channel. From a stop until the next start it fails without waiting.
    virtual uint32_t GetImageBuffer(ZQ_LYNSOR_FRAME_OUT* pFrame, uint32_t nChannel, uint32_t nTimeoutMs) = 0;
    virtual uint32_t FreeImageBuffer(ZQ_LYNSOR_FRAME_OUT* pFrame, uint32_t nChannel) = 0;
    virtual uint32_t ClearImageBuffer() = 0;
    virtual uint32_t GetValidImageNum(uint32_t* pnCount) = 0;
    /// How many frames a channel queues, from the next open on.
    virtual uint32_t SetFrameNodeNum(uint32_t nCount) = 0;
    virtual uint32_t SetGrabStrategy(uint32_t nStrategy) = 0;
    virtual uint32_t SetOutputQueueSize(uint32_t nSize) = 0;
    virtual uint32_t GetPayloadSize(uint64_t* pnPayloadSize, uint32_t* pnAlignment) = 0;
    virtual uint32_t RegisterBuffer(void* pBuffer, uint64_t nLength, void* pUser) = 0;
    virtual uint32_t UnRegisterBuffer(void* pBuffer) = 0;

    // Features, by node name.
    virtual uint32_t GetIntValue(const char* pName, ZQ_LYNSOR_INT_VALUE_EX* pValue) = 0;
    virtual uint32_t SetIntValue(const char* pName, int64_t nValue) = 0;
    virtual uint32_t GetEnumValue(const char* pName, ZQ_LYNSOR_ENUM_VALUE* pValue) = 0;
    virtual uint32_t GetEnumValueEx(const char* pName, ZQ_LYNSOR_ENUM_VALUE_EX* pValue) = 0;
    virtual uint32_t SetEnumValue(const char* pName, uint32_t nValue) = 0;
    virtual uint32_t GetEnumEntrySymbolic(const char* pName, ZQ_LYNSOR_ENUM_ENTRY* pEntry) = 0;
    virtual uint32_t SetEnumValueByString(const char* pName, const char* pEntryName) = 0;
    virtual uint32_t GetFloatValue(const char* pName, ZQ_LYNSOR_FLOAT_VALUE* pValue) = 0;
    virtual uint32_t SetFloatValue(const char* pName, float fValue) = 0;
    virtual uint32_t GetBoolValue(const char* pName, bool* pbValue) = 0;
    virtual uint32_t SetBoolValue(const char* pName, bool bValue) = 0;
    virtual uint32_t GetStringValue(const char* pName, ZQ_LYNSOR_STRING_VALUE* pValue) = 0;
    virtual uint32_t GetStringValueEx(const char* pName, ZQ_LYNSOR_STRING_VALUE_EX* pValue) = 0;
    virtual uint32_t SetStringValue(const char* pName, const char* pValue) = 0;
    virtual uint32_t SetCommandValue(const char* pName) = 0;
    virtual uint32_t GetNodeAccessMode(const char* pName, uint32_t* pnMode) = 0;
    virtual uint32_t GetNodeInterfaceType(const char* pName, uint32_t* pnType) = 0;
    virtual uint32_t InvalidateNodes() = 0;
    virtual uint32_t GetGenICamXML(void* pBuffer, uint32_t nBufferSize, uint32_t* pnLength) = 0;

    // Device memory, most significant byte first.
    virtual uint32_t ReadMemory(void* pBuffer, int64_t nAddress, int64_t nLength) = 0;
    virtual uint32_t WriteMemory(const void* pBuffer, int64_t nAddress, int64_t nLength) = 0;

    // Feature sets, device files and firmware.
    virtual uint32_t FeatureSave(const char* pFileName) = 0;
    virtual uint32_t FeatureLoad(const char* pFileName) = 0;
    virtual uint32_t FeatureLoadEx(const char* pFileName, ZQ_LYNSOR_NODE_ERROR_LIST* pErrors) = 0;
    virtual uint32_t FileAccessRead(const ZQ_JT_FILE_NAMES* pFiles) = 0;
    virtual uint32_t FileAccessReadEx(ZQ_LYNSOR_FILE_ACCESS* pFile) = 0;
    virtual uint32_t FileAccessReadExTcp(ZQ_LYNSOR_FILE_ACCESS* pFile) = 0;
    virtual uint32_t FileAccessWrite(const ZQ_JT_FILE_NAMES* pFiles) = 0;
    virtual uint32_t FileAccessWriteEx(ZQ_LYNSOR_FILE_ACCESS* pFile) = 0;
    virtual uint32_t FileAccessWriteExTcp(ZQ_LYNSOR_FILE_ACCESS* pFile) = 0;
    virtual uint32_t GetFileAccessProgress(ZQ_LYNSOR_FILE_ACCESS_PROGRESS* pProgress) = 0;
    virtual uint32_t DeviceUpgrade(const char* pFilePath) = 0;
    virtual uint32_t GetUpgradeProcess(uint32_t* pnPercent) = 0;

    // Callbacks, which run on the transport library's threads.
    virtual uint32_t RegisterExceptionCallBack(ZQ_GIGE_ExceptionCallBack pfnCallBack, void* pUser) = 0;
    virtual uint32_t RegisterAllEventCallBack(ZQ_GIGE_EventCallBack pfnCallBack, void* pUser) = 0;
    virtual uint32_t RegisterEventCallBackEx(const char* pName, ZQ_GIGE_EventCallBack pfnCallBack, void* pUser) = 0;
    virtual uint32_t RegisterTriggerCallBack(ZQ_GIGE_TriggerCallBack pfnCallBack, void* pUser) = 0;

    // Addressing.
    virtual uint32_t ForceIp(uint32_t nIp, uint32_t nSubNetMask, uint32_t nDefaultGateway) = 0;
    /// A closed device is connected for the one write, with the given modes and key.
    virtual uint32_t SetIpConfig(uint32_t nConnectMode, uint32_t nIpConfig, uint32_t nPrivilegeMode,
                                 void* pSwitchoverKey) = 0;

    // Transport settings and statistics.
    virtual uint32_t SetNetTransMode(uint32_t nMode) = 0;
    virtual uint32_t GetNetTransInfo(ZQ_JT_NET_TRANS_INFO* pInfo) = 0;
    virtual uint32_t GetAllMatchInfo(ZQ_JT_MATCH_INFO* pInfo) = 0;
    virtual uint32_t SetGvspTimeout(uint32_t nMillisec) = 0;
    virtual uint32_t GetGvspTimeout(uint32_t* pnMillisec) = 0;
    virtual uint32_t SetGvcpTimeout(uint32_t nMillisec) = 0;
    virtual uint32_t GetGvcpTimeout(uint32_t* pnMillisec) = 0;
    virtual uint32_t SetRetryGvcpTimes(uint32_t nTimes) = 0;
    virtual uint32_t GetRetryGvcpTimes(uint32_t* pnTimes) = 0;
    /// The size in bytes, or 0xFFFFFFFF while the device is closed or grabbing.
    virtual uint32_t GetOptimalPacketSize() = 0;
    virtual uint32_t SetResendEnable(uint32_t bEnable, uint32_t nMaxPercent, uint32_t nTimeoutMs) = 0;
    virtual uint32_t SetResendMaxRetryTimes(uint32_t nTimes) = 0;
    virtual uint32_t GetResendMaxRetryTimes(uint32_t* pnTimes) = 0;
    virtual uint32_t SetResendTimeInterval(uint32_t nMillisec) = 0;
    virtual uint32_t GetResendTimeInterval(uint32_t* pnMillisec) = 0;
    virtual uint32_t SetTransmissionType(const ZQ_JT_TRANSMISSION_TYPE* pType) = 0;

    // These need no device.
    virtual uint32_t SetDiscoveryBroadcastAck(uint32_t bBroadcast) = 0;
    virtual uint32_t IssueActionCommand(const ZQ_JT_ACTION_CMD_INFO* pAction,
                                        ZQ_JT_ACTION_CMD_RESULT_LIST* pResults) = 0;
    virtual uint32_t GetMulticastStatus(const ZQ_JT_DEVICE_INFO* pDevInfo, bool* pbMulticast) = 0;
};

}  // namespace nsZqLynsor
