// The exports for discovery, handles, the connection, registers and accounts.
#include "Manager/HandleFactory.h"

#include "NetDriver/NetDriver.h"

namespace {

using Manager = CGigEVisionManager;

constexpr uint32_t kSdkVersion = 0x02000004;

}  // namespace

uint32_t ZQ_GIGE_GetSDKVersion()
{
    return kSdkVersion;
}

uint32_t ZQ_GIGE_GetDriverVersion()
{
    return NetDrv_GetDriverVersion();
}

void* ZQ_GIGE_CreateNetObject(uint32_t bBroadcast, uint16_t nLocalPort)
{
    std::unique_ptr<CNetUdp> pNetUdp;
    const uint32_t nRet = WithoutExceptions([&] {
        pNetUdp = std::make_unique<CNetUdp>();
        return pNetUdp->UDP_CreateSocket(bBroadcast != 0, nLocalPort);
    });
    return nRet == 0 ? pNetUdp.release() : nullptr;
}

uint32_t ZQ_GIGE_DestroyNetObject(void* pNetObject)
{
    delete static_cast<CNetUdp*>(pNetObject);
    return 0;
}

uint32_t ZQ_GIGE_EnumDevice(void* pNetObject, int32_t* pnDeviceCount, ZQ_GIGE_DEVICE_INFO* pstDevices,
                            int32_t nMaxCount, uint32_t bBroadcastAck, uint32_t nLayerMask)
{
    return WithoutExceptions([&] {
        return CGigEVisionGVCP::GVCP_Discovery(static_cast<CNetUdp*>(pNetObject), pnDeviceCount, pstDevices, nMaxCount,
                                               bBroadcastAck, nLayerMask);
    });
}

uint32_t ZQ_GIGE_SetEnumDevTimeout(uint32_t nTimeoutMs)
{
    return CGigEVisionGVCP::GVCP_SetEnumDevTimeout(nTimeoutMs);
}

uint32_t ZQ_GIGE_GetDeviceInfo(void* pNetObject, uint32_t nHostIp, uint32_t nDeviceIp, uint16_t nGvcpPort,
                               ZQ_GIGE_DEVICE_INFO* pstDevice)
{
    return WithoutExceptions([&] {
        return CGigEVisionGVCP::GVCP_GetDeviceInfo(static_cast<CNetUdp*>(pNetObject), nHostIp, nDeviceIp, nGvcpPort,
                                                   pstDevice);
    });
}

uint32_t ZQ_GIGE_IsDeviceAccessible(uint32_t nHostIp, uint32_t nDeviceIp, uint16_t nGvcpPort, uint32_t nAccessMode)
{
    return WithoutExceptions([&] { return Manager::IsDeviceAccessible(nHostIp, nDeviceIp, nGvcpPort, nAccessMode); });
}

uint32_t ZQ_GIGE_CreateHandle(void** pHandle, uint32_t bWriteLog, const char* pDeviceTag)
{
    if (!pHandle)
        return ZQ_LYNSOR_E_HANDLE;

    return WithHandle(GetHandleFactory().CreateHandle(), [&](Manager& manager) {
        const uint32_t nRet = WithoutExceptions([&] { return manager.Init(bWriteLog != 0, pDeviceTag); });
        if (nRet == 0)
            *pHandle = &manager;
        else
            GetHandleFactory().DestroyHandle(&manager);
        return nRet;
    });
}

uint32_t ZQ_GIGE_DestroyHandle(void* handle)
{
    return WithHandle(handle, [](Manager& manager) -> uint32_t {
        if (!manager.CallerMayClose())
            return ZQ_LYNSOR_E_CALLORDER;
        manager.DeInit();  // Outside the factory mutex: it waits for callbacks, and those may create handles.
        GetHandleFactory().DestroyHandle(&manager);
        return 0;
    });
}

int32_t ZQ_GIGE_IsDeviceConnected(void* handle)
{
    bool bConnected = false;
    WithHandle(handle, [&](Manager& manager) {
        bConnected = manager.GiGEVision_IsDeviceConnected();
        return 0;
    });
    return bConnected;
}

uint32_t ZQ_GIGE_ConnectDevice(void* handle, uint32_t nConnectMode, ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo,
                               uint32_t nPrivilegeMode, const void* pPrivilegeArg)
{
    return WithHandle(handle, &Manager::GiGEVision_ConnectDevice, nConnectMode, pstIpInfo, nPrivilegeMode,
                      pPrivilegeArg);
}

uint32_t ZQ_GIGE_DisConnectDevice(void* handle)
{
    return WithHandle(handle, &Manager::GiGEVision_DisConnectDevice);
}

uint32_t ZQ_GIGE_RegisterExceptionCallBack(void* handle, ZQ_GIGE_ExceptionCallBack pfnCallBack, void* pUser)
{
    return WithHandle(handle, &Manager::RegisterExceptionCallBack, pfnCallBack, pUser);
}

uint32_t ZQ_GIGE_SetControlPort(void* handle, uint16_t nGvcpPort, uint16_t nSecondPort)
{
    return WithHandle(handle, &Manager::SetControlPort, nGvcpPort, nSecondPort);
}

uint32_t ZQ_GIGE_SetGvcpTimeout(void* handle, uint32_t nTimeoutMs)
{
    return WithHandle(handle, &Manager::GiGEVision_SetGvcpTimeout, nTimeoutMs);
}

uint32_t ZQ_GIGE_GetGvcpTimeout(void* handle, uint32_t* pnTimeoutMs)
{
    return WithHandle(handle, &Manager::GetGvcpTimeout, pnTimeoutMs);
}

uint32_t ZQ_GIGE_SetRetryGvcpTimes(void* handle, uint32_t nRetries)
{
    return WithHandle(handle, &Manager::SetRetryGvcpTimes, nRetries);
}

uint32_t ZQ_GIGE_GetRetryGvcpTimes(void* handle, uint32_t* pnRetries)
{
    return WithHandle(handle, &Manager::GetRetryGvcpTimes, pnRetries);
}

uint32_t ZQ_GIGE_SetAreaInfoConfig(void* handle, uint32_t nAddress, uint32_t nValue)
{
    return WithHandle(handle, &Manager::GiGEVision_SetAreaInfoConfig, nAddress, nValue);
}

uint32_t ZQ_GIGE_ReadReg(void* handle, void* pBuffer, uint32_t nAddress, uint32_t nLength)
{
    return WithHandle(handle, &Manager::GiGEVision_ReadReg, pBuffer, nAddress, nLength);
}

uint32_t ZQ_GIGE_WriteReg(void* handle, const void* pBuffer, uint32_t nAddress, uint32_t nLength)
{
    return WithHandle(handle, &Manager::GiGEVision_WriteReg, pBuffer, nAddress, nLength);
}

uint32_t ZQ_GIGE_ReadMem(void* handle, void* pBuffer, uint32_t nAddress, uint32_t nLength)
{
    return WithHandle(handle, &Manager::GiGEVision_ReadMem, pBuffer, nAddress, nLength);
}

uint32_t ZQ_GIGE_WriteMem(void* handle, const void* pBuffer, uint32_t nAddress, uint32_t nLength)
{
    return WithHandle(handle, &Manager::GiGEVision_WriteMem, pBuffer, nAddress, nLength);
}

uint32_t ZQ_GIGE_GetGenICamXML(void* handle, void* pBuffer, uint32_t nBufferSize, uint32_t* pnLength)
{
    return WithHandle(handle, &Manager::GiGEVision_GetGenICamXML, pBuffer, nBufferSize, pnLength);
}

uint32_t ZQ_GIGE_ForceIp(void* handle, uint16_t nMacHigh, uint32_t nMacLow, uint32_t nNewIp, uint32_t nSubnetMask,
                         uint32_t nDefaultGateway, uint32_t nHostIp, uint32_t nCurrentIp)
{
    return WithHandle(handle, &Manager::GiGEVision_ForceIp, nMacHigh, nMacLow, nNewIp, nSubnetMask, nDefaultGateway,
                      nHostIp, nCurrentIp);
}

uint32_t ZQ_GIGE_SetIpConfig(void* handle, uint32_t nIpConfig, uint32_t nConnectMode,
                             const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo, uint32_t nPrivilegeMode,
                             const void* pPrivilegeArg)
{
    return WithHandle(handle, &Manager::GiGEVision_SetIpConfig, nIpConfig, nConnectMode, pstIpInfo, nPrivilegeMode,
                      pPrivilegeArg);
}

uint32_t ZQ_GIGE_ActivateDevice(void* handle, const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo, const char* pUserName,
                                const char* pPassword)
{
    return WithHandle(handle, &Manager::GiGEVision_ActivateDevice, pstIpInfo, pUserName, pPassword);
}

uint32_t ZQ_GIGE_DeactivateDevice(void* handle, const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo, const char* pUserName,
                                  const char* pPassword)
{
    return WithHandle(handle, &Manager::GiGEVision_DeactivateDevice, pstIpInfo, pUserName, pPassword);
}

uint32_t ZQ_GIGE_DeviceAuthorization(void* handle, const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo, uint32_t nMode,
                                     const char* pUserName, const char* pPassword)
{
    return WithHandle(handle, &Manager::GiGEVision_DeviceAuthorization, pstIpInfo, nMode, pUserName, pPassword);
}

uint32_t ZQ_GIGE_ChangePassword(void* handle, const char* pUserName, const char* pOldPassword, const char* pNewPassword)
{
    return WithHandle(handle, &Manager::GiGEVision_ChangePassword, pUserName, pOldPassword, pNewPassword);
}

uint32_t ZQ_GIGE_GetDeviceCode(void* handle, const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo, const char* pSerialNumber,
                               char* pCode, uint64_t nBufferSize, uint64_t* pnCodeLength)
{
    return WithHandle(handle, &Manager::GiGEVision_GetDeviceCode, pstIpInfo, pSerialNumber, pCode, nBufferSize,
                      pnCodeLength);
}

uint32_t ZQ_GIGE_ResetPassword(void* handle, const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo, const char* pNewPassword,
                               const char* pResetWord)
{
    return WithHandle(handle, &Manager::GiGEVision_ResetPassword, pstIpInfo, pNewPassword, pResetWord);
}

uint32_t ZQ_GIGE_GetDeviceAuthFailedInfo(void* handle, const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo,
                                         ZQ_GIGE_AUTH_FAILED_INFO* pstAuthFailedInfo)
{
    return WithHandle(handle, &Manager::GiGEVision_GetDeviceAuthFailedInfo, pstIpInfo, pstAuthFailedInfo);
}
