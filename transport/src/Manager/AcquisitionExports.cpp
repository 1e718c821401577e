// The exports for acquisition, frames and triggers.
#include "Manager/HandleFactory.h"

using Manager = CGigEVisionManager;

uint32_t ZQ_GIGE_SetAcquisitionInfo(void* handle, const ZQ_GIGE_ACQUISITION_PARAM* pstParam)
{
    return WithHandle(handle, &Manager::GiGEVision_SetAcquisitionInfo, pstParam);
}

uint32_t ZQ_GIGE_GetStreamChannelDestinationPort(void* handle, uint32_t nChannel, uint16_t* pnPort)
{
    return WithHandle(handle, &Manager::GiGEVision_GetStreamChannelDestinationPort, nChannel, pnPort);
}

uint32_t ZQ_GIGE_GetStreamChannelDestinationAddress(void* handle, uint32_t nChannel, uint32_t* pnAddress)
{
    return WithHandle(handle, &Manager::GiGEVision_GetStreamChannelDestinationAddress, nChannel, pnAddress);
}

uint32_t ZQ_GIGE_StartAcquisition(void* handle, const ZQ_GIGE_START_PARAM* pstParam)
{
    return WithHandle(handle, &Manager::GiGEVision_StartAcquisition, pstParam);
}

uint32_t ZQ_GIGE_StopAcquisition(void* handle)
{
    return WithHandle(handle, &Manager::GiGEVision_StopAcquisition);
}

uint32_t ZQ_GIGE_SetFastQuit(void* handle, uint32_t nFastQuit)
{
    // The command that holds the handle's lock may be waiting for a device that has gone.
    if (nFastQuit & ZQ_GIGE_FAST_QUIT_TEARDOWN)
        WithUnlockedHandle(handle, &Manager::AnnounceTeardown);
    return WithHandle(handle, &Manager::SetFastQuit, nFastQuit);
}

uint32_t ZQ_GIGE_SetImageNodeNum(void* handle, uint32_t nCount)
{
    return WithHandle(handle, &Manager::SetImageNodeNum, nCount);
}

uint32_t ZQ_GIGE_SetGrabStrategy(void* handle, uint32_t nStrategy)
{
    return WithHandle(handle, &Manager::SetGrabStrategy, nStrategy);
}

uint32_t ZQ_GIGE_GetGrabStrategy(void* handle, uint32_t* pnStrategy)
{
    return WithHandle(handle, &Manager::GetGrabStrategy, pnStrategy);
}

uint32_t ZQ_GIGE_GetNetTransInfo(void* handle, ZQ_GIGE_NET_TRANS_INFO* pstInfo)
{
    return WithHandle(handle, &Manager::GetNetTransInfo, pstInfo);
}

uint32_t ZQ_GIGE_RegisterTriggerCallback(void* handle, ZQ_GIGE_TriggerCallBack pfnCallBack, void* pUser)
{
    return WithHandle(handle, &Manager::RegisterTriggerCallback, pfnCallBack, pUser);
}

uint32_t ZQ_GIGE_ClearImageBuffer(void* handle)
{
    return WithHandle(handle, &Manager::ClearImageBuffer);
}

uint32_t ZQ_GIGE_MSC_GetImageBuffer(void* handle, uint8_t** ppBuffer, ZQ_GIGE_FRAME_OUT_INFO* pstInfo,
                                    uint32_t nChannel, uint32_t nTimeoutMs)
{
    return WithUnlockedHandle(handle, &Manager::GetImageBuffer, ppBuffer, pstInfo, nChannel, nTimeoutMs);
}

uint32_t ZQ_GIGE_GetImageBuffer(void* handle, uint8_t** ppBuffer, ZQ_GIGE_FRAME_OUT_INFO* pstInfo, uint32_t nTimeoutMs)
{
    return WithUnlockedHandle(handle, &Manager::GetImageBuffer, ppBuffer, pstInfo, 0, nTimeoutMs);
}

uint32_t ZQ_GIGE_MSC_FreeImageBuffer(void* handle, uint8_t* pBuffer, uint32_t nChannel)
{
    return WithUnlockedHandle(handle, &Manager::FreeImageBuffer, pBuffer, nChannel);
}

uint32_t ZQ_GIGE_FreeImageBuffer(void* handle, uint8_t* pBuffer)
{
    return WithUnlockedHandle(handle, &Manager::FreeImageBuffer, pBuffer, 0);
}

uint32_t ZQ_GIGE_MSC_GetOneFrameTimeout(void* handle, uint8_t* pBuffer, uint32_t nBufferSize,
                                        ZQ_GIGE_FRAME_OUT_INFO* pstInfo, uint32_t nChannel, uint32_t nTimeoutMs)
{
    return WithUnlockedHandle(handle, &Manager::GetOneFrameTimeout, pBuffer, nBufferSize, pstInfo, nChannel,
                              nTimeoutMs);
}

uint32_t ZQ_GIGE_GetOneFrameTimeout(void* handle, uint8_t* pBuffer, uint32_t nBufferSize,
                                    ZQ_GIGE_FRAME_OUT_INFO* pstInfo, uint32_t nTimeoutMs)
{
    return WithUnlockedHandle(handle, &Manager::GetOneFrameTimeout, pBuffer, nBufferSize, pstInfo, 0, nTimeoutMs);
}
