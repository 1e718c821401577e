// The operations that a handle checks against its state and passes on.
#include "Modules/HandleManager/Manager.h"

#include "common/Log.h"

using Business = CBussinessTypeBase;

template <typename Method, typename... Args>
uint32_t Manager::Forward(const char* pFunction, State state, Method pfnMethod, Args... args)
{
    if (const uint32_t nRet = Require(state, pFunction))
        return nRet;
    const uint32_t nRet = (*m_pBusiness.*pfnMethod)(args...);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_AS(kLogError, pFunction, m_strDevID, "%s failed Ret[0x%x]", pFunction, nRet);
    return nRet;
}

/// For the account commands that work in any state.
template <typename Method, typename... Args>
uint32_t Manager::ForwardAccount(const char* pFunction, Method pfnMethod, Args... args)
{
    const uint32_t nRet = (*m_pBusiness.*pfnMethod)(args...);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_AS(kLogError, pFunction, m_strDevID, " %s failed  return[0x%x]", pFunction, nRet);
    return nRet;
}

uint32_t Manager::RequireAccount(const char* pFunction, const char* pUserName, const char* pPassword) const
{
    if (pUserName && pPassword)
        return ZQ_LYNSOR_OK;
    ZQ_LOG_AS(kLogError, pFunction, m_strDevID, pUserName ? "pPassword is NULL" : "pUserName is NULL");
    return ZQ_LYNSOR_E_PARAMETER;
}

uint32_t Manager::SetFrameNodeNum(uint32_t nNodeNum)
{
    return Forward(__func__, State::Closed, &Business::SetFrameNodeNum, nNodeNum);
}

uint32_t Manager::SetFastQuit(bool bFastQuit)
{
    return Forward(__func__, State::Any, &Business::SetFastQuit, bFastQuit);
}

uint32_t Manager::GetDeviceInfo(ZQ_LYNSOR_DEVICE_INFO* pstDevInfo)
{
    return Forward(__func__, State::Any, &Business::GetDeviceInfo, pstDevInfo);
}

uint32_t Manager::GetIntValue(const char* pName, ZQ_LYNSOR_INT_VALUE_EX* pstValue)
{
    return Forward(__func__, State::Open, &Business::GetIntValue, pName, pstValue);
}

uint32_t Manager::SetIntValue(const char* pName, int64_t nValue)
{
    return Forward(__func__, State::Open, &Business::SetIntValue, pName, nValue);
}

uint32_t Manager::GetFloatValue(const char* pName, ZQ_LYNSOR_FLOAT_VALUE* pstValue)
{
    return Forward(__func__, State::Open, &Business::GetFloatValue, pName, pstValue);
}

uint32_t Manager::SetFloatValue(const char* pName, float fValue)
{
    return Forward(__func__, State::Open, &Business::SetFloatValue, pName, fValue);
}

uint32_t Manager::GetBoolValue(const char* pName, bool* pbValue)
{
    return Forward(__func__, State::Open, &Business::GetBoolValue, pName, pbValue);
}

uint32_t Manager::SetBoolValue(const char* pName, bool bValue)
{
    return Forward(__func__, State::Open, &Business::SetBoolValue, pName, bValue);
}

uint32_t Manager::GetEnumValue(const char* pName, ZQ_LYNSOR_ENUM_VALUE* pstValue)
{
    return Forward(__func__, State::Open, &Business::GetEnumValue, pName, pstValue);
}

uint32_t Manager::SetEnumValue(const char* pName, uint32_t nValue)
{
    return Forward(__func__, State::Open, &Business::SetEnumValue, pName, nValue);
}

uint32_t Manager::SetEnumValueByString(const char* pName, const char* pEntryName)
{
    return Forward(__func__, State::Open, &Business::SetEnumValueByString, pName, pEntryName);
}

uint32_t Manager::GetStringValue(const char* pName, ZQ_LYNSOR_STRING_VALUE* pstValue)
{
    return Forward(__func__, State::Open, &Business::GetStringValue, pName, pstValue);
}

uint32_t Manager::GetStringValueEx(const char* pName, ZQ_LYNSOR_STRING_VALUE_EX* pstValue)
{
    return Forward(__func__, State::Open, &Business::GetStringValueEx, pName, pstValue);
}

uint32_t Manager::SetStringValue(const char* pName, const char* pValue)
{
    return Forward(__func__, State::Open, &Business::SetStringValue, pName, pValue);
}

uint32_t Manager::SetCommandValue(const char* pName)
{
    return Forward(__func__, State::Open, &Business::SetCommandValue, pName);
}

uint32_t Manager::GetNodeAccessMode(const char* pName, uint32_t* pnAccessMode)
{
    return Forward(__func__, State::Open, &Business::GetNodeAccessMode, pName, pnAccessMode);
}

uint32_t Manager::GetNodeInterfaceType(const char* pName, uint32_t* pnInterfaceType)
{
    return Forward(__func__, State::Open, &Business::GetNodeInterfaceType, pName, pnInterfaceType);
}

uint32_t Manager::InvalidateNodes()
{
    return Forward(__func__, State::Open, &Business::InvalidateNodes);
}

uint32_t Manager::GetGenICamXML(unsigned char* pBuffer, uint32_t nBufferSize, uint32_t* pnDataLen)
{
    return Forward(__func__, State::Open, &Business::GetGenICamXML, pBuffer, nBufferSize, pnDataLen);
}

uint32_t Manager::ReadMemory(void* pBuffer, int64_t nAddress, int64_t nLength)
{
    return Forward(__func__, State::Open, &Business::ReadMemory, pBuffer, nAddress, nLength);
}

uint32_t Manager::WriteMemory(const void* pBuffer, int64_t nAddress, int64_t nLength)
{
    return Forward(__func__, State::Open, &Business::WriteMemory, pBuffer, nAddress, nLength);
}

uint32_t Manager::GetOptimalPacketSize()
{
    if (const uint32_t nRet = Require(State::Open, __func__))
        return nRet;
    return m_pBusiness->GetOptimalPacketSize();
}

uint32_t Manager::GIGE_ForceIp(uint32_t nIp, uint32_t nSubnetMask, uint32_t nDefaultGateway)
{
    return Forward(__func__, State::Closed, &Business::ForceIp, nIp, nSubnetMask, nDefaultGateway);
}

uint32_t Manager::GIGE_SetIpConfig(uint32_t nType)
{
    return Forward(__func__, State::Closed, &Business::SetIpConfig, nType);
}

uint32_t Manager::GIGE_SetGvcpTimeout(uint32_t nTimeoutMs)
{
    return Forward(__func__, State::Open, &Business::SetGvcpTimeout, nTimeoutMs);
}

uint32_t Manager::GIGE_GetGvcpTimeout(uint32_t* pnTimeoutMs)
{
    return Forward(__func__, State::Open, &Business::GetGvcpTimeout, pnTimeoutMs);
}

uint32_t Manager::FileAccessRead(ZQ_LYNSOR_FILE_ACCESS* pstFileAccess)
{
    return Forward(__func__, State::Open, &Business::FileAccessRead, pstFileAccess);
}

uint32_t Manager::FileAccessWrite(ZQ_LYNSOR_FILE_ACCESS* pstFileAccess)
{
    return Forward(__func__, State::Open, &Business::FileAccessWrite, pstFileAccess);
}

uint32_t Manager::GetFileAccessProgress(ZQ_LYNSOR_FILE_ACCESS_PROGRESS* pstProgress)
{
    const auto entered = EnterUngated(State::Open, __func__);
    return entered ? m_pBusiness->GetFileAccessProgress(pstProgress) : ZQ_LYNSOR_E_CALLORDER;
}

uint32_t Manager::RegisterExceptionCallBack(ZQ_LYNSOR_ExceptionCallBack pfnCallBack, void* pUser)
{
    return Forward(__func__, State::Open, &Business::RegisterExceptionCallBack, pfnCallBack, pUser);
}

uint32_t Manager::RegisterTriggerCallBack(ZQ_LYNSOR_TriggerCallBack pfnCallBack, void* pUser)
{
    return Forward(__func__, State::Open, &Business::RegisterTriggerCallBack, pfnCallBack, pUser);
}

uint32_t Manager::RegisterAllEventCallBack(ZQ_LYNSOR_EventCallBack pfnCallBack, void* pUser)
{
    return Forward(__func__, State::Open, &Business::RegisterAllEventCallBack, pfnCallBack, pUser);
}

uint32_t Manager::RegisterChannelIDCallBack(ZQ_LYNSOR_ChannelIDCallBack pfnCallBack, void* pUser)
{
    return Forward(__func__, State::Open, &Business::RegisterChannelIdCallBack, pfnCallBack, pUser);
}

uint32_t Manager::ChangePassword(const char* pUserName, const char* pOldPassword, const char* pNewPassword)
{
    return Forward(__func__, State::Open, &Business::ChangePassword, pUserName, pOldPassword, pNewPassword);
}

uint32_t Manager::GetDeviceCode(char* pDeviceCode, uint32_t nBufferSize, uint32_t* pnCodeLen)
{
    return Forward(__func__, State::Closed, &Business::GetDeviceCode, pDeviceCode, nBufferSize, pnCodeLen);
}

uint32_t Manager::ResetPassword(const char* pNewPassword, const char* pResetWord)
{
    return Forward(__func__, State::Closed, &Business::ResetPassword, pNewPassword, pResetWord);
}

uint32_t Manager::SetAreaInfoConfig(uint32_t nAreaAddress, uint32_t nAreaValue)
{
    return Forward(__func__, State::Closed, &Business::SetAreaInfoConfig, nAreaAddress, nAreaValue);
}

uint32_t Manager::GetDeviceAuthFailedInfo(ZQ_LYNSOR_AUTH_FAILED_INFO* pstAuthFailedInfo)
{
    if (!pstAuthFailedInfo)
    {
        ZQ_LOG_ERROR(m_strDevID, "pstAuthFailedInfo is NULL");
        return ZQ_LYNSOR_E_PARAMETER;
    }
    return ForwardAccount(__func__, &Business::GetDeviceAuthFailedInfo, pstAuthFailedInfo);
}

uint32_t Manager::ActivateDevice(const char* pUserName, const char* pPassword)
{
    if (const uint32_t nRet = RequireAccount(__func__, pUserName, pPassword))
        return nRet;
    return ForwardAccount(__func__, &Business::ActivateDevice, pUserName, pPassword);
}

uint32_t Manager::DeactivateDevice(const char* pUserName, const char* pPassword)
{
    if (const uint32_t nRet = RequireAccount(__func__, pUserName, pPassword))
        return nRet;
    return ForwardAccount(__func__, &Business::DeactivateDevice, pUserName, pPassword);
}

uint32_t Manager::DeviceAuthorization(uint32_t nMode, const char* pUserName, const char* pPassword)
{
    if (const uint32_t nRet = RequireAccount(__func__, pUserName, pPassword))
        return nRet;
    if (m_bIsOpenDevice && (nMode == ZQ_LYNSOR_AUTH_BROADCAST || nMode == ZQ_LYNSOR_AUTH_UPGRADE))
    {
        ZQ_LOG_ERROR(m_strDevID, "Device has been opened");
        return ZQ_LYNSOR_E_CALLORDER;
    }
    return ForwardAccount(__func__, &Business::DeviceAuthorization, nMode, pUserName, pPassword);
}
