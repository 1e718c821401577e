// What a device offers whatever its transport layer.
#pragma once

#include "BasicComponent/Tools/XmlRecords.h"
#include "Modules/ProtocolManager/Base/DeviceRecords.h"

namespace nsZqLynsor {

class CDeviceEventGrab;
class CGenICam;
class CStreamGrab;
class CTransportLayer;

/// Anything that has a description file and features.
class CDeviceBase
{
public:
    virtual ~CDeviceBase() = default;

    virtual CGenICam& GetGenICam() = 0;
    virtual CTransportLayer& GetPort() = 0;
    virtual CDeviceEventGrab& GetDeviceEvent() = 0;

    virtual void Release() = 0;
    virtual uint32_t GetGenICamXML(void* pBuffer, uint32_t nBufferSize, uint32_t* pnLength, bool bLengthOnly) = 0;
    virtual uint32_t LocalUpgrade(const char* pFilePath) = 0;
    virtual uint32_t GetUpgradeProcess(uint32_t* pnPercent) = 0;
    virtual uint32_t FeatureLoad(const char* pFileName, ZQ_LYNSOR_NODE_ERROR_LIST* pErrors) = 0;
    virtual uint32_t FeatureSave(const char* pFileName, const ZQ_LYNSOR_NODE_NAME_LIST* pNames) = 0;

    /// A word that the device keeps for its owner.
    void SetReservedValue(uint32_t nValue) { m_nReservedValue = nValue; }
    uint32_t GetReservedValue() const { return m_nReservedValue; }

private:
    uint32_t m_nReservedValue = 0;
};

/// A device that can be opened, and that has accounts and an address.
class CZqDevice : public CDeviceBase
{
public:
    virtual uint32_t OpenDevice(uint32_t nConnectMode, uint32_t nPrivilegeMode, const void* pSwitchoverKey) = 0;
    virtual uint32_t OpenDeviceForUpgrade(uint32_t nConnectMode, uint32_t nPrivilegeMode,
                                          const void* pSwitchoverKey) = 0;
    virtual uint32_t CloseDevice() = 0;
    virtual bool IsDeviceConnected() = 0;
    virtual uint32_t GetDeviceInfo(ZQ_JT_DEVICE_INFO* pDevInfo) = 0;

    virtual uint32_t ActivateDevice(const char* pUserName, const char* pPassword) = 0;
    virtual uint32_t DeactivateDevice(const char* pUserName, const char* pPassword) = 0;
    virtual uint32_t DeviceAuthorization(uint32_t nMode, const char* pUserName, const char* pPassword) = 0;
    virtual uint32_t GetDeviceAuthFailedInfo(ZQ_GIGE_AUTH_FAILED_INFO* pInfo) = 0;
    virtual uint32_t ChangePassword(const char* pUserName, const char* pOldPassword, const char* pNewPassword) = 0;
    virtual uint32_t GetDeviceCode(char* pCode, uint32_t nBufferSize, uint32_t* pnCodeLen) = 0;
    virtual uint32_t ResetPassword(const char* pNewPassword, const char* pResetWord) = 0;
    virtual uint32_t SetAreaInfoConfig(uint32_t nAddress, uint32_t nValue) = 0;

    virtual uint32_t ForceIp(uint32_t nIp, uint32_t nSubNetMask, uint32_t nDefaultGateway) = 0;
    virtual uint32_t SetIpConfig(uint32_t nConnectMode, uint32_t nIpConfig, uint32_t nPrivilegeMode,
                                 const void* pSwitchoverKey) = 0;
    virtual uint32_t SetTransmissionType(const ZQ_JT_TRANSMISSION_TYPE* pType) = 0;
    virtual uint32_t GetAllMatchInfo(ZQ_JT_MATCH_INFO* pInfo) = 0;
    virtual uint32_t GetOptimalPacketSize(uint32_t* pnSize) = 0;
};

/// A device that sends frames.
class CStreamDevice : public CZqDevice
{
public:
    virtual CStreamGrab& GetStreamGrab() = 0;
};

}  // namespace nsZqLynsor
