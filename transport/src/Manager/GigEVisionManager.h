#pragma once

#include "CallbackKinds.h"
#include "GvcpModule/GigEVisionGVCP.h"
#include "NetModule/NetUdp.h"
#include "ZQGigEVision.h"

class CFileAccessModule;
class CGigEVisionGVMP;
class CGigEVisionGVSP;
class CGigEVisionMsgChannel;
class CRawStream;
class CUpgradeProc;
struct GVSP_RESEND_REQUEST;
struct ZQ_GIGE_INTER_EVENT_REGISTRATION;

/// Everything that one transport handle owns, and the work behind its exports.
///
/// The exports call in with the handle's gate held, except for the frame calls. They see only a manager whose Init
/// succeeded, so the parts made there exist. The lock order is the gate, m_hInitMutex, and then
/// m_channelMutex or a part's own.
class CGigEVisionManager
{
public:
    explicit CGigEVisionManager(CHandleGate& gate);
    ~CGigEVisionManager();

    // Set-up, settings and teardown: GigEVisionManager.cpp.

    /// A failure leaves nothing set up.
    uint32_t Init(bool bWriteLog, const char* pDeviceTag);
    /// Waits for every callback but the caller's own. A second run does nothing.
    void DeInit();
    /// False on a thread that a close would have to join.
    bool CallerMayClose() const { return !m_gate.CallerIsIn(kChannelCallbacks); }

    uint32_t SetControlPort(uint16_t nGvcpPort, uint16_t nSecondPort);
    uint32_t GiGEVision_SetGvcpTimeout(uint32_t nTimeoutMs) { return m_pGvcp->SetGvcpTimeout(nTimeoutMs); }
    uint32_t GetGvcpTimeout(uint32_t* pnTimeoutMs) const { return Tell(m_pGvcp->GetGvcpTimeout(), pnTimeoutMs); }
    uint32_t SetRetryGvcpTimes(uint32_t nRetries) { return m_pGvcp->SetRetryTimes(nRetries); }
    uint32_t GetRetryGvcpTimes(uint32_t* pnRetries) const { return Tell(m_pGvcp->GetRetryTimes(), pnRetries); }
    uint32_t RegisterExceptionCallBack(ZQ_GIGE_ExceptionCallBack pfnCallBack, void* pUser);

    /// 1500, rounded down onto the grid of the device's packet-size feature.
    static uint32_t GetDefaultPacketSize(int64_t nIncrement, int64_t nMinimum, uint32_t* pnPacketSize);

    // The connection: GigEVisionManagerConnect.cpp.

    uint32_t GiGEVision_ConnectDevice(uint32_t nConnectMode, ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo, uint32_t nPrivilegeMode,
                                      const void* pPrivilegeArg);
    uint32_t GiGEVision_DisConnectDevice();
    bool GiGEVision_IsDeviceConnected() const { return m_pGvcp->IsHeartBeatRunning(); }

    // Registers, memory and the description file: GigEVisionManagerMemory.cpp.

    uint32_t GiGEVision_ReadReg(void* pBuffer, uint32_t nAddress, uint32_t nLength);
    uint32_t GiGEVision_WriteReg(const void* pBuffer, uint32_t nAddress, uint32_t nLength);
    uint32_t GiGEVision_ReadMem(void* pBuffer, uint32_t nAddress, uint32_t nLength);
    uint32_t GiGEVision_WriteMem(const void* pBuffer, uint32_t nAddress, uint32_t nLength);
    uint32_t GiGEVision_GetGenICamXML(void* pBuffer, uint32_t nBufferSize, uint32_t* pnLength);

    /// A port for a node map: bytes in the device's order, as a register up to 4 of them. Failures go unreported.
    static void PortReadCallBack(uint32_t nAddress, uint32_t nLength, void* pBuffer, CGigEVisionManager* pManager);
    static void PortWriteCallBack(uint32_t nAddress, uint32_t nLength, const void* pBuffer,
                                  CGigEVisionManager* pManager);

    // Calls that need no connection, and the accounts: GigEVisionManagerSession.cpp.

    static uint32_t IsDeviceAccessible(uint32_t nHostIp, uint32_t nDeviceIp, uint16_t nPort, uint32_t nAccessMode);
    uint32_t GiGEVision_ForceIp(uint16_t nMacHigh, uint32_t nMacLow, uint32_t nNewIp, uint32_t nSubnetMask,
                                uint32_t nGateway, uint32_t nHostIp, uint32_t nCurrentIp);
    uint32_t GiGEVision_SetIpConfig(uint32_t nIpConfig, uint32_t nConnectMode, const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo,
                                    uint32_t nPrivilegeMode, const void* pPrivilegeArg);
    uint32_t GiGEVision_ActivateDevice(const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo, const char* pUserName,
                                       const char* pPassword);
    uint32_t GiGEVision_DeactivateDevice(const ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo, const char* pUserName,
                                         const char* pPassword);
    uint32_t GiGEVision_DeviceAuthorization(const ZQ_GIGE_DEVICE_IP_INFO* pDeviceIpInfo, uint32_t nMode,
                                            const char* pUserName, const char* pPassword);
    uint32_t GiGEVision_ChangePassword(const char* pUserName, const char* pOldPassword, const char* pNewPassword);
    uint32_t GiGEVision_GetDeviceCode(const ZQ_GIGE_DEVICE_IP_INFO* pDeviceIpInfo, const char* pSerialNum,
                                      char* chDeviceCode, uint64_t nBufferSize, uint64_t* pnDevCodeLen);
    uint32_t GiGEVision_ResetPassword(const ZQ_GIGE_DEVICE_IP_INFO* pDeviceIpInfo, const char* pNewPassword,
                                      const char* pResetWord);
    uint32_t GiGEVision_GetDeviceAuthFailedInfo(const ZQ_GIGE_DEVICE_IP_INFO* pDeviceIpInfo,
                                                ZQ_GIGE_AUTH_FAILED_INFO* pstAuthFailedInfo);
    uint32_t GiGEVision_SetAreaInfoConfig(uint32_t nAreaAddress, uint32_t nValue);

    // Acquisition: GigEVisionManagerAcquisition.cpp.

    uint32_t GiGEVision_SetAcquisitionInfo(const ZQ_GIGE_ACQUISITION_PARAM* pstParam);
    uint32_t GiGEVision_GetStreamChannelDestinationPort(uint32_t nChannel, uint16_t* pnPort) const;
    uint32_t GiGEVision_GetStreamChannelDestinationAddress(uint32_t nChannel, uint32_t* pnAddress) const;
    /// A failure leaves the acquisition stopped.
    uint32_t GiGEVision_StartAcquisition(const ZQ_GIGE_START_PARAM* pstParam);
    /// Stops even when the device cannot be told.
    uint32_t GiGEVision_StopAcquisition();
    /// ZQ_GIGE_FAST_QUIT_* bits.
    uint32_t SetFastQuit(uint32_t nFastQuit);
    /// Ahead of SetFastQuit with the teardown bit, without the handle's lock: a command that holds it, such as a read
    /// of the settings record, then sends no further retries, and its time-out counts as the teardown's.
    uint32_t AnnounceTeardown();
    uint32_t GetNetTransInfo(ZQ_GIGE_NET_TRANS_INFO* pstInfo) const;
    uint32_t RegisterTriggerCallback(ZQ_GIGE_TriggerCallBack pfnCallBack, void* pUser);

    // Frames: GigEVisionManagerHandOut.cpp. The first three are the frame calls, which run without the gate.

    uint32_t GetImageBuffer(uint8_t** ppBuffer, ZQ_GIGE_FRAME_OUT_INFO* pstInfo, uint32_t nChannel,
                            uint32_t nTimeoutMs);
    uint32_t FreeImageBuffer(uint8_t* pBuffer, uint32_t nChannel);
    uint32_t GetOneFrameTimeout(uint8_t* pBuffer, uint32_t nBufferSize, ZQ_GIGE_FRAME_OUT_INFO* pstInfo,
                                uint32_t nChannel, uint32_t nTimeoutMs);
    uint32_t ClearImageBuffer();
    uint32_t SetImageNodeNum(uint32_t nCount);
    uint32_t SetGrabStrategy(uint32_t nStrategy);
    uint32_t GetGrabStrategy(uint32_t* pnStrategy) const;

    // Raw streaming: GigEVisionManagerRawStream.cpp. The time-outs and resend settings apply from the next start.

    uint32_t SetResendEnable(uint32_t bEnable, uint32_t nMaxResendPercent, uint32_t nTimeoutMs);
    uint32_t SetResendMaxRetryTimes(uint32_t nRetries);
    uint32_t GetResendMaxRetryTimes(uint32_t* pnRetries) const;
    uint32_t SetResendTimeInterval(uint32_t nIntervalMs);
    uint32_t GetResendTimeInterval(uint32_t* pnIntervalMs) const;
    uint32_t SetGvspTimeout(uint32_t nTimeoutMs);
    uint32_t GetGvspTimeout(uint32_t* pnTimeoutMs) const { return Tell(m_nGvspTimeout, pnTimeoutMs); }
    uint32_t GetValidImageNum(uint32_t* pnCount) const;
    uint32_t SetThrowAbnormalImage(uint32_t bThrow);
    uint32_t SetOutputQueueSize(uint32_t nSize) const;
    uint32_t GiGEVision_SetNetTransMode(uint32_t nMode) const;
    uint32_t GetNetTransMode(uint32_t* pnMode) const;
    uint32_t RegisterInterEventCallBack(const ZQ_GIGE_INTER_EVENT_REGISTRATION* pRecords, uint32_t nCount);

    // The stream's path: GigEVisionManagerPacketSize.cpp and GigEVisionManagerTransmission.cpp.

    uint32_t GiGEVision_GetOptimalPacketSize(int64_t nMaximum, int64_t nIncrement, int64_t nMinimum,
                                             uint32_t* pnPacketSize);

    static constexpr uint32_t kTransmitUnicast = 0;
    static constexpr uint32_t kTransmitMulticast = 1;
    static constexpr uint32_t kTransmitHostPort = 5;
    /// Added to unicast or multicast: the stream is for another receiver, at the address and port given.
    static constexpr uint32_t kTransmitElsewhere = 0x10000;
    uint32_t SetTransmissionType(uint32_t nType, uint32_t nIp, uint16_t nPort);

    // Events, files and firmware: GigEVisionManagerChannels.cpp.

    CGigEVisionMsgChannel& Events() { return *m_pMsgChannel; }
    CFileAccessModule& Files() { return *m_pFileAccess; }
    uint32_t StopFileAccess();
    uint32_t LocalUpgrade(const char* pFilePathName);
    uint32_t GetUpgradeProcess(uint32_t* pnProgress);

private:
    /// The body of a getter.
    static uint32_t Tell(uint32_t nValue, uint32_t* pnOut);

    /// Makes a part without throwing; a failure is logged with the line given.
    template <typename Part, typename... Arguments>
    bool Make(std::unique_ptr<Part>& pPart, const char* pFailureLine, Arguments&&... arguments)
    {
        pPart.reset(new (std::nothrow) Part(std::forward<Arguments>(arguments)...));
        if (!pPart)
            LogInitFailure(pFailureLine);
        return pPart != nullptr;
    }

    void LogInitFailure(const char* pLine) const;
    void LogVersions() const;
    uint32_t CreateSockets();
    uint32_t CreateModules();
    void SetFileAccessHeartBeatTimeout(uint32_t nTimeoutMs);
    static void SetLogLevelCallBack(int32_t nLevel, const char* pKey, void* pUser);

    uint32_t Connect(uint32_t nConnectMode, const ZQ_GIGE_DEVICE_IP_INFO& ipInfo, uint32_t nPrivilegeMode,
                     const void* pPrivilegeArg);
    uint32_t GiGEVision_SetNetModule(const ZQ_GIGE_DEVICE_IP_INFO& ipInfo);
    ZQ_GIGE_DEVICE_IP_INFO AtControlPort(ZQ_GIGE_DEVICE_IP_INFO ipInfo) const;
    uint32_t ReadCapabilities();
    void OpenEventChannel();
    uint32_t FetchDescription();
    uint32_t OpenResendChannel(const ZQ_GIGE_DEVICE_IP_INFO& ipInfo);
    uint32_t CloseConnection();
    void OnDeviceLost();

    // A stop's or a close's commands, which ZQ_GIGE_FAST_QUIT_TEARDOWN marks: GigEVisionManagerConnect.cpp.
    void SetTeardown(bool bTeardown);
    void SetDeviceSilent(bool bSilent);
    CGigEVisionGVCP::HeartBeatHold HeartBeatHold() const;
    bool IsSilentTeardown() const { return m_bTeardown && m_bDeviceSilent; }

    /// The way of every command that a stop or a close may send. In a teardown each has one time-out, within which its
    /// retries go out, and once one has been left unanswered the next ones run `instead` and do not go out.
    template <typename Command, typename Instead>
    uint32_t DeviceCommand(const Command& command, const Instead& instead)
    {
        const bool bTeardown = m_bTeardown || m_bTeardownAnnounced;
        if (bTeardown && m_bDeviceSilent)
            return instead();
        const uint32_t nRet = command();
        if (nRet != ZQ_LYNSOR_E_NET_EXCHANGE)
            SetDeviceSilent(false);
        else if (bTeardown || m_bTeardownAnnounced)
            SetDeviceSilent(true);
        return nRet;
    }
    template <typename Command>
    uint32_t DeviceCommand(const Command& command)
    {
        return DeviceCommand(command, [] { return ZQ_LYNSOR_E_NET_EXCHANGE; });
    }

    uint32_t GiGEVision_LoadXML();
    static uint32_t UnzipXml(ByteView archive, std::span<uint8_t> buffer, uint32_t& nLength);

    // The registers of the stream and message channels.
    uint32_t SetStreamPacketSize(uint16_t nSize);
    uint32_t GetStreamPacketSize(uint32_t* pnSize);
    uint32_t GetStreamPacketDelay(uint32_t* pnDelay) { return m_pGvcp->ReadRegValue(kRegStreamPacketDelay, pnDelay); }
    uint32_t SetStreamDestinationAddress(uint32_t nIp) { return m_pGvcp->GVCP_WriteReg(kRegStreamDestination, nIp); }
    uint32_t SetStreamDestinationPort(uint16_t nPort) { return m_pGvcp->GVCP_WriteReg(kRegStreamPort, nPort); }
    uint32_t SetEventDestinationAddress(uint32_t nIp) { return m_pGvcp->GVCP_WriteReg(kRegMessageDestination, nIp); }
    uint32_t SetEventDestinationPort(uint16_t nPort) { return m_pGvcp->GVCP_WriteReg(kRegMessagePort, nPort); }

    using SessionCall = std::function<uint32_t(CGigEVisionGVCP&)>;
    uint32_t InTempSession(const ZQ_GIGE_DEVICE_IP_INFO& ipInfo, const SessionCall& call);
    static void BindTempSession(CGigEVisionGVCP& gvcp, CNetUdp& netUdp, const ZQ_GIGE_DEVICE_IP_INFO& ipInfo);
    static uint32_t ReadRegByTempSocket(uint32_t nHostIp, uint16_t nLocalPort, uint32_t nDeviceIp, uint16_t nPort,
                                        uint32_t nAddress, uint32_t& nValue);
    bool IsInState(const char* pFunction, bool bConnected) const;

    uint32_t GetStartAcquisitionInfo(const ZQ_GIGE_START_PARAM& param);
    uint32_t ReadStreamPacketSettings();

    uint32_t StartRawStream();
    void StopRawStream();
    void ConfigureReceiver();
    static void LostPacketCallback(const GVSP_RESEND_REQUEST* pRequest, void* pUser);

    struct PacketSizeGrid;
    uint32_t GetOptimalPacketSize(const PacketSizeGrid& grid, uint32_t& nResult);
    uint32_t EstimatePacketSize(const PacketSizeGrid& grid, uint32_t nMtu, uint32_t& nSize);
    uint32_t ProbePacketSize(const PacketSizeGrid& grid, uint32_t& nSize);
    uint32_t FireTestPackets(const PacketSizeGrid& grid, std::span<uint8_t> buffer);

    uint32_t ReceiveStreamHere(uint32_t nKind, uint32_t nGroup, uint16_t nPort);
    uint32_t LeaveStreamToOthers(uint32_t nKind, uint32_t nIp, uint16_t nPort);
    uint32_t SetStreamDestination(uint32_t nIp, uint16_t nPort);

    // The result channels. One that exists stays until the teardown, so its address needs no lock.
    uint32_t CreateResultChannel(uint32_t nChannel);
    CGigEVisionGVMP* ResultChannel(uint32_t nChannel) const;
    /// For a channel number from the caller.
    uint32_t FindResultChannel(uint32_t nChannel, CGigEVisionGVMP*& pChannel) const;
    void ForEachResultChannel(const std::function<void(CGigEVisionGVMP&)>& visit) const;
    uint32_t StartAcquisitionGvmpModule();
    uint32_t StartResultChannel(uint32_t nChannel);
    void StoptAcquisitionGvmpModule();
    void GvmpTriggerCallBack(GVMP_TRIGGER_INFO& trigger);

    CHandleGate& m_gate;
    std::string m_deviceTag;
    bool m_bLogOpened = false;

    CMutex m_hInitMutex;  // Keeps the device-lost handler apart from the set-up.

    std::unique_ptr<CNetUdp> m_pGvcpNet;
    std::unique_ptr<CNetUdp> m_pEventNet;
    std::unique_ptr<CNetUdp> m_pGvspNet;
    std::unique_ptr<CNetUdp> m_pResendNet;
    std::unique_ptr<CGigEVisionGVCP> m_pGvcp;
    std::unique_ptr<CGigEVisionGVCP> m_pResendGvcp;  // So that a resend request never waits behind a command.
    std::unique_ptr<CGigEVisionGVSP> m_pGvsp;
    std::unique_ptr<CRawStream> m_pRawStream;
    std::unique_ptr<CGigEVisionMsgChannel> m_pMsgChannel;
    std::unique_ptr<CFileAccessModule> m_pFileAccess;
    std::unique_ptr<CUpgradeProc> m_pUpgradeProc;

    mutable CMutex m_channelMutex;  // Guards the next three.
    std::array<std::unique_ptr<CGigEVisionGVMP>, ZQ_GIGE_MAX_CHANNELS> m_pcGvmpModule;
    ZQ_GIGE_TriggerCallBack m_pfnTriggerCallBack = nullptr;
    void* m_pTriggerUser = nullptr;

    // The connection.
    bool m_bConnected = false;
    std::atomic<bool> m_bTeardown{false};
    std::atomic<bool> m_bTeardownAnnounced{false};  // Set without the handle's lock, cleared with it.
    // A command of a teardown went unanswered, and none has been answered since.
    std::atomic<bool> m_bDeviceSilent{false};
    uint32_t m_nPrivilegeMode = ZQ_GIGE_ACCESS_MONITOR;  // Also whenever there is no connection.
    uint32_t m_nHostIp = 0;
    uint32_t m_nDeviceIp = 0;
    uint16_t m_nControlPort = kGvcpPort;
    uint16_t m_nSecondPort = kGvcpPort;
    uint32_t m_nGvcpCapability = 0;
    uint32_t m_nPendingTimeout = 0;

    // The description file, as the device has it. It is read once and outlasts the connection.
    XmlInfo m_stXmlInfo;
    std::vector<uint8_t> m_xmlFile;

    // The acquisition. What the frame calls touch is atomic.
    std::atomic<uint32_t> m_nAllChannelCount{1};
    std::atomic<bool> m_bStartAcquisition{false};
    std::atomic<bool> m_bRawRunMode{false};
    std::atomic<uint32_t> m_bFastQuit{0};
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    uint32_t m_nPixelFormat = 0;
    uint32_t m_nCompressMode = 0;
    uint32_t m_nPayloadSize = 0;
    uint32_t m_nChunkCount = 0;
    uint32_t m_nImageSize = 0;  // The payload with room for its chunks.
    bool m_bGvspExtendIdEnable = false;
    uint32_t m_nPacketSize = 1036;
    uint32_t m_nPacketDelay = 0;
    uint32_t m_nOptimalPacketSize = 1500;
    uint32_t m_nImageNodeNum = 1;
    uint32_t m_nGrabStrategy = 0;
    bool m_bHasStatistics = false;  // From the first start on.

    // The stream's socket, and where the device is told to send.
    uint32_t m_nGvspLocalIp = 0;
    uint16_t m_nGvspLocalPort = 0;
    uint32_t m_nStreamDestIp = 0;
    uint16_t m_nStreamDestPort = 0;
    uint32_t m_nTransmissionType = kTransmitUnicast;
    bool m_bHostRecvStream = true;

    static constexpr uint32_t kDefaultMaxResendPercent = 100;
    static constexpr uint32_t kDefaultResendTimeoutMs = 50;
    bool m_bResendEnable = false;
    uint32_t m_nMaxResendPercent = kDefaultMaxResendPercent;
    uint32_t m_nResendTimeout = kDefaultResendTimeoutMs;
    uint32_t m_nResendMaxRetryTimes = 20;
    uint32_t m_nResendTimeInterval = 10;
    uint32_t m_nGvspTimeout = 30;
};
