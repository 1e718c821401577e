// The exports for the side channels: events, files and firmware.
#include "Manager/HandleFactory.h"

#include "FileAccessModule/FileAccessModule.h"
#include "MsgChannelModule/GigEVisionMsgChannel.h"

using Manager = CGigEVisionManager;

uint32_t ZQ_GIGE_RegisterAllEventCallBack(void* handle, ZQ_GIGE_EventCallBack pfnCallBack, void* pUser,
                                          const ZQ_LYNSOR_EVENT_LIST* pstEventList)
{
    return WithHandle(handle, [&](Manager& manager) {
        return manager.Events().RegisterAllEventCallBack(pfnCallBack, pUser, pstEventList);
    });
}

uint32_t ZQ_GIGE_RegisterAllEventCallBackJava(void* handle, ZQ_GIGE_EventCallBackJava pfnCallBack, void* pUser,
                                              const ZQ_LYNSOR_EVENT_LIST* pstEventList)
{
    return WithHandle(handle, [&](Manager& manager) {
        return manager.Events().RegisterAllEventCallBackJava(pfnCallBack, pUser, pstEventList);
    });
}

uint32_t ZQ_GIGE_RegisterEventCallBack(void* handle, const char* pEventName, ZQ_GIGE_EventCallBack pfnCallBack,
                                       void* pUser, const ZQ_LYNSOR_EVENT_LIST* pstEventList)
{
    return WithHandle(handle, [&](Manager& manager) {
        return manager.Events().RegisterEventCallBack(pEventName, pfnCallBack, pUser, pstEventList);
    });
}

uint32_t ZQ_GIGE_RegisterEventCallBackJava(void* handle, const char* pEventName, ZQ_GIGE_EventCallBackJava pfnCallBack,
                                           void* pUser, const ZQ_LYNSOR_EVENT_LIST* pstEventList)
{
    return WithHandle(handle, [&](Manager& manager) {
        return manager.Events().RegisterEventCallBackJava(pEventName, pfnCallBack, pUser, pstEventList);
    });
}

uint32_t ZQ_GIGE_JavaAttachDetach(ZQ_GIGE_JavaAttachHook pfnAttach, ZQ_GIGE_JavaDetachHook pfnDetach,
                                  void* pVirtualMachine)
{
    CGigEVisionMsgChannel::SetJavaAttachDetach(pfnAttach, pfnDetach, pVirtualMachine);
    return 0;
}

uint32_t ZQ_GIGE_FileAccessStart(void* handle, uint32_t nServerIp, uint16_t nServerPort)
{
    return WithHandle(handle, [&](Manager& manager) { return manager.Files().Start(nServerIp, nServerPort); });
}

uint32_t ZQ_GIGE_FileAccessStop(void* handle)
{
    return WithHandle(handle, &Manager::StopFileAccess);
}

uint32_t ZQ_GIGE_SetFileAccessBlockSize(void* handle, uint32_t nBytes)
{
    return WithHandle(handle, [&](Manager& manager) { return manager.Files().SetFileAccessBlockSize(nBytes); });
}

uint32_t ZQ_GIGE_FileAccessReadMem(void* handle, void* pBuffer, uint32_t nAddress, uint32_t nLength)
{
    return WithHandle(handle, [&](Manager& manager) {
        uint32_t nDone = 0;
        return manager.Files().GVCP_ReadMem(nAddress, nLength, pBuffer, nLength, nDone);
    });
}

uint32_t ZQ_GIGE_FileAccessWriteMem(void* handle, const void* pBuffer, uint32_t nAddress, uint32_t nLength)
{
    return WithHandle(handle, [&](Manager& manager) {
        uint32_t nDone = 0;
        return manager.Files().GVCP_WriteMem(nAddress, pBuffer, nLength, nDone);
    });
}

uint32_t ZQ_GIGE_LocalUpgrade(void* handle, const char* pFilePath)
{
    return WithHandle(handle, &Manager::LocalUpgrade, pFilePath);
}

uint32_t ZQ_GIGE_GetUpgradeProcess(void* handle, uint32_t* pnProgress)
{
    return WithHandle(handle, &Manager::GetUpgradeProcess, pnProgress);
}
