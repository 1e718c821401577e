/*
 * Opens and closes the connection to a device. A connect goes through the sockets, the privilege,
 * the capabilities, the event channel, the description file and the heartbeat, and ends with a
 * resend channel if the device supports it. Any failure on the way runs the same CloseConnection
 * as a disconnect, so its steps must cope with things that were never started. The teardown and
 * silent flags, which can change while a connection is open, decide together how the heartbeat is
 * held.
 */
#include "Manager/GigEVisionManager.h"

#include "FileAccessModule/FileAccessModule.h"
#include "GvmpModule/GigEVisionGVMP.h"
#include "Manager/RawStream.h"
#include "MsgChannelModule/GigEVisionMsgChannel.h"
#include "Upgrade/UpgradeProc.h"
#include "common/Log.h"

/// The steps of a connect log under its name.
#define LOG_CONNECT(level, ...) ZQ_LOG_AS(level, "GiGEVision_ConnectDevice", m_deviceTag, __VA_ARGS__)

uint32_t CGigEVisionManager::GiGEVision_ConnectDevice(uint32_t nConnectMode, ZQ_GIGE_DEVICE_IP_INFO* pstIpInfo,
                                                      uint32_t nPrivilegeMode, const void* pPrivilegeArg)
{
    if (!pstIpInfo)
        return ZQ_LYNSOR_E_PARAMETER;
    if (m_bConnected)
    {
        ZQ_LOG_ERROR(m_deviceTag, "Connect device failed! Ret[0x%x]", ZQ_LYNSOR_E_CALLORDER);
        return ZQ_LYNSOR_E_CALLORDER;
    }
    // The reread request is a bit on top of the mode. It is removed so that the later comparisons
    // with the plain and normal modes hold, and the emptied file makes FetchDescription load it
    // again.
    if ((nConnectMode & ZQ_GIGE_CONNECT_REREAD) != 0)
    {
        nConnectMode &= ~ZQ_GIGE_CONNECT_REREAD;
        m_xmlFile.clear();
    }
    if (nConnectMode == ZQ_GIGE_CONNECT_PLAIN)
    {
        // Has to come before Connect, which connects the control socket to m_nControlPort. The
        // caller's record is changed as well, so it shows the port in use.
        SetControlPort(kGvcpPlainPort, kGvcpPlainSecondPort);
        pstIpInfo->nGvcpPort = kGvcpPlainPort;
    }

    // The result that remains if an allocation throws inside Connect.
    uint32_t nRet = ZQ_LYNSOR_E_RESOURCE;
    try
    {
        nRet = Connect(nConnectMode, *pstIpInfo, nPrivilegeMode, pPrivilegeArg);
    }
    catch (const std::bad_alloc&)
    {
        // Undone below like any other failure.
    }

    m_bConnected = nRet == 0;
    if (!m_bConnected)
    {
        ZQ_LOG_ERROR(m_deviceTag, "Connect device failed! Ret[0x%x]", nRet);
        // Runs after m_bConnected is set to false, and undoes whichever steps had succeeded.
        CloseConnection();
    }
    return nRet;
}

// Returns at the first failing step without cleaning up; GiGEVision_ConnectDevice does that.
uint32_t CGigEVisionManager::Connect(uint32_t nConnectMode, const ZQ_GIGE_DEVICE_IP_INFO& ipInfo,
                                     uint32_t nPrivilegeMode, const void* pPrivilegeArg)
{
    if (const uint32_t nRet = GiGEVision_SetNetModule(ipInfo))
        return nRet;
    // The stream goes to the local stream socket by default. Its address and port are known only
    // after GiGEVision_SetNetModule.
    m_nStreamDestIp = m_nGvspLocalIp;
    m_nStreamDestPort = m_nGvspLocalPort;

    if (const uint32_t nRet = m_pGvcp->GVCP_SetModulePrivilege(nConnectMode, nPrivilegeMode, pPrivilegeArg))
    {
        LOG_CONNECT(kLogError, "Set device privilege, Ret[0x%x]", nRet);
        return nRet;
    }
    // Recorded only once the privilege is granted, as GiGEVision_StopAcquisition uses it to decide
    // whether to write to the device.
    m_nPrivilegeMode = nPrivilegeMode;

    if (const uint32_t nRet = ReadCapabilities())
        return nRet;
    OpenEventChannel();
    if (const uint32_t nRet = FetchDescription())
        return nRet;
    if (const uint32_t nRet = m_pGvcp->StartHeartBeat())
        return nRet;

    // Only a login over a normal connection has a cookie to renew. The other combinations go on
    // without the thread.
    const bool bHasCookie = nConnectMode == ZQ_GIGE_CONNECT_NORMAL && nPrivilegeMode == ZQ_GIGE_ACCESS_LOGIN;
    if (const uint32_t nRet = bHasCookie ? m_pGvcp->StartCookieThread() : 0)
    {
        LOG_CONNECT(kLogError, "Start cookie update thread failed, Ret[0x%x]", nRet);
        return nRet;
    }
    // Without the resend bit the connect is complete here, and no second control channel is
    // opened.
    return (m_nGvcpCapability & kCapabilityPacketResend) != 0 ? OpenResendChannel(ipInfo) : 0;
}

uint32_t CGigEVisionManager::GiGEVision_SetNetModule(const ZQ_GIGE_DEVICE_IP_INFO& ipInfo)
{
    constexpr uint32_t kFailed = ZQ_LYNSOR_E_NET_EXCHANGE;
    m_nHostIp = ipInfo.nHostIp;
    m_nDeviceIp = ipInfo.nDeviceIp;
    // Result channels can outlive a connection and would otherwise keep the address of the
    // previous device.
    ForEachResultChannel([this](CGigEVisionGVMP& channel) { channel.SetDeviceIp(m_nDeviceIp); });

    if (m_pGvcpNet->SetConnect(m_nHostIp, 0, m_nDeviceIp, m_nControlPort) != 0)
    {
        ZQ_LOG_ERROR(m_deviceTag,
                     "[SetConnect]GVCPNet connect failed! NetPort[%d.%d.%d.%d], DeviceIP[%d.%d.%d.%d] ControlPort[%d], "
                     "Ret[0x%x]",
                     ZQ_OCTETS(m_nHostIp), ZQ_OCTETS(m_nDeviceIp), m_nControlPort, kFailed);
        return kFailed;
    }
    // The control module gets its socket only after the socket is connected, and must have it
    // before the first register access in Connect.
    m_pGvcp->SetDeviceIpInfo(AtControlPort(ipInfo));
    m_pGvcp->SetNetModule(m_pGvcpNet.get());

    if (m_pEventNet->SetConnect(m_nHostIp, 0, m_nDeviceIp, 0) != 0)
    {
        ZQ_LOG_ERROR(m_deviceTag,
                     "[SetConnect]EventNet connect failed! NetPort[%d.%d.%d.%d], DeviceIP[%d.%d.%d.%d], Ret[0x%x]",
                     ZQ_OCTETS(m_nHostIp), ZQ_OCTETS(m_nDeviceIp), kFailed);
        return kFailed;
    }

    if (m_pGvspNet->SetConnect(m_nHostIp, 0, m_nDeviceIp, 0) != 0)
    {
        ZQ_LOG_ERROR(m_deviceTag,
                     "[SetConnect]GVSPNet connect failed! NetPort[%d.%d.%d.%d], DeviceIP[%d.%d.%d.%d], Ret[0x%x]",
                     ZQ_OCTETS(m_nHostIp), ZQ_OCTETS(m_nDeviceIp), kFailed);
        return kFailed;
    }
    // Read after SetConnect, which was given 0 as the local port, so that the real values reach
    // the stream destination.
    m_nGvspLocalIp = m_pGvspNet->GetLocalIp();
    m_nGvspLocalPort = m_pGvspNet->GetLocalPort();

    ZQ_LOG_INFO(m_deviceTag,
                "Connecting device, NetExport[%d.%d.%d.%d], GvcpPort[%d], GvspDstIP[%d.%d.%d.%d], GvspDstPort[%d], "
                "DeviceIP[%d.%d.%d.%d]",
                ZQ_OCTETS(m_nHostIp), m_nControlPort, ZQ_OCTETS(m_nGvspLocalIp), m_nGvspLocalPort,
                ZQ_OCTETS(m_nDeviceIp));
    return 0;
}

/// The sockets are connected to the control port, and would not hear a device that answered from the record's.
ZQ_GIGE_DEVICE_IP_INFO CGigEVisionManager::AtControlPort(ZQ_GIGE_DEVICE_IP_INFO ipInfo) const
{
    // The record is passed by value, so the caller's copy keeps its own port.
    ipInfo.nGvcpPort = m_nControlPort;
    return ipInfo;
}

// Must run before the event and resend decisions, which test bits of m_nGvcpCapability.
uint32_t CGigEVisionManager::ReadCapabilities()
{
    if (const uint32_t nRet = m_pGvcp->ReadRegValue(kRegCapability, &m_nGvcpCapability))
    {
        LOG_CONNECT(kLogError, "Read GVCP Capability failed, Ret[0x%x]", nRet);
        return nRet;
    }
    // Without this bit the time-out register is not read, and the control module keeps the
    // time-out it has.
    if ((m_nGvcpCapability & kCapabilityPendingAck) == 0)
        return 0;
    if (const uint32_t nRet = m_pGvcp->ReadRegValue(kRegPendingTimeout, &m_nPendingTimeout))
    {
        LOG_CONNECT(kLogError, "[GiGEVision]Read Pending Timeout Fail, Ret[0x%x]", nRet);
        return nRet;
    }
    m_pGvcp->SetPendingTimeout(m_nPendingTimeout);
    return 0;
}

/// No failure here fails the connect: a monitor may not write the registers, and the device works without events.
void CGigEVisionManager::OpenEventChannel()
{
    if (!CGigEVisionMsgChannel::IsEventChannelSupported(m_nGvcpCapability))
        return;

    // The device has to be told where the event socket listens. Address and port are written
    // separately, and a failure of the first does not keep the second from being tried.
    if (const uint32_t nRet = SetEventDestinationAddress(m_pEventNet->GetLocalIp()))
        LOG_CONNECT(kLogWarning, "[GiGEVision]Set Event Channel Destination failed, Ret[0x%x]", nRet);
    if (const uint32_t nRet = SetEventDestinationPort(m_pEventNet->GetLocalPort()))
        LOG_CONNECT(kLogWarning, "[GiGEVision]Set Event Channel Port failed, Ret[0x%x]", nRet);
    // The thread needs its socket first. It is started even if both writes failed.
    m_pMsgChannel->SetNetModule(m_pEventNet.get());
    m_pMsgChannel->StartEventThread();
}

uint32_t CGigEVisionManager::FetchDescription()
{
    // The file survives a disconnect, so a reconnect on the same handle skips the download unless
    // ZQ_GIGE_CONNECT_REREAD has emptied it.
    if (!m_xmlFile.empty())
        return 0;
    if (const uint32_t nRet = m_pGvcp->GetXmlInfo(m_stXmlInfo))
    {
        LOG_CONNECT(kLogError, "[GiGEVision]Load XmlInfo failed, Ret[0x%x]", nRet);
        return nRet;
    }
    const uint32_t nRet = GiGEVision_LoadXML();
    if (nRet != 0)
        LOG_CONNECT(kLogError, "[GiGEVision]Load XML failed, Ret[0x%x]", nRet);
    return nRet;
}

// Gives resend requests a control client and socket of their own, apart from those used for
// register access.
uint32_t CGigEVisionManager::OpenResendChannel(const ZQ_GIGE_DEVICE_IP_INFO& ipInfo)
{
    // The objects are built once and kept for later connects. m_pResendGvcp is set last, so if
    // creating the socket fails, the next connect starts over with a new one.
    if (!m_pResendGvcp)
    {
        m_pResendNet = std::make_unique<CNetUdp>(m_deviceTag);
        if (m_pResendNet->UDP_CreateSocket(false, 0) != 0)
            return ZQ_LYNSOR_E_NET_EXCHANGE;
        m_pResendGvcp = std::make_unique<CGigEVisionGVCP>(m_deviceTag);
        m_pResendGvcp->SetNetModule(m_pResendNet.get());
    }
    // Done on every connect, since the addresses and the control port may have changed.
    if (m_pResendNet->SetConnect(m_nHostIp, 0, m_nDeviceIp, m_nControlPort) != 0)
    {
        LOG_CONNECT(kLogError, "[SetConnect]ResendNet connect failed! NetPort[%d], DeviceIP[%d.%d.%d.%d], Ret[0x%x]",
                    m_nHostIp, ZQ_OCTETS(m_nDeviceIp), ZQ_LYNSOR_E_NET_EXCHANGE);
        return ZQ_LYNSOR_E_NET_EXCHANGE;
    }
    m_pResendGvcp->SetDeviceIpInfo(AtControlPort(ipInfo));

    // Reached only when the channel is ready. The limits return to their defaults on each connect,
    // replacing values set during an earlier one.
    m_bResendEnable = true;
    m_nMaxResendPercent = kDefaultMaxResendPercent;
    m_nResendTimeout = kDefaultResendTimeoutMs;
    return 0;
}

uint32_t CGigEVisionManager::GiGEVision_DisConnectDevice()
{
    // Some callers may not close the handle; they are turned away before anything is stopped.
    if (!CallerMayClose())
        return ZQ_LYNSOR_E_CALLORDER;

    ZQ_LOG_INFO(m_deviceTag, "Disconnect device");
    const double fStart = GetMonotonicMillis();
    const uint32_t nRet = CloseConnection();
    ZQ_LOG_INFO(m_deviceTag, "Disconnect device end, cost[%f]", GetMonotonicMillis() - fStart);
    return nRet;
}

/// Undoes as much of a connect as was done. The sockets and the description file stay for the next one.
uint32_t CGigEVisionManager::CloseConnection()
{
    // Lives until the function returns, so it covers all the stops below.
    const CHandleGate::Awaiting awaiting(m_gate, kChannelCallbacks);

    m_pUpgradeProc->Stop();
    // Comes before the release of the privilege, because it writes the stream port on the device.
    // Its result is ignored: with no acquisition running, a call order error is normal here.
    GiGEVision_StopAcquisition();
    m_pMsgChannel->StopEventThread();
    StopFileAccess();

    // A silent device is left to end the privilege at its heartbeat time-out.
    const uint32_t nRet = DeviceCommand([this] { return m_pGvcp->ReleasePrivilege(); },
                                        [this] { return m_pGvcp->ReleasePrivilege(false); });
    // The cookie and heartbeat threads run until the release has been tried, so the privilege does
    // not lapse while the steps above are waiting.
    m_pGvcp->StopCookieThread();
    m_pGvcp->StopHeartBeat();
    // Monitor is the state without control, in which a stop does not write to the device.
    m_nPrivilegeMode = ZQ_GIGE_ACCESS_MONITOR;
    m_bConnected = false;
    SetDeviceSilent(false);  // The next connection learns afresh.
    return nRet;
}

uint32_t CGigEVisionManager::StopFileAccess()
{
    return m_pFileAccess->Stop(!IsSilentTeardown());
}

// Only holds back the retries. The heartbeat and m_bTeardown stay as they are until SetTeardown,
// and SetTeardown(false) takes the announcement back.
uint32_t CGigEVisionManager::AnnounceTeardown()
{
    m_bTeardownAnnounced = true;
    m_pGvcp->HoldRetries(true);
    return 0;
}

void CGigEVisionManager::SetTeardown(bool bTeardown)
{
    // Switching teardown on leaves an earlier announcement in place; only switching it off clears
    // it.
    if (!bTeardown)
        m_bTeardownAnnounced = false;
    m_pGvcp->HoldRetries(bTeardown);
    // exchange returns the old value, so the heartbeat is told only when the flag really changes.
    // The flag already has its new value when HeartBeatHold reads it.
    if (m_bTeardown.exchange(bTeardown) != bTeardown)
        m_pGvcp->HoldHeartBeat(HeartBeatHold());
}

void CGigEVisionManager::SetDeviceSilent(bool bSilent)
{
    // A repeated report of the same state does nothing. When the silence ends during a teardown,
    // the hold goes back to Teardown rather than None.
    if (m_bDeviceSilent.exchange(bSilent) != bSilent)
        m_pGvcp->HoldHeartBeat(HeartBeatHold());
}

CGigEVisionGVCP::HeartBeatHold CGigEVisionManager::HeartBeatHold() const
{
    using Hold = CGigEVisionGVCP::HeartBeatHold;
    // Silence outranks teardown: with both flags set the result is Silent.
    if (m_bDeviceSilent)
        return Hold::Silent;
    return m_bTeardown ? Hold::Teardown : Hold::None;
}

/// Runs on the heartbeat thread, without the gate. It ends the waits on the device; the application still disconnects.
void CGigEVisionManager::OnDeviceLost()
{
    // m_bConnected stays set, so a new connect is refused until the application has disconnected.
    // The device is not written to here, as it no longer answers.
    std::lock_guard lock(m_hInitMutex);
    m_pRawStream->Abort();
    StoptAcquisitionGvmpModule();
    m_pFileAccess->Abort();
}
