#include "Modules/ProtocolManager/Base/GigEInterface.h"

#include "Modules/ProtocolManager/Device/GigEDevice.h"
#include "Modules/ProtocolManager/Discovery/DeviceEnumManager.h"

namespace nsZqLynsor {
namespace {

constexpr uint32_t kProtocolManagerVersion = 0x2000001;

/// Marks an argument of Forward that must not be null.
template <typename T>
struct Required
{
    T* pointer;
    operator T*() const { return pointer; }
};

template <typename T>
Required(T*) -> Required<T>;

template <typename T>
bool IsMissing(Required<T> argument)
{
    return argument.pointer == nullptr;
}

bool IsMissing(auto)
{
    return false;
}

/// The part of a device that has the operations of a class.
template <typename Part>
Part& PartOf(CGigEDevice& device)
{
    if constexpr (std::is_same_v<Part, CGenICam>)
        return device.GetGenICam();
    else if constexpr (std::is_same_v<Part, CStreamGrab>)
        return device.GetStreamGrab();
    else if constexpr (std::is_same_v<Part, CDeviceEventGrab>)
        return device.GetDeviceEvent();
    else if constexpr (std::is_same_v<Part, CTransportLayer>)
        return device.GetPort();
    else
        return device;
}

class CGigEInterface final : public CPMInterface
{
public:
    uint32_t GetSDKVersion() override { return kProtocolManagerVersion; }

    uint32_t InitDevice(const ZQ_JT_DEVICE_INFO* pDevInfo) override;
    uint32_t DeInitDevice() override;
    uint32_t OpenDevice(uint32_t nConnectMode, uint32_t nPrivilegeMode, void* pSwitchoverKey) override
    {
        return Forward(&CGigEDevice::OpenDevice, nConnectMode, nPrivilegeMode, pSwitchoverKey);
    }
    uint32_t OpenDeviceForUpgrade(uint32_t nConnectMode, uint32_t nPrivilegeMode, void* pSwitchoverKey) override
    {
        return Forward(&CGigEDevice::OpenDeviceForUpgrade, nConnectMode, nPrivilegeMode, pSwitchoverKey);
    }
    uint32_t CloseDevice() override { return Forward(&CGigEDevice::CloseDevice); }
    bool IsDeviceConnected() override { return m_pDevice && m_pDevice->IsDeviceConnected(); }
    uint32_t GetDeviceInfo(ZQ_JT_DEVICE_INFO* pDevInfo) override
    {
        return Forward(&CGigEDevice::GetDeviceInfo, Required{pDevInfo});
    }

    uint32_t ActivateDevice(const char* pUserName, const char* pPassword) override
    {
        return Forward(&CGigEDevice::ActivateDevice, Required{pUserName}, Required{pPassword});
    }
    uint32_t DeactivateDevice(const char* pUserName, const char* pPassword) override
    {
        return Forward(&CGigEDevice::DeactivateDevice, Required{pUserName}, Required{pPassword});
    }
    uint32_t DeviceAuthorization(uint32_t nMode, const char* pUserName, const char* pPassword) override
    {
        return Forward(&CGigEDevice::DeviceAuthorization, nMode, Required{pUserName}, Required{pPassword});
    }
    uint32_t GetDeviceAuthFailedInfo(ZQ_GIGE_AUTH_FAILED_INFO* pInfo) override
    {
        return Forward(&CGigEDevice::GetDeviceAuthFailedInfo, Required{pInfo});
    }
    uint32_t ChangePassword(const char* pUserName, const char* pOldPassword, const char* pNewPassword) override
    {
        return Forward(&CGigEDevice::ChangePassword, pUserName, pOldPassword, pNewPassword);
    }
    uint32_t GetDeviceCode(char* pCode, uint32_t nBufferSize, uint32_t* pnCodeLen) override
    {
        return Forward(&CGigEDevice::GetDeviceCode, pCode, nBufferSize, pnCodeLen);
    }
    uint32_t ResetPassword(const char* pNewPassword, const char* pResetWord) override
    {
        return Forward(&CGigEDevice::ResetPassword, pNewPassword, pResetWord);
    }
    uint32_t SetAreaInfoConfig(uint32_t nAddress, uint32_t nValue) override
    {
        return Forward(&CGigEDevice::SetAreaInfoConfig, nAddress, nValue);
    }

    uint32_t SetAcquisitionInfo(const ZQ_LYNSOR_ACQUISITION_INFO* pInfo) override
    {
        return Forward(&CStreamGrab::SetAcquisitionInfo, Required{pInfo});
    }
    uint32_t GetStreamChannelDestinationPort(uint32_t nChannel, uint16_t* pnPort) override
    {
        return Forward(&CGigEDevice::GetStreamChannelDestinationPort, nChannel, Required{pnPort});
    }
    uint32_t StartGrabbing() override { return Forward(&CStreamGrab::StartGrabbing, true); }
    uint32_t StopGrabbing() override { return Forward(&CStreamGrab::StopGrabbing, true); }
    uint32_t GetImageBuffer(ZQ_LYNSOR_FRAME_OUT* pFrame, uint32_t nChannel, uint32_t nTimeoutMs) override
    {
        return Forward(&CStreamGrab::GetImageBuffer, Required{pFrame}, nChannel, nTimeoutMs);
    }
    uint32_t FreeImageBuffer(ZQ_LYNSOR_FRAME_OUT* pFrame, uint32_t nChannel) override
    {
        return Forward(&CStreamGrab::FreeImageBuffer, Required{pFrame}, nChannel);
    }
    uint32_t ClearImageBuffer() override { return Forward(&CStreamGrab::ClearImageBuffer); }
    uint32_t GetValidImageNum(uint32_t* pnCount) override
    {
        return Forward(&CStreamGrab::GetValidImageNum, Required{pnCount});
    }
    uint32_t SetFrameNodeNum(uint32_t nCount) override { return Forward(&CStreamGrab::SetImageNodeNum, nCount); }
    uint32_t SetGrabStrategy(uint32_t nStrategy) override { return Forward(&CStreamGrab::SetGrabStrategy, nStrategy); }
    uint32_t SetOutputQueueSize(uint32_t nSize) override { return Forward(&CStreamGrab::SetOutputQueueSize, nSize); }
    uint32_t GetPayloadSize(uint64_t* pnPayloadSize, uint32_t* pnAlignment) override
    {
        return Forward(&CStreamGrab::GetPayloadSize, Required{pnPayloadSize}, Required{pnAlignment});
    }
    uint32_t RegisterBuffer(void* pBuffer, uint64_t nLength, void* pUser) override
    {
        return Forward(&CStreamGrab::RegisterBuffer, Required{pBuffer}, nLength, pUser);
    }
    uint32_t UnRegisterBuffer(void* pBuffer) override
    {
        return Forward(&CStreamGrab::UnRegisterBuffer, Required{pBuffer});
    }

    uint32_t GetIntValue(const char* pName, ZQ_LYNSOR_INT_VALUE_EX* pValue) override
    {
        return Forward(&CGenICam::GetIntValueEx, Required{pName}, Required{pValue});
    }
    uint32_t SetIntValue(const char* pName, int64_t nValue) override
    {
        return Forward(&CGenICam::SetIntValue, Required{pName}, nValue);
    }
    uint32_t GetEnumValue(const char* pName, ZQ_LYNSOR_ENUM_VALUE* pValue) override
    {
        return Forward(&CGenICam::GetEnumValue, Required{pName}, Required{pValue}, false);
    }
    uint32_t GetEnumValueEx(const char* pName, ZQ_LYNSOR_ENUM_VALUE_EX* pValue) override
    {
        return Forward(&CGenICam::GetEnumValueEx, Required{pName}, Required{pValue}, false);
    }
    uint32_t SetEnumValue(const char* pName, uint32_t nValue) override
    {
        return Forward(&CGenICam::SetEnumValue, Required{pName}, nValue);
    }
    uint32_t GetEnumEntrySymbolic(const char* pName, ZQ_LYNSOR_ENUM_ENTRY* pEntry) override
    {
        return Forward(&CGenICam::GetEnumEntrySymbolic, Required{pName}, Required{pEntry});
    }
    uint32_t SetEnumValueByString(const char* pName, const char* pEntryName) override
    {
        return Forward(&CGenICam::SetEnumValueByString, Required{pName}, Required{pEntryName});
    }
    uint32_t GetFloatValue(const char* pName, ZQ_LYNSOR_FLOAT_VALUE* pValue) override
    {
        return Forward(&CGenICam::GetFloatValue, Required{pName}, Required{pValue}, false);
    }
    uint32_t SetFloatValue(const char* pName, float fValue) override
    {
        return Forward(&CGenICam::SetFloatValue, Required{pName}, fValue);
    }
    uint32_t GetBoolValue(const char* pName, bool* pbValue) override
    {
        return Forward(&CGenICam::GetBoolValue, Required{pName}, Required{pbValue});
    }
    uint32_t SetBoolValue(const char* pName, bool bValue) override
    {
        return Forward(&CGenICam::SetBoolValue, Required{pName}, bValue);
    }
    uint32_t GetStringValue(const char* pName, ZQ_LYNSOR_STRING_VALUE* pValue) override
    {
        return Forward(&CGenICam::GetStringValue, Required{pName}, Required{pValue});
    }
    uint32_t GetStringValueEx(const char* pName, ZQ_LYNSOR_STRING_VALUE_EX* pValue) override
    {
        return Forward(&CGenICam::GetStringValueEx, Required{pName}, Required{pValue});
    }
    uint32_t SetStringValue(const char* pName, const char* pValue) override
    {
        return Forward(&CGenICam::SetStringValue, Required{pName}, Required{pValue});
    }
    uint32_t SetCommandValue(const char* pName) override
    {
        return Forward(&CGenICam::SetCommandValue, Required{pName});
    }
    uint32_t GetNodeAccessMode(const char* pName, uint32_t* pnMode) override
    {
        return Forward(&CGenICam::XML_GetNodeAccessMode, Required{pName}, Required{pnMode});
    }
    uint32_t GetNodeInterfaceType(const char* pName, uint32_t* pnType) override
    {
        return Forward(&CGenICam::XML_GetNodeInterfaceType, Required{pName}, Required{pnType});
    }
    uint32_t InvalidateNodes() override { return Forward(&CGenICam::InvalidateNodes); }
    uint32_t GetGenICamXML(void* pBuffer, uint32_t nBufferSize, uint32_t* pnLength) override
    {
        return Forward(&CGigEDevice::GetGenICamXML, pBuffer, nBufferSize, Required{pnLength}, false);
    }

    uint32_t ReadMemory(void* pBuffer, int64_t nAddress, int64_t nLength) override
    {
        return Forward(&CTransportLayer::PortRead, Required{pBuffer}, nAddress, nLength);
    }
    uint32_t WriteMemory(const void* pBuffer, int64_t nAddress, int64_t nLength) override
    {
        return Forward(&CTransportLayer::PortWrite, Required{pBuffer}, nAddress, nLength);
    }

    uint32_t FeatureSave(const char* pFileName) override
    {
        return Forward(&CGigEDevice::FeatureSave, Required{pFileName}, nullptr);
    }
    uint32_t FeatureLoad(const char* pFileName) override
    {
        return Forward(&CGigEDevice::FeatureLoad, Required{pFileName}, nullptr);
    }
    uint32_t FeatureLoadEx(const char* pFileName, ZQ_LYNSOR_NODE_ERROR_LIST* pErrors) override
    {
        ZQ_LYNSOR_NODE_ERROR_LIST unread{};
        return Forward(&CGigEDevice::FeatureLoad, Required{pFileName}, pErrors ? pErrors : &unread);
    }
    uint32_t FileAccessRead(const ZQ_JT_FILE_NAMES* pFiles) override
    {
        return FileAccess(pFiles, FileAccessMode::Read);
    }
    uint32_t FileAccessWrite(const ZQ_JT_FILE_NAMES* pFiles) override
    {
        return FileAccess(pFiles, FileAccessMode::Write);
    }
    uint32_t FileAccessReadEx(ZQ_LYNSOR_FILE_ACCESS* pFile) override
    {
        return Forward(&CGenICam::FileAccessEx, Required{pFile}, FileAccessMode::Read);
    }
    uint32_t FileAccessReadExTcp(ZQ_LYNSOR_FILE_ACCESS* pFile) override
    {
        return Forward(&CGenICam::FileAccessExTcp, Required{pFile}, FileAccessMode::Read);
    }
    uint32_t FileAccessWriteEx(ZQ_LYNSOR_FILE_ACCESS* pFile) override
    {
        return Forward(&CGenICam::FileAccessEx, Required{pFile}, FileAccessMode::Write);
    }
    uint32_t FileAccessWriteExTcp(ZQ_LYNSOR_FILE_ACCESS* pFile) override
    {
        return Forward(&CGenICam::FileAccessExTcp, Required{pFile}, FileAccessMode::Write);
    }
    uint32_t GetFileAccessProgress(ZQ_LYNSOR_FILE_ACCESS_PROGRESS* pProgress) override
    {
        return Forward(&CGenICam::GetFileAccessProgress, Required{pProgress});
    }
    uint32_t DeviceUpgrade(const char* pFilePath) override
    {
        return Forward(&CGigEDevice::LocalUpgrade, Required{pFilePath});
    }
    uint32_t GetUpgradeProcess(uint32_t* pnPercent) override
    {
        return Forward(&CGigEDevice::GetUpgradeProcess, Required{pnPercent});
    }

    uint32_t RegisterExceptionCallBack(ZQ_GIGE_ExceptionCallBack pfnCallBack, void* pUser) override
    {
        return Forward(&CDeviceEventGrab::RegisterExceptionCallBack, pfnCallBack, pUser);
    }
    uint32_t RegisterAllEventCallBack(ZQ_GIGE_EventCallBack pfnCallBack, void* pUser) override
    {
        return Forward(&CDeviceEventGrab::RegisterAllEventCallBack, pfnCallBack, pUser);
    }
    uint32_t RegisterEventCallBackEx(const char* pName, ZQ_GIGE_EventCallBack pfnCallBack, void* pUser) override
    {
        return Forward(&CDeviceEventGrab::RegisterEventCallBackEx, Required{pName}, pfnCallBack, pUser);
    }
    uint32_t RegisterTriggerCallBack(ZQ_GIGE_TriggerCallBack pfnCallBack, void* pUser) override
    {
        return Forward(&CDeviceEventGrab::RegisterTriggerCallBack, pfnCallBack, pUser);
    }

    uint32_t ForceIp(uint32_t nIp, uint32_t nSubNetMask, uint32_t nDefaultGateway) override
    {
        return Forward(&CGigEDevice::ForceIp, nIp, nSubNetMask, nDefaultGateway);
    }
    uint32_t SetIpConfig(uint32_t nConnectMode, uint32_t nIpConfig, uint32_t nPrivilegeMode,
                         void* pSwitchoverKey) override
    {
        return Forward(&CGigEDevice::SetIpConfig, nConnectMode, nIpConfig, nPrivilegeMode, pSwitchoverKey);
    }

    uint32_t SetNetTransMode(uint32_t nMode) override { return Forward(&CGigEDevice::SetNetTransMode, nMode); }
    uint32_t GetNetTransInfo(ZQ_JT_NET_TRANS_INFO* pInfo) override
    {
        return Forward(&CGigEDevice::GetNetTransInfo, pInfo);
    }
    uint32_t GetAllMatchInfo(ZQ_JT_MATCH_INFO* pInfo) override
    {
        return Forward(&CGigEDevice::GetAllMatchInfo, Required{pInfo});
    }
    uint32_t SetGvspTimeout(uint32_t nMillisec) override { return Forward(&CGigEDevice::SetGvspTimeout, nMillisec); }
    uint32_t GetGvspTimeout(uint32_t* pnMillisec) override
    {
        return Forward(&CGigEDevice::GetGvspTimeout, Required{pnMillisec});
    }
    uint32_t SetGvcpTimeout(uint32_t nMillisec) override { return Forward(&CGigEDevice::SetGvcpTimeout, nMillisec); }
    uint32_t GetGvcpTimeout(uint32_t* pnMillisec) override
    {
        return Forward(&CGigEDevice::GetGvcpTimeout, Required{pnMillisec});
    }
    uint32_t SetRetryGvcpTimes(uint32_t nTimes) override { return Forward(&CGigEDevice::SetRetryGvcpTimes, nTimes); }
    uint32_t GetRetryGvcpTimes(uint32_t* pnTimes) override
    {
        return Forward(&CGigEDevice::GetRetryGvcpTimes, Required{pnTimes});
    }
    uint32_t SetResendEnable(uint32_t bEnable, uint32_t nMaxPercent, uint32_t nTimeoutMs) override
    {
        return Forward(&CGigEDevice::SetResendEnable, bEnable, nMaxPercent, nTimeoutMs);
    }
    uint32_t SetResendMaxRetryTimes(uint32_t nTimes) override
    {
        return Forward(&CGigEDevice::SetResendMaxRetryTimes, nTimes);
    }
    uint32_t GetResendMaxRetryTimes(uint32_t* pnTimes) override
    {
        return Forward(&CGigEDevice::GetResendMaxRetryTimes, Required{pnTimes});
    }
    uint32_t SetResendTimeInterval(uint32_t nMillisec) override
    {
        return Forward(&CGigEDevice::SetResendTimeInterval, nMillisec);
    }
    uint32_t GetResendTimeInterval(uint32_t* pnMillisec) override
    {
        return Forward(&CGigEDevice::GetResendTimeInterval, Required{pnMillisec});
    }
    uint32_t SetTransmissionType(const ZQ_JT_TRANSMISSION_TYPE* pType) override
    {
        return Forward(&CGigEDevice::SetTransmissionType, Required{pType});
    }
    uint32_t GetOptimalPacketSize() override;

    uint32_t SetDiscoveryBroadcastAck(uint32_t bBroadcast) override
    {
        return DeviceEnumManager::GetInstance().Enumerator().SetDiscoveryBroadcastAck(bBroadcast);
    }
    uint32_t IssueActionCommand(const ZQ_JT_ACTION_CMD_INFO* pAction, ZQ_JT_ACTION_CMD_RESULT_LIST* pResults) override
    {
        return pAction && pResults ? CGigEDevice::IssueActionCommand(*pAction, *pResults) : ZQ_LYNSOR_E_PARAMETER;
    }
    uint32_t GetMulticastStatus(const ZQ_JT_DEVICE_INFO* pDevInfo, bool* pbMulticast) override;

private:
    /// Checks the required pointers, then that there is a device, and runs the operation on it or on its part.
    template <typename Part, typename Signature, typename... Arguments>
    uint32_t Forward(Signature Part::*operation, Arguments... arguments)
    {
        if ((IsMissing(arguments) || ...))
            return ZQ_LYNSOR_E_PARAMETER;
        if (!m_pDevice)
            return ZQ_LYNSOR_E_CALLORDER;
        return (PartOf<Part>(*m_pDevice).*operation)(arguments...);
    }

    uint32_t FileAccess(const ZQ_JT_FILE_NAMES* pFiles, FileAccessMode enMode)
    {
        return pFiles ? Forward(&CGenICam::FileAccess, pFiles->pUserFileName, pFiles->pDevFileName, enMode)
                      : ZQ_LYNSOR_E_PARAMETER;
    }

    std::unique_ptr<CGigEDevice> m_pDevice;
};

/// A device whose Init fails stays attached until DeInitDevice.
uint32_t CGigEInterface::InitDevice(const ZQ_JT_DEVICE_INFO* pDevInfo)
{
    if (!pDevInfo)
        return ZQ_LYNSOR_E_PARAMETER;
    if (m_pDevice)
        return ZQ_LYNSOR_E_CALLORDER;
    if (const uint32_t nRet = LoadGigEAllFunctions())
        return nRet;

    m_pDevice.reset(new (std::nothrow) CGigEDevice);
    return m_pDevice ? m_pDevice->Init(*pDevInfo) : ZQ_LYNSOR_E_RESOURCE;
}

uint32_t CGigEInterface::DeInitDevice()
{
    if (!m_pDevice)
        return ZQ_LYNSOR_E_PARAMETER;
    m_pDevice->Release();  // While it is still attached: callbacks may come back through this interface until then.
    m_pDevice.reset();
    return ZQ_LYNSOR_OK;
}

uint32_t CGigEInterface::GetOptimalPacketSize()
{
    if (!m_pDevice)
        return ZQ_LYNSOR_E_CALLORDER;
    uint32_t nSize = UINT32_MAX;
    m_pDevice->GetOptimalPacketSize(&nSize);
    return nSize;
}

uint32_t CGigEInterface::GetMulticastStatus(const ZQ_JT_DEVICE_INFO* pDevInfo, bool* pbMulticast)
{
    if (!pDevInfo || !pbMulticast)
        return ZQ_LYNSOR_E_PARAMETER;
    if (pDevInfo->nTLayerType != kTransportLayerGigE || pDevInfo->nMulticastWord != 0)
        return ZQ_LYNSOR_E_SUPPORT;
    return CGigEDevice::GetMulticastStatus(*pDevInfo, *pbMulticast);
}

}  // namespace

CPMInterface* CreateGigEInterface()
{
    return new (std::nothrow) CGigEInterface;
}

}  // namespace nsZqLynsor
