// The exports for the settings of raw streaming.
#include "Manager/HandleFactory.h"
#include "Manager/RawStream.h"

using Manager = CGigEVisionManager;

uint32_t ZQ_GIGE_GetOptimalPacketSize(void* handle, int64_t nMaximum, int64_t nIncrement, int64_t nMinimum,
                                      uint32_t* pnPacketSize)
{
    return WithHandle(handle, &Manager::GiGEVision_GetOptimalPacketSize, nMaximum, nIncrement, nMinimum, pnPacketSize);
}

uint32_t ZQ_GIGE_SetNetTransMode(void* handle, uint32_t nMode)
{
    return WithHandle(handle, &Manager::GiGEVision_SetNetTransMode, nMode);
}

uint32_t ZQ_GIGE_GetNetTransMode(void* handle, uint32_t* pnMode)
{
    return WithHandle(handle, &Manager::GetNetTransMode, pnMode);
}

uint32_t ZQ_GIGE_SetGvspTimeout(void* handle, uint32_t nTimeoutMs)
{
    return WithHandle(handle, &Manager::SetGvspTimeout, nTimeoutMs);
}

uint32_t ZQ_GIGE_GetGvspTimeout(void* handle, uint32_t* pnTimeoutMs)
{
    return WithHandle(handle, &Manager::GetGvspTimeout, pnTimeoutMs);
}

uint32_t ZQ_GIGE_SetResendEnable(void* handle, uint32_t bEnable, uint32_t nMaxResendPercent, uint32_t nResendTimeoutMs)
{
    return WithHandle(handle, &Manager::SetResendEnable, bEnable, nMaxResendPercent, nResendTimeoutMs);
}

uint32_t ZQ_GIGE_SetResendMaxRetryTimes(void* handle, uint32_t nRetries)
{
    return WithHandle(handle, &Manager::SetResendMaxRetryTimes, nRetries);
}

uint32_t ZQ_GIGE_GetResendMaxRetryTimes(void* handle, uint32_t* pnRetries)
{
    return WithHandle(handle, &Manager::GetResendMaxRetryTimes, pnRetries);
}

uint32_t ZQ_GIGE_SetResendTimeInterval(void* handle, uint32_t nIntervalMs)
{
    return WithHandle(handle, &Manager::SetResendTimeInterval, nIntervalMs);
}

uint32_t ZQ_GIGE_GetResendTimeInterval(void* handle, uint32_t* pnIntervalMs)
{
    return WithHandle(handle, &Manager::GetResendTimeInterval, pnIntervalMs);
}

uint32_t ZQ_GIGE_SetThrowAbnormalImage(void* handle, uint32_t bThrow)
{
    return WithHandle(handle, &Manager::SetThrowAbnormalImage, bThrow);
}

uint32_t ZQ_GIGE_GetValidImageNum(void* handle, uint32_t* pnCount)
{
    return WithHandle(handle, &Manager::GetValidImageNum, pnCount);
}

uint32_t ZQ_GIGE_SetOutputQueueSize(void* handle, uint32_t nSize)
{
    return WithHandle(handle, &Manager::SetOutputQueueSize, nSize);
}

uint32_t ZQ_GIGE_RegisterInterEventCallBack(void* handle, const ZQ_GIGE_INTER_EVENT_REGISTRATION* pRecords,
                                            uint32_t nCount)
{
    return WithHandle(handle, &Manager::RegisterInterEventCallBack, pRecords, nCount);
}
