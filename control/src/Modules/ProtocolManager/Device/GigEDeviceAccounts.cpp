// CGigEDevice: the device's accounts and its address.
#include "Modules/ProtocolManager/Device/GigEDevice.h"

#include "common/Text.h"

namespace nsZqLynsor {

uint32_t CGigEDevice::ActivateDevice(const char* pUserName, const char* pPassword)
{
    const ZQ_GIGE_DEVICE_IP_INFO address = IpInfo();
    return LogFailure(__func__, "ZQ_GIGE_ActivateDevice failed!",
                      gige::ZQ_GIGE_ActivateDevice(m_hTransport, &address, pUserName, pPassword));
}

uint32_t CGigEDevice::DeactivateDevice(const char* pUserName, const char* pPassword)
{
    const ZQ_GIGE_DEVICE_IP_INFO address = IpInfo();
    return LogFailure(__func__, "ZQ_GIGE_DeactivateDevice failed!",
                      gige::ZQ_GIGE_DeactivateDevice(m_hTransport, &address, pUserName, pPassword));
}

uint32_t CGigEDevice::DeviceAuthorization(uint32_t nMode, const char* pUserName, const char* pPassword)
{
    const ZQ_GIGE_DEVICE_IP_INFO address = IpInfo();
    return LogFailure(__func__, "ZQ_GIGE_DeviceAuthorization failed!",
                      gige::ZQ_GIGE_DeviceAuthorization(m_hTransport, &address, nMode, pUserName, pPassword));
}

uint32_t CGigEDevice::GetDeviceAuthFailedInfo(ZQ_GIGE_AUTH_FAILED_INFO* pInfo)
{
    const ZQ_GIGE_DEVICE_IP_INFO address = IpInfo();
    return LogFailure(__func__, "ZQ_GIGE_GetDeviceAuthFailedInfo failed!",
                      gige::ZQ_GIGE_GetDeviceAuthFailedInfo(m_hTransport, &address, pInfo));
}

uint32_t CGigEDevice::ChangePassword(const char* pUserName, const char* pOldPassword, const char* pNewPassword)
{
    const std::lock_guard lock(m_mutex);
    if (!IsIn(State::Open))
        return ZQ_LYNSOR_E_CALLORDER;
    return LogFailure(__func__, "ZQ_GIGE_ChangePassword fail! nRet[0x%x]",
                      gige::ZQ_GIGE_ChangePassword(m_hTransport, pUserName, pOldPassword, pNewPassword));
}

uint32_t CGigEDevice::GetDeviceCode(char* pCode, uint32_t nBufferSize, uint32_t* pnCodeLen)
{
    const std::lock_guard lock(m_mutex);
    if (!IsIn(State::Closed))
        return ZQ_LYNSOR_E_CALLORDER;

    const ZQ_GIGE_DEVICE_IP_INFO address = IpInfo();
    const std::string serialNumber(FieldText(m_device.chSerialNumber));
    uint64_t nCodeLen = 0;  // Twice as wide as the caller's.
    const uint32_t nRet = gige::ZQ_GIGE_GetDeviceCode(m_hTransport, &address, serialNumber.c_str(), pCode, nBufferSize,
                                                      pnCodeLen ? &nCodeLen : nullptr);
    if (nCodeLen != 0)
        *pnCodeLen = static_cast<uint32_t>(nCodeLen);
    return LogFailure(__func__, "ZQ_GIGE_GetDeviceCode fail! nRet[0x%x]", nRet);
}

uint32_t CGigEDevice::ResetPassword(const char* pNewPassword, const char* pResetWord)
{
    const std::lock_guard lock(m_mutex);
    if (!IsIn(State::Closed))
        return ZQ_LYNSOR_E_CALLORDER;
    const ZQ_GIGE_DEVICE_IP_INFO address = IpInfo();
    return LogFailure(__func__, "ZQ_GIGE_ResetPassword fail! nRet[0x%x]",
                      gige::ZQ_GIGE_ResetPassword(m_hTransport, &address, pNewPassword, pResetWord));
}

uint32_t CGigEDevice::SetAreaInfoConfig(uint32_t nAddress, uint32_t nValue)
{
    const std::lock_guard lock(m_mutex);
    if (!IsIn(State::Closed))
        return ZQ_LYNSOR_E_CALLORDER;
    return LogFailure(__func__, "ZQ_GIGE_SetAreaInfoConfig fail! nRet[0x%x]",
                      gige::ZQ_GIGE_SetAreaInfoConfig(m_hTransport, nAddress, nValue));
}

uint32_t CGigEDevice::ForceIp(uint32_t nIp, uint32_t nSubNetMask, uint32_t nDefaultGateway)
{
    const std::lock_guard lock(m_mutex);
    if (const uint32_t nRet = CallTransport(State::Closed, gige::ZQ_GIGE_ForceIp,
                                            static_cast<uint16_t>(m_device.nMacAddrHigh), m_device.nMacAddrLow, nIp,
                                            nSubNetMask, nDefaultGateway, m_device.nHostIp, m_device.nCurrentIp))
        return nRet;

    m_device.nCurrentIp = nIp;
    m_device.nCurrentSubNetMask = nSubNetMask;
    m_device.nDefaultGateway = nDefaultGateway;
    return ZQ_LYNSOR_OK;
}

uint32_t CGigEDevice::SetIp(uint32_t nIp)
{
    const std::lock_guard lock(m_mutex);
    return ForceIp(nIp, m_device.nCurrentSubNetMask, m_device.nDefaultGateway);
}

uint32_t CGigEDevice::SetIpConfig(uint32_t nConnectMode, uint32_t nIpConfig, uint32_t nPrivilegeMode,
                                  const void* pSwitchoverKey)
{
    const std::lock_guard lock(m_mutex);
    const ZQ_GIGE_DEVICE_IP_INFO address = IpInfo();
    return gige::ZQ_GIGE_SetIpConfig(m_hTransport, nIpConfig, nConnectMode, &address, nPrivilegeMode, pSwitchoverKey);
}

}  // namespace nsZqLynsor
