#pragma once

#include "Modules/ProtocolManager/Device/DeviceBase.h"
#include "Modules/ProtocolManager/Event/GigEDeviceEvent.h"
#include "Modules/ProtocolManager/GenlCam/GenICamImpl.h"
#include "Modules/ProtocolManager/Stream/StreamGrab.h"
#include "common/DescriptionUrl.h"

namespace nsZqLynsor {

/**
 * One GigE device: its transport handle, and the parts that work through it.
 *
 * Init gives it the handle, Release takes it away, and between them it may be opened and closed any number of times.
 * An operation in the wrong state gives ZQ_LYNSOR_E_CALLORDER; the transport library's statuses pass unchanged.
 */
class CGigEDevice final : public CStreamDevice
{
public:
    ~CGigEDevice() override { Release(); }

    CGenICam& GetGenICam() override { return m_genICam; }
    CTransportLayer& GetPort() override { return m_port; }
    CDeviceEventGrab& GetDeviceEvent() override { return m_events; }
    CStreamGrab& GetStreamGrab() override { return m_streamGrab; }

    // Life cycle: GigEDevice.cpp.
    uint32_t Init(const ZQ_JT_DEVICE_INFO& device);
    void Release() override;
    uint32_t OpenDevice(uint32_t nConnectMode, uint32_t nPrivilegeMode, const void* pSwitchoverKey) override;
    uint32_t OpenDeviceForUpgrade(uint32_t nConnectMode, uint32_t nPrivilegeMode, const void* pSwitchoverKey) override;
    /// The first step of both opens. The device still counts as closed.
    uint32_t ConnectOnly(uint32_t nConnectMode, uint32_t nPrivilegeMode, const void* pSwitchoverKey);
    uint32_t CloseDevice() override;
    bool IsDeviceConnected() override;
    uint32_t GetDeviceInfo(ZQ_JT_DEVICE_INFO* pDevInfo) override;
    uint32_t GetStreamChannelDestinationPort(uint32_t nChannel, uint16_t* pnPort);

    // Description files, feature sets and firmware: GigEDeviceFiles.cpp.
    /// A text that does not fit gives its length, and ZQ_LYNSOR_E_PARAMETER unless bLengthOnly.
    uint32_t GetGenICamXML(void* pBuffer, uint32_t nBufferSize, uint32_t* pnLength, bool bLengthOnly) override;
    /// The same for the maker's description file, whose URL is in the feature "DebugURL".
    uint32_t GetGenICamDebugXML(void* pBuffer, uint32_t nBufferSize, uint32_t* pnLength, bool bLengthOnly);
    uint32_t LocalUpgrade(const char* pFilePath) override;
    uint32_t GetUpgradeProcess(uint32_t* pnPercent) override;
    uint32_t FeatureLoad(const char* pFileName, ZQ_LYNSOR_NODE_ERROR_LIST* pErrors) override;
    uint32_t FeatureSave(const char* pFileName, const ZQ_LYNSOR_NODE_NAME_LIST* pNames) override;

    // Accounts and addressing: GigEDeviceAccounts.cpp.
    uint32_t ActivateDevice(const char* pUserName, const char* pPassword) override;
    uint32_t DeactivateDevice(const char* pUserName, const char* pPassword) override;
    uint32_t DeviceAuthorization(uint32_t nMode, const char* pUserName, const char* pPassword) override;
    uint32_t GetDeviceAuthFailedInfo(ZQ_GIGE_AUTH_FAILED_INFO* pInfo) override;
    uint32_t ChangePassword(const char* pUserName, const char* pOldPassword, const char* pNewPassword) override;
    uint32_t GetDeviceCode(char* pCode, uint32_t nBufferSize, uint32_t* pnCodeLen) override;
    uint32_t ResetPassword(const char* pNewPassword, const char* pResetWord) override;
    uint32_t SetAreaInfoConfig(uint32_t nAddress, uint32_t nValue) override;
    uint32_t ForceIp(uint32_t nIp, uint32_t nSubNetMask, uint32_t nDefaultGateway) override;
    uint32_t SetIpConfig(uint32_t nConnectMode, uint32_t nIpConfig, uint32_t nPrivilegeMode,
                         const void* pSwitchoverKey) override;
    uint32_t SetIp(uint32_t nIp);

    // Transport settings and statistics: GigEDeviceSettings.cpp.
    uint32_t SetTransmissionType(const ZQ_JT_TRANSMISSION_TYPE* pType) override;
    uint32_t GetAllMatchInfo(ZQ_JT_MATCH_INFO* pInfo) override;
    uint32_t GetOptimalPacketSize(uint32_t* pnSize) override;
    uint32_t GetNetTransInfo(ZQ_JT_NET_TRANS_INFO* pInfo);
    /// 1 for the packet-filter driver, 2 for sockets.
    uint32_t SetNetTransMode(uint32_t nMode);
    uint32_t SetGvspTimeout(uint32_t nMillisec);
    uint32_t GetGvspTimeout(uint32_t* pnMillisec);
    uint32_t SetGvcpTimeout(uint32_t nMillisec);
    uint32_t GetGvcpTimeout(uint32_t* pnMillisec);
    uint32_t SetRetryGvcpTimes(uint32_t nTimes);
    uint32_t GetRetryGvcpTimes(uint32_t* pnTimes);
    uint32_t SetResendEnable(uint32_t bEnable, uint32_t nMaxPercent, uint32_t nTimeoutMs);
    uint32_t SetResendMaxRetryTimes(uint32_t nTimes);
    uint32_t GetResendMaxRetryTimes(uint32_t* pnTimes);
    uint32_t SetResendTimeInterval(uint32_t nMillisec);
    uint32_t GetResendTimeInterval(uint32_t* pnMillisec);
    uint32_t SetAcquisitionDriveMode(bool bEnable);
    uint32_t SetControlPort(uint16_t nGvcpPort, uint16_t nSecondPort);
    uint32_t SetThrowAbnormalImage(bool bThrow);
    bool IsDriverWorking();
    uint32_t GetGevSCPSPacketSize(ZQ_LYNSOR_INT_VALUE* pValue);
    uint32_t SetGevSCPSPacketSize(uint32_t nValue);
    uint32_t GetGevSCPD(ZQ_LYNSOR_INT_VALUE* pValue);
    uint32_t SetGevSCPD(uint32_t nValue);
    uint32_t GetGevSCDA(int32_t* pnAddress);
    uint32_t SetGevSCDA(uint32_t nAddress);
    uint32_t GetGevSCSP(int32_t* pnPort);
    uint32_t SetGevSCSP(uint32_t nPort);

    // Without a device object: GigEDeviceStatic.cpp.
    static bool IsDeviceAccessible(const ZQ_JT_DEVICE_INFO& device, uint32_t nAccessMode);
    static uint32_t GetMulticastStatus(const ZQ_JT_DEVICE_INFO& device, bool& bMulticast);
    static uint32_t IssueActionCommand(const ZQ_JT_ACTION_CMD_INFO& action, ZQ_JT_ACTION_CMD_RESULT_LIST& results);
    /// Frees what IssueActionCommand keeps.
    static void ShutdownNetObject();
    /// These two concern the transport library's log.
    static uint32_t SetLogDebugLevel(uint32_t nLevel);
    static uint32_t SetGigELogPath(const char* pPath);

private:
    /// What an operation needs.
    enum class State
    {
        Initialised,  ///< It has a transport handle.
        Closed,
        Open,
        Idle,  ///< Open and not grabbing.
        Grabbing,
    };

    bool IsIn(State state) const;

    /// Calls a transport function with the handle and the arguments, if the device is in that state.
    template <typename Function, typename... Arguments>
    uint32_t CallTransport(State state, const Function& function, Arguments... arguments)
    {
        return IsIn(state) ? function(m_hTransport, arguments...) : ZQ_LYNSOR_E_CALLORDER;
    }

    /// Passes the status on, and logs it through the line unless it is 0.
    uint32_t LogFailure(const char* pCaller, const char* pLine, uint32_t nRet) const;
    /// The same, with a line for success too.
    uint32_t LogOutcome(const char* pCaller, const char* pFailureLine, const char* pSuccessLine, uint32_t nRet) const;

    ZQ_GIGE_DEVICE_IP_INFO IpInfo() const;
    uint32_t LoadDescription();
    void StartFileChannel();
    void StopFileChannel() { gige::ZQ_GIGE_FileAccessStop(m_hTransport); }
    void LogOpened(uint32_t nPrivilegeMode, const void* pSwitchoverKey);
    void CloseGigEDevice();

    uint32_t FetchDescription();
    uint32_t FetchDebugDescription(std::span<uint8_t> output, uint32_t& nLength, bool bLengthOnly);
    uint32_t GetDebugXmlURLInfo(XmlInfo& url);
    uint32_t CheckFileOperation(const char* pCaller, const char* pFileName, const char* pNullLine,
                                const char* pStateLine);

    CMutex m_mutex;  ///< Keeps the description fetch, account and address changes away from an open or a close.
    ZQ_JT_DEVICE_INFO m_device = {};
    std::string m_deviceId;
    void* m_hTransport = nullptr;
    uint16_t m_nGvcpPort = ZQ_GIGE_GVCP_PORT;
    std::atomic<bool> m_bOpened = false;
    bool m_bXmlLoaded = false;
    bool m_bRereadXml = false;  ///< From a description that did not load, or an upgrade, until one loads.

    CAlignedBuffer m_xml;
    uint32_t m_nXmlLength = 0;
    CAlignedBuffer m_zip;
    uint32_t m_nZipLength = 0;  ///< Not 0 when the transport library has also delivered the zipped file.

    // Each uses those above it.
    CGigEDevicePort m_port;
    CGigEDevicePort_Tcp m_filePort;
    CGenICam m_genICam;
    CGigEDeviceEvent m_events;
    CStreamGrab m_streamGrab;
};

}  // namespace nsZqLynsor
