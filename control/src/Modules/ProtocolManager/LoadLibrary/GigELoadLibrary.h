// The control library never links the transport library: it loads it from its own folder and calls it through the
// forwarders of namespace gige, as in gige::ZQ_GIGE_ReadReg(...).
#pragma once

#include "Modules/ProtocolManager/Base/DeviceRecords.h"
#include "ZQGigEVision.h"

#include <atomic>
#include <memory>
#include <type_traits>

// Asked for, but not exported by this version of the transport library. Declared only for their types.
using ZQ_GIGE_LeaderEventCallBack = void (*)(void* pLeader, void* pUser);
uint32_t ZQ_GIGE_GetGenICamZip(void* handle, void* pBuffer, uint32_t nBufferSize, uint32_t* pnLength);
uint32_t ZQ_GIGE_RegisterLeaderEventCallBack(void* handle, ZQ_GIGE_LeaderEventCallBack pfnCallBack, void* pUser);
uint32_t ZQ_GIGE_GetMulticastStatus(uint32_t nHostIp, uint32_t nDeviceIp, uint32_t* pnGroupIp, uint32_t* pnGroupPort,
                                    bool* pbMulticast);
uint32_t ZQ_GIGE_SetGigELogPath(const char* pPath);
uint32_t ZQ_GIGE_SetLogDebugLevel(uint32_t nLevel);
uint32_t ZQ_GIGE_IsDriverWorking(void* handle);
uint32_t ZQ_GIGE_SetAcquisitionDriveMode(void* handle, uint32_t bEnable);
uint32_t ZQ_GIGE_SetTransmissionType(void* handle, uint32_t nType, uint32_t nDestIp, uint32_t nDestPort);
uint32_t ZQ_GIGE_WaitForImageReady(void* handle, uint32_t nTimeoutMs);
uint32_t ZQ_GIGE_GetImageBufferWithoutWait(void* handle, uint8_t** ppBuffer, ZQ_GIGE_FRAME_OUT_INFO* pstInfo);
uint32_t ZQ_GIGE_IssueActionCommand(void* pNetObject, const ZQ_JT_ACTION_CMD_INFO* pAction,
                                    ZQ_JT_ACTION_CMD_RESULT_LIST* pResults);
uint32_t ZQ_GIGE_GetPayloadSize(void* handle, const ZQ_GIGE_START_PARAM* pstParam, uint64_t* pnSize,
                                uint32_t* pnAlignment);
uint32_t ZQ_GIGE_RegisterBuffer(void* handle, void* pBuffer, uint64_t nLength);
uint32_t ZQ_GIGE_RegisterBufferEx(void* handle, void* pBuffer, uint64_t nLength, void* pUser);
uint32_t ZQ_GIGE_UnRegisterBuffer(void* handle, void* pBuffer);

// clang-format off
#define ZQ_GIGE_FOR_EACH_FUNCTION(X) \
    X(ZQ_GIGE_GetSDKVersion) \
    X(ZQ_GIGE_GetDriverVersion) \
    X(ZQ_GIGE_CreateNetObject) \
    X(ZQ_GIGE_DestroyNetObject) \
    X(ZQ_GIGE_EnumDevice) \
    X(ZQ_GIGE_SetEnumDevTimeout) \
    X(ZQ_GIGE_GetDeviceInfo) \
    X(ZQ_GIGE_ForceIp) \
    X(ZQ_GIGE_ChangePassword) \
    X(ZQ_GIGE_GetDeviceCode) \
    X(ZQ_GIGE_ResetPassword) \
    X(ZQ_GIGE_SetAreaInfoConfig) \
    X(ZQ_GIGE_SetIpConfig) \
    X(ZQ_GIGE_CreateHandle) \
    X(ZQ_GIGE_DestroyHandle) \
    X(ZQ_GIGE_ConnectDevice) \
    X(ZQ_GIGE_DisConnectDevice) \
    X(ZQ_GIGE_IsDeviceConnected) \
    X(ZQ_GIGE_SetAcquisitionInfo) \
    X(ZQ_GIGE_GetStreamChannelDestinationPort) \
    X(ZQ_GIGE_StartAcquisition) \
    X(ZQ_GIGE_StopAcquisition) \
    X(ZQ_GIGE_GetGenICamZip) \
    X(ZQ_GIGE_GetGenICamXML) \
    X(ZQ_GIGE_ReadReg) \
    X(ZQ_GIGE_WriteReg) \
    X(ZQ_GIGE_ReadMem) \
    X(ZQ_GIGE_WriteMem) \
    X(ZQ_GIGE_FileAccessReadMem) \
    X(ZQ_GIGE_FileAccessWriteMem) \
    X(ZQ_GIGE_SetFileAccessBlockSize) \
    X(ZQ_GIGE_FileAccessStart) \
    X(ZQ_GIGE_FileAccessStop) \
    X(ZQ_GIGE_GetNetTransInfo) \
    X(ZQ_GIGE_LocalUpgrade) \
    X(ZQ_GIGE_GetUpgradeProcess) \
    X(ZQ_GIGE_RegisterExceptionCallBack) \
    X(ZQ_GIGE_RegisterEventCallBack) \
    X(ZQ_GIGE_RegisterEventCallBackJava) \
    X(ZQ_GIGE_RegisterLeaderEventCallBack) \
    X(ZQ_GIGE_RegisterAllEventCallBack) \
    X(ZQ_GIGE_RegisterAllEventCallBackJava) \
    X(ZQ_GIGE_RegisterTriggerCallback) \
    X(ZQ_GIGE_JavaAttachDetach) \
    X(ZQ_GIGE_GetOptimalPacketSize) \
    X(ZQ_GIGE_SetNetTransMode) \
    X(ZQ_GIGE_GetNetTransMode) \
    X(ZQ_GIGE_ActivateDevice) \
    X(ZQ_GIGE_DeactivateDevice) \
    X(ZQ_GIGE_DeviceAuthorization) \
    X(ZQ_GIGE_GetDeviceAuthFailedInfo) \
    X(ZQ_GIGE_IsDeviceAccessible) \
    X(ZQ_GIGE_GetMulticastStatus) \
    X(ZQ_GIGE_SetGigELogPath) \
    X(ZQ_GIGE_SetLogDebugLevel) \
    X(ZQ_GIGE_IsDriverWorking) \
    X(ZQ_GIGE_SetThrowAbnormalImage) \
    X(ZQ_GIGE_SetImageNodeNum) \
    X(ZQ_GIGE_SetGrabStrategy) \
    X(ZQ_GIGE_GetGrabStrategy) \
    X(ZQ_GIGE_SetOutputQueueSize) \
    X(ZQ_GIGE_SetControlPort) \
    X(ZQ_GIGE_SetGvcpTimeout) \
    X(ZQ_GIGE_SetAcquisitionDriveMode) \
    X(ZQ_GIGE_GetGvcpTimeout) \
    X(ZQ_GIGE_SetRetryGvcpTimes) \
    X(ZQ_GIGE_GetRetryGvcpTimes) \
    X(ZQ_GIGE_SetResendEnable) \
    X(ZQ_GIGE_SetGvspTimeout) \
    X(ZQ_GIGE_GetGvspTimeout) \
    X(ZQ_GIGE_GetValidImageNum) \
    X(ZQ_GIGE_SetResendMaxRetryTimes) \
    X(ZQ_GIGE_GetResendMaxRetryTimes) \
    X(ZQ_GIGE_SetResendTimeInterval) \
    X(ZQ_GIGE_GetResendTimeInterval) \
    X(ZQ_GIGE_GetOneFrameTimeout) \
    X(ZQ_GIGE_GetImageBuffer) \
    X(ZQ_GIGE_FreeImageBuffer) \
    X(ZQ_GIGE_MSC_GetImageBuffer) \
    X(ZQ_GIGE_MSC_FreeImageBuffer) \
    X(ZQ_GIGE_SetTransmissionType) \
    X(ZQ_GIGE_WaitForImageReady) \
    X(ZQ_GIGE_GetImageBufferWithoutWait) \
    X(ZQ_GIGE_ClearImageBuffer) \
    X(ZQ_GIGE_IssueActionCommand) \
    X(ZQ_GIGE_SetFastQuit) \
    X(ZQ_GIGE_GetPayloadSize) \
    X(ZQ_GIGE_RegisterBuffer) \
    X(ZQ_GIGE_RegisterBufferEx) \
    X(ZQ_GIGE_UnRegisterBuffer)
// clang-format on

namespace nsZqLynsor {

/// 0, also when the library is loaded already, or ZQ_LYNSOR_E_LOADLIB. A name that it lacks is no failure.
uint32_t LoadGigEAllFunctions();

/// No transport handle may be left.
void UnloadGigEAllFunctions();

template <typename Function>
class CForwarder;

/// Stands for one transport function. While unbound it answers ZQ_LYNSOR_E_LOADLIB in place of a status, and null or
/// false in place of anything else.
template <typename Result, typename... Parameters>
class CForwarder<Result(Parameters...)>
{
public:
    using Pointer = Result (*)(Parameters...);

    void Bind(Pointer pFunction) { m_pFunction = pFunction; }

    Result operator()(Parameters... arguments) const
    {
        if (const Pointer pFunction = m_pFunction)
            return pFunction(arguments...);
        if constexpr (std::is_same_v<Result, uint32_t>)
            return ZQ_LYNSOR_E_LOADLIB;
        else
            return Result{};
    }

private:
    std::atomic<Pointer> m_pFunction = nullptr;
};

namespace gige {
#define ZQ_GIGE_DEFINE_FORWARDER(name) inline constinit CForwarder<decltype(::name)> name;
ZQ_GIGE_FOR_EACH_FUNCTION(ZQ_GIGE_DEFINE_FORWARDER)
#undef ZQ_GIGE_DEFINE_FORWARDER
}  // namespace gige

struct NetObjectDeleter
{
    void operator()(void* pNetObject) const { gige::ZQ_GIGE_DestroyNetObject(pNetObject); }
};

/// Owns what ZQ_GIGE_CreateNetObject returns.
using NetObject = std::unique_ptr<void, NetObjectDeleter>;

}  // namespace nsZqLynsor
