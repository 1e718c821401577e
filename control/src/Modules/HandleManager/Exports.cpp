// The exported functions: they find the handle, check the pointers and take the handle's gate.
#include "ZqLynsor.h"

#include "Modules/HandleManager/HandleRegistry.h"
#include "Modules/HandleManager/InitManager.h"
#include "common/Immortal.h"

namespace {

using Required = std::initializer_list<const void*>;

std::mutex& EnumerationMutex()
{
    static Immortal<std::mutex> mutex;
    return *mutex;
}

/// No exception may reach a caller that is written in C.
template <typename Work>
uint32_t Guarded(Work work)
{
    try
    {
        return work();
    }
    catch (const std::bad_alloc&)
    {
        return ZQ_LYNSOR_E_RESOURCE;
    }
    catch (const std::exception&)
    {
        return ZQ_LYNSOR_E_UNKNOWN;
    }
}

/// Runs an operation of the handle's Manager beside whatever else it is doing.
template <typename Operation, typename... Args>
uint32_t WithHandleUngated(void* handle, Required pointers, Operation operation, Args... args)
{
    if (!handle)
        return ZQ_LYNSOR_E_HANDLE;
    if (std::ranges::count(pointers, nullptr) != 0)
        return ZQ_LYNSOR_E_PARAMETER;
    const std::shared_ptr<Manager> pManager = HandleRegistry::GetInstance().FindHandle(handle);
    if (!pManager)
        return ZQ_LYNSOR_E_HANDLE;
    return Guarded([&] { return std::invoke(operation, *pManager, args...); });
}

/// Runs an operation of the handle's Manager when its turn comes.
template <typename Operation, typename... Args>
uint32_t WithHandle(void* handle, Required pointers, Operation operation, Args... args)
{
    return WithHandleUngated(handle, pointers, [&](Manager& manager) -> uint32_t {
        const CHandleGate::Lock lock(manager.Gate());
        if (!lock)
            return ZQ_LYNSOR_E_CALLORDER;
        if (!manager.IsAlive())
            return ZQ_LYNSOR_E_HANDLE;  // Destroyed while this call waited.
        return std::invoke(operation, manager, args...);
    });
}

/// Until a frame comes, a poll's record points to empty lists: a caller may read them whatever the status.
void PointToNoResults(ZQ_LYNSOR_CODEREADER_FRAME_INFO* pstFrameInfo)
{
    if (pstFrameInfo)
        ResultAreas::AttachNoneTo(*pstFrameInfo);
}

}  // namespace

uint32_t ZQ_LYNSOR_Initialize()
{
    return Guarded(InitManager::Init);
}

uint32_t ZQ_LYNSOR_Finalize()
{
    return Guarded(InitManager::DeInit);
}

uint32_t ZQ_LYNSOR_GetVersion()
{
    Guarded(InitManager::Init);
    return GeneralModule::GetVersion();
}

uint32_t ZQ_LYNSOR_SetEnumDevTimeout(uint32_t nTimeoutMs)
{
    return Guarded([&] {
        InitManager::Init();
        const std::lock_guard lock(EnumerationMutex());
        return GeneralModule::SetEnumDevTimeout(nTimeoutMs);
    });
}

uint32_t ZQ_LYNSOR_EnumDevices(ZQ_LYNSOR_DEVICE_INFO_LIST* pstDevList, uint32_t nTLayerType, uint32_t nDeviceClass)
{
    return Guarded([&] {
        InitManager::Init();
        if (!pstDevList)
            return ZQ_LYNSOR_E_PARAMETER;
        const std::lock_guard lock(EnumerationMutex());
        return GeneralModule::EnumDevice(pstDevList, nTLayerType, nDeviceClass);
    });
}

bool ZQ_LYNSOR_IsDeviceAccessible(const ZQ_LYNSOR_DEVICE_INFO* pstDevInfo, uint32_t nAccessMode)
{
    return ZQ_LYNSOR_OK == Guarded([&] {
               InitManager::Init();
               return GeneralModule::IsDeviceAccessible(pstDevInfo, nAccessMode) ? ZQ_LYNSOR_OK
                                                                                 : ZQ_LYNSOR_E_GEV_ACCESS_DENIED;
           });
}

uint32_t ZQ_LYNSOR_CreateHandle(void** pHandle, const ZQ_LYNSOR_DEVICE_INFO* pstDevInfo, uint32_t nBusinessType)
{
    return Guarded([&] {
        InitManager::Init();
        if (!pHandle)
            return ZQ_LYNSOR_E_HANDLE;
        if (!pstDevInfo)
            return ZQ_LYNSOR_E_PARAMETER;

        const std::shared_ptr<Manager> pManager(new (std::nothrow) Manager);
        if (!pManager)
            return ZQ_LYNSOR_E_HANDLE;
        if (const uint32_t nRet = pManager->Init(*pstDevInfo, nBusinessType))
            return nRet;
        HandleRegistry::GetInstance().Add(pManager);
        *pHandle = pManager.get();
        return ZQ_LYNSOR_OK;
    });
}

uint32_t ZQ_LYNSOR_DestroyHandle(void* handle)
{
    return WithHandle(handle, {}, [](Manager& manager) {
        const uint32_t nRet = manager.DeInit();
        if (nRet == ZQ_LYNSOR_OK)
            HandleRegistry::GetInstance().Remove(&manager);
        return nRet;
    });
}

uint32_t ZQ_LYNSOR_SetConfig(void* handle, const ZQ_LYNSOR_CONFIG* pstConfig)
{
    return WithHandle(handle, {pstConfig}, &Manager::SetConfig, pstConfig);
}

uint32_t ZQ_LYNSOR_SetFrameNodeNum(void* handle, uint32_t nNodeNum)
{
    return WithHandle(handle, {}, &Manager::SetFrameNodeNum, nNodeNum);
}

uint32_t ZQ_LYNSOR_GetDeviceInfo(void* handle, ZQ_LYNSOR_DEVICE_INFO* pstDevInfo)
{
    return WithHandle(handle, {pstDevInfo}, &Manager::GetDeviceInfo, pstDevInfo);
}

uint32_t ZQ_LYNSOR_OpenDevice(void* handle, ZQ_LYNSOR_OPEN_PARAM stOpenParam)
{
    return WithHandle(handle, {}, &Manager::OpenDevice, stOpenParam);
}

uint32_t ZQ_LYNSOR_CloseDevice(void* handle)
{
    return WithHandle(handle, {}, &Manager::CloseDevice);
}

uint32_t ZQ_LYNSOR_StartGrabbing(void* handle)
{
    return WithHandle(handle, {}, &Manager::StartGrabbing);
}

uint32_t ZQ_LYNSOR_StopGrabbing(void* handle)
{
    return WithHandle(handle, {}, &Manager::StopGrabbing);
}

uint32_t ZQ_LYNSOR_GetOneFrameTimeoutForCodeReader(void* handle, unsigned char** ppImage,
                                                   ZQ_LYNSOR_CODEREADER_FRAME_INFO* pstFrameInfo, uint32_t nTimeoutMs)
{
    PointToNoResults(pstFrameInfo);
    return WithHandleUngated(handle, {ppImage, pstFrameInfo}, &Manager::GetOneFrameTimeoutForCodeReader, ppImage,
                             pstFrameInfo, nTimeoutMs);
}

uint32_t ZQ_LYNSOR_MSC_GetOneFrameTimeoutForCodeReader(void* handle, unsigned char** ppImage,
                                                       ZQ_LYNSOR_CODEREADER_FRAME_INFO* pstFrameInfo,
                                                       uint32_t nChannelID, uint32_t nTimeoutMs)
{
    PointToNoResults(pstFrameInfo);
    return WithHandleUngated(handle, {ppImage, pstFrameInfo}, &Manager::MSC_GetOneFrameTimeoutForCodeReader, ppImage,
                             pstFrameInfo, nChannelID, nTimeoutMs);
}

uint32_t ZQ_LYNSOR_SetFastQuit(void* handle, bool bFastQuit)
{
    return WithHandle(handle, {}, &Manager::SetFastQuit, bFastQuit);
}

uint32_t ZQ_LYNSOR_RegisterImageCallBackForCodeReader(void* handle, ZQ_LYNSOR_ImageCallBack pfnCallBack, void* pUser)
{
    return WithHandle(handle, {}, &Manager::RegisterImageCallBackForCodeReader, pfnCallBack, pUser);
}

uint32_t ZQ_LYNSOR_MSC_RegisterImageCallBackForCodeReader(void* handle, uint32_t nChannelID,
                                                          ZQ_LYNSOR_ImageCallBack pfnCallBack, void* pUser)
{
    return WithHandle(handle, {}, &Manager::MSC_RegisterImageCallBackForCodeReader, nChannelID, pfnCallBack, pUser);
}

uint32_t ZQ_LYNSOR_RegisterExceptionCallBack(void* handle, ZQ_LYNSOR_ExceptionCallBack pfnCallBack, void* pUser)
{
    return WithHandle(handle, {}, &Manager::RegisterExceptionCallBack, pfnCallBack, pUser);
}

uint32_t ZQ_LYNSOR_RegisterTriggerCallBack(void* handle, ZQ_LYNSOR_TriggerCallBack pfnCallBack, void* pUser)
{
    return WithHandle(handle, {}, &Manager::RegisterTriggerCallBack, pfnCallBack, pUser);
}

uint32_t ZQ_LYNSOR_RegisterChannelIDCallBack(void* handle, ZQ_LYNSOR_ChannelIDCallBack pfnCallBack, void* pUser)
{
    return WithHandle(handle, {}, &Manager::RegisterChannelIDCallBack, pfnCallBack, pUser);
}

uint32_t ZQ_LYNSOR_RegisterAllEventCallBack(void* handle, ZQ_LYNSOR_EventCallBack pfnCallBack, void* pUser)
{
    return WithHandle(handle, {}, &Manager::RegisterAllEventCallBack, pfnCallBack, pUser);
}

uint32_t ZQ_LYNSOR_GetIntValue(void* handle, const char* pName, ZQ_LYNSOR_INT_VALUE_EX* pstValue)
{
    return WithHandle(handle, {pName, pstValue}, &Manager::GetIntValue, pName, pstValue);
}

uint32_t ZQ_LYNSOR_SetIntValue(void* handle, const char* pName, int64_t nValue)
{
    return WithHandle(handle, {pName}, &Manager::SetIntValue, pName, nValue);
}

uint32_t ZQ_LYNSOR_GetFloatValue(void* handle, const char* pName, ZQ_LYNSOR_FLOAT_VALUE* pstValue)
{
    return WithHandle(handle, {pName, pstValue}, &Manager::GetFloatValue, pName, pstValue);
}

uint32_t ZQ_LYNSOR_SetFloatValue(void* handle, const char* pName, float fValue)
{
    return WithHandle(handle, {pName}, &Manager::SetFloatValue, pName, fValue);
}

uint32_t ZQ_LYNSOR_GetBoolValue(void* handle, const char* pName, bool* pbValue)
{
    return WithHandle(handle, {pName, pbValue}, &Manager::GetBoolValue, pName, pbValue);
}

uint32_t ZQ_LYNSOR_SetBoolValue(void* handle, const char* pName, bool bValue)
{
    return WithHandle(handle, {pName}, &Manager::SetBoolValue, pName, bValue);
}

uint32_t ZQ_LYNSOR_GetEnumValue(void* handle, const char* pName, ZQ_LYNSOR_ENUM_VALUE* pstValue)
{
    return WithHandle(handle, {pName, pstValue}, &Manager::GetEnumValue, pName, pstValue);
}

uint32_t ZQ_LYNSOR_SetEnumValue(void* handle, const char* pName, uint32_t nValue)
{
    return WithHandle(handle, {pName}, &Manager::SetEnumValue, pName, nValue);
}

uint32_t ZQ_LYNSOR_SetEnumValueByString(void* handle, const char* pName, const char* pEntryName)
{
    return WithHandle(handle, {pName, pEntryName}, &Manager::SetEnumValueByString, pName, pEntryName);
}

uint32_t ZQ_LYNSOR_GetStringValue(void* handle, const char* pName, ZQ_LYNSOR_STRING_VALUE* pstValue)
{
    return WithHandle(handle, {pName, pstValue}, &Manager::GetStringValue, pName, pstValue);
}

uint32_t ZQ_LYNSOR_GetStringValueEx(void* handle, const char* pName, ZQ_LYNSOR_STRING_VALUE_EX* pstValue)
{
    return WithHandle(handle, {pName, pstValue}, &Manager::GetStringValueEx, pName, pstValue);
}

uint32_t ZQ_LYNSOR_SetStringValue(void* handle, const char* pName, const char* pValue)
{
    return WithHandle(handle, {pName, pValue}, &Manager::SetStringValue, pName, pValue);
}

uint32_t ZQ_LYNSOR_SetCommandValue(void* handle, const char* pName)
{
    return WithHandle(handle, {pName}, &Manager::SetCommandValue, pName);
}

uint32_t ZQ_LYNSOR_XML_GetNodeAccessMode(void* handle, const char* pName, uint32_t* pnAccessMode)
{
    return WithHandle(handle, {pName, pnAccessMode}, &Manager::GetNodeAccessMode, pName, pnAccessMode);
}

uint32_t ZQ_LYNSOR_XML_GetNodeInterfaceType(void* handle, const char* pName, uint32_t* pnInterfaceType)
{
    return WithHandle(handle, {pName, pnInterfaceType}, &Manager::GetNodeInterfaceType, pName, pnInterfaceType);
}

uint32_t ZQ_LYNSOR_InvalidateNodes(void* handle)
{
    return WithHandle(handle, {}, &Manager::InvalidateNodes);
}

uint32_t ZQ_LYNSOR_XML_GetGenICamXML(void* handle, unsigned char* pBuffer, uint32_t nBufferSize, uint32_t* pnDataLen)
{
    return WithHandle(handle, {pBuffer, pnDataLen}, &Manager::GetGenICamXML, pBuffer, nBufferSize, pnDataLen);
}

uint32_t ZQ_LYNSOR_ReadMemory(void* handle, void* pBuffer, int64_t nAddress, int64_t nLength)
{
    return WithHandle(handle, {pBuffer}, &Manager::ReadMemory, pBuffer, nAddress, nLength);
}

uint32_t ZQ_LYNSOR_WriteMemory(void* handle, const void* pBuffer, int64_t nAddress, int64_t nLength)
{
    return WithHandle(handle, {pBuffer}, &Manager::WriteMemory, pBuffer, nAddress, nLength);
}

uint32_t ZQ_LYNSOR_GetOptimalPacketSize(void* handle)
{
    return WithHandle(handle, {}, &Manager::GetOptimalPacketSize);
}

uint32_t ZQ_LYNSOR_GIGE_ForceIp(void* handle, uint32_t nIp, uint32_t nSubnetMask, uint32_t nDefaultGateway)
{
    return WithHandle(handle, {}, &Manager::GIGE_ForceIp, nIp, nSubnetMask, nDefaultGateway);
}

uint32_t ZQ_LYNSOR_GIGE_SetIpConfig(void* handle, uint32_t nType)
{
    return WithHandle(handle, {}, &Manager::GIGE_SetIpConfig, nType);
}

uint32_t ZQ_LYNSOR_GIGE_SetGvcpTimeout(void* handle, uint32_t nTimeoutMs)
{
    return WithHandle(handle, {}, &Manager::GIGE_SetGvcpTimeout, nTimeoutMs);
}

uint32_t ZQ_LYNSOR_GIGE_GetGvcpTimeout(void* handle, uint32_t* pnTimeoutMs)
{
    return WithHandle(handle, {pnTimeoutMs}, &Manager::GIGE_GetGvcpTimeout, pnTimeoutMs);
}

uint32_t ZQ_LYNSOR_ActivateDevice(void* handle, const char* pUserName, const char* pPassword)
{
    return WithHandle(handle, {}, &Manager::ActivateDevice, pUserName, pPassword);
}

uint32_t ZQ_LYNSOR_DeactivateDevice(void* handle, const char* pUserName, const char* pPassword)
{
    return WithHandle(handle, {}, &Manager::DeactivateDevice, pUserName, pPassword);
}

uint32_t ZQ_LYNSOR_DeviceAuthorization(void* handle, uint32_t nMode, const char* pUserName, const char* pPassword)
{
    return WithHandle(handle, {}, &Manager::DeviceAuthorization, nMode, pUserName, pPassword);
}

uint32_t ZQ_LYNSOR_GetDeviceAuthFailedInfo(void* handle, ZQ_LYNSOR_AUTH_FAILED_INFO* pstAuthFailedInfo)
{
    return WithHandle(handle, {}, &Manager::GetDeviceAuthFailedInfo, pstAuthFailedInfo);
}

uint32_t ZQ_LYNSOR_ChangePassword(void* handle, const char* pUserName, const char* pOldPassword,
                                  const char* pNewPassword)
{
    return WithHandle(handle, {}, &Manager::ChangePassword, pUserName, pOldPassword, pNewPassword);
}

uint32_t ZQ_LYNSOR_GetDeviceCode(void* handle, char* pDeviceCode, uint32_t nBufferSize, uint32_t* pnCodeLen)
{
    return WithHandle(handle, {}, &Manager::GetDeviceCode, pDeviceCode, nBufferSize, pnCodeLen);
}

uint32_t ZQ_LYNSOR_ResetPassword(void* handle, const char* pNewPassword, const char* pResetWord)
{
    return WithHandle(handle, {}, &Manager::ResetPassword, pNewPassword, pResetWord);
}

uint32_t ZQ_LYNSOR_SetAreaInfoConfig(void* handle, uint32_t nAreaAddress, uint32_t nAreaValue)
{
    return WithHandle(handle, {}, &Manager::SetAreaInfoConfig, nAreaAddress, nAreaValue);
}

uint32_t ZQ_LYNSOR_FileAccessRead(void* handle, ZQ_LYNSOR_FILE_ACCESS* pstFileAccess)
{
    return WithHandle(handle, {pstFileAccess}, &Manager::FileAccessRead, pstFileAccess);
}

uint32_t ZQ_LYNSOR_FileAccessWrite(void* handle, ZQ_LYNSOR_FILE_ACCESS* pstFileAccess)
{
    return WithHandle(handle, {pstFileAccess}, &Manager::FileAccessWrite, pstFileAccess);
}

uint32_t ZQ_LYNSOR_GetFileAccessProgress(void* handle, ZQ_LYNSOR_FILE_ACCESS_PROGRESS* pstProgress)
{
    return WithHandleUngated(handle, {pstProgress}, &Manager::GetFileAccessProgress, pstProgress);
}

uint32_t ZQ_LYNSOR_StartUpgradeDevice(void* handle, const char* pFilePath)
{
    return WithHandle(handle, {pFilePath}, &Manager::StartUpgradeDevice, pFilePath);
}

uint32_t ZQ_LYNSOR_GetUpgradeProcess(void* handle, uint32_t* pnProgress)
{
    return WithHandle(handle, {pnProgress}, &Manager::GetUpgradeProcess, pnProgress);
}

uint32_t ZQ_LYNSOR_SetAlgorithmEnable(void* handle, uint32_t nAlgorithmMask)
{
    return WithHandle(handle, {}, &Manager::SetAlgorithmEnable, nAlgorithmMask);
}

uint32_t ZQ_LYNSOR_GetAlgorithmResult(void* handle, unsigned char* pImage,
                                      ZQ_LYNSOR_CODEREADER_FRAME_INFO* pstFrameInfo, uint32_t nAlgorithmMask)
{
    return WithHandle(handle, {pImage, pstFrameInfo}, &Manager::GetAlgorithmResult, pImage, pstFrameInfo,
                      nAlgorithmMask);
}

uint32_t ZQ_LYNSOR_Algorithm_SetIntValue(void* handle, const char* pKey, int32_t nValue, uint32_t nAlgorithmMask)
{
    return WithHandle(handle, {pKey}, &Manager::Algorithm_SetIntValue, pKey, nValue, nAlgorithmMask);
}

uint32_t ZQ_LYNSOR_Algorithm_GetIntValue(void* handle, const char* pKey, int32_t* pnValue, uint32_t nAlgorithmMask)
{
    return WithHandle(handle, {pKey}, &Manager::Algorithm_GetIntValue, pKey, pnValue, nAlgorithmMask);
}

uint32_t ZQ_LYNSOR_SaveImage(void* handle, ZQ_LYNSOR_SAVE_IMAGE_PARAM* pstSaveParam)
{
    return WithHandle(handle, {pstSaveParam}, &Manager::SaveImage, pstSaveParam);
}
