// Opening, starting and stopping a code reader.
#include "Modules/StandardLayer/IDCamera/CodeReader.h"

#include "Modules/ProtocolManager/Base/PMInterface.h"
#include "common/Log.h"

namespace {

// These two registers are written only when "CommunicationProtocols" cannot be read, and then for
// channel 0 alone.
constexpr uint32_t kRegMessageChannelPort = 0x0B00;
constexpr uint32_t kRegMessageChannelDestination = 0x0B10;

// The "RunningMode" value that counts as raw mode even if "RawModeEnable" is false or cannot be
// read.
constexpr uint32_t kRunningModeRaw = 1;
constexpr uint32_t kProtocolResultChannel = 1;  // The entry of "CommunicationProtocols" that shows the destinations.

constexpr uint32_t kSlowDeviceTimeoutMs = 10000;

/// These device types, and devices that name none, can take seconds to answer a command.
bool IsSlowDevice(uint32_t nDeviceType)
{
    // Both ends belong to the range: 0x3026000 and 0x3028EFF are slow, 0x3028F00 is not.
    return nDeviceType == 0 || (nDeviceType >= 0x3026000 && nDeviceType <= 0x3028EFF);
}

}  // namespace

CCodeReader::~CCodeReader()
{
    if (m_bGrabbing)
        StopGrabbing();
    // The receive threads run on this object, so none may outlive it. They are joined here because
    // StopGrabbing does not do it.
    JoinReceiveThreads();
}

uint32_t CCodeReader::Init(const ZQ_LYNSOR_DEVICE_INFO& info)
{
    if (const uint32_t nRet = InitDevice(info))
    {
        ZQ_LOG_ERROR(m_strDevID, "Failed to init device info, nRet[%#x]", nRet);
        return nRet;
    }
    if (IsSlowDevice(info.stDevice.nDeviceType))
    {
        ZQ_LOG_ERROR(m_strDevID, "The device type is %#x, set gvcp timeout 10000ms", info.stDevice.nDeviceType);
        // The result is not checked: Init succeeds even if the longer timeout could not be set.
        SetGvcpTimeout(kSlowDeviceTimeoutMs);
    }
    return ZQ_LYNSOR_OK;
}

// Passes only if the device is open and its grabbing state equals bGrabbing. The message covers
// both reasons: a caller that needs grabbing gets "not open or is not grabbing" for a closed
// device as well as for an idle one. pFunction is the name that the log line carries.
uint32_t CCodeReader::RequireState(const char* pFunction, bool bGrabbing) const
{
    if (m_bOpened && m_bGrabbing == bGrabbing)
        return ZQ_LYNSOR_OK;
    ZQ_LOG_AS(kLogError, pFunction, m_strDevID, "The device is not open or is %s",
              bGrabbing ? "not grabbing" : "grabbing");
    return ZQ_LYNSOR_E_CALLORDER;
}

// Connects, reads the channel count and prepares that many channels, in this order because each
// step needs the one before. Threads left from the last grab are joined before the queues are
// drained, as they could otherwise still add frames. A second open without a close is refused with
// ZQ_LYNSOR_E_CALLORDER.
uint32_t CCodeReader::OpenDevice(ZQ_LYNSOR_OPEN_PARAM stOpenParam)
{
    if (!m_pDevice || m_bOpened)
    {
        ZQ_LOG_ERROR(m_strDevID, "The device is null or open");
        return ZQ_LYNSOR_E_CALLORDER;
    }
    JoinReceiveThreads();
    DrainQueues();  // A late poll must not find an old frame beside a new channel count.
    ForgetStrayChannels();

    const CHandleGate::Awaiting awaiting(m_gate, kTransportCallbacks);
    uint32_t nRet = Connect(stOpenParam);
    if (nRet != ZQ_LYNSOR_OK)
        return nRet;

    nRet = ReadChannelCount();
    if (nRet == ZQ_LYNSOR_OK)
        nRet = PrepareChannels();
    // The connection exists by now, so a failed preparation must give it back. The caller gets the
    // first error, not the result of this close.
    if (nRet != ZQ_LYNSOR_OK)
        m_pDevice->CloseDevice();
    // Set last, so that calls which need an open device are turned away until its channels are
    // ready.
    m_bOpened = nRet == ZQ_LYNSOR_OK;
    return nRet;
}

// Tries the caller's access mode and key first. Only a refusal leads to a second try, which asks
// for exclusive access with the key made from the device info, whatever mode the caller wanted.
// Any other error is returned at once.
uint32_t CCodeReader::Connect(const ZQ_LYNSOR_OPEN_PARAM& stOpenParam)
{
    uint32_t nRet = m_pDevice->OpenDevice(kConnectMode, stOpenParam.nAccessMode, stOpenParam.pSwitchoverKey);
    if (nRet == ZQ_LYNSOR_OK)
    {
        ZQ_LOG_AS(kLogInfo, "OpenDevice", m_strDevID, "Device opened successfully");
        return nRet;
    }
    if (nRet != ZQ_LYNSOR_E_GEV_REFUSED)
    {
        ZQ_LOG_AS(kLogError, "OpenDevice", m_strDevID, "Failed to open device, nRet[%#x]", nRet);
        return nRet;
    }

    uint32_t nKey = MakeSwitchoverKey(m_stDevInfo);
    nRet = m_pDevice->OpenDevice(kConnectMode, ZQ_LYNSOR_ACCESS_EXCLUSIVE_WITH_KEY, &nKey);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_AS(kLogError, "OpenDevice", m_strDevID, "Failed to open device again, nRet[%#x]", nRet);
    return nRet;
}

uint32_t CCodeReader::ReadChannelCount()
{
    ZQ_LYNSOR_INT_VALUE_EX count{};
    const uint32_t nRet = GetIntValue("GevMessageChannelCnt", &count);
    // A device without this feature counts as one with a single channel.
    if (nRet == ZQ_LYNSOR_E_GC_GENERIC)
    {
        count.nCurValue = 1;
    }
    else if (nRet != ZQ_LYNSOR_OK)
    {
        ZQ_LOG_AS(kLogError, "OpenDevice", m_strDevID, "Failed to get GevMessageChannelCnt, nRet[%#x]", nRet);
        return nRet;
    }

    // The count comes from the device and later bounds the loops over m_channels, so it is checked
    // before it is stored. With 0, or with more than ZQ_LYNSOR_MAX_CHANNELS, the open fails and
    // m_nChannelCount keeps its old value.
    const bool bUsable = count.nCurValue >= 1 && count.nCurValue <= ZQ_LYNSOR_MAX_CHANNELS;
    ZQ_LOG_AS(bUsable ? kLogInfo : kLogError, "OpenDevice", m_strDevID, "The channel number of device is [%d]",
              static_cast<int>(count.nCurValue));
    if (!bUsable)
        return ZQ_LYNSOR_E_PARAMETER;
    m_nChannelCount = static_cast<uint32_t>(count.nCurValue);
    return ZQ_LYNSOR_OK;
}

uint32_t CCodeReader::PrepareChannels()
{
    const ZQ_LYNSOR_ACQUISITION_INFO acquisition{.bMultiChannel = IsMultiChannel(), .nChannelCount = m_nChannelCount};
    if (const uint32_t nRet = m_pDevice->SetAcquisitionInfo(&acquisition))
    {
        ZQ_LOG_AS(kLogError, "OpenDevice", m_strDevID, "Failed to set acquisition info, nRet[%#x]", nRet);
        return nRet;
    }

    for (uint32_t i = 0; i < m_nChannelCount; ++i)
    {
        Channel& channel = m_channels[i];
        if (!channel.workAreas.Allocate())
        {
            ZQ_LOG_AS(kLogError, "OpenDevice", m_strDevID, "Failed to malloc ZQ_LYNSOR_CODEREADER_RESULT_BCR");
            return ZQ_LYNSOR_E_RESOURCE;
        }

        const std::lock_guard lock(channel.mutex);
        // A queue is made once and kept for later opens, since bHasQueue cuts the call to Init
        // short. A frame node number that changes afterwards therefore does not resize it. After a
        // failed Init the flag stays false, and the next open tries again.
        channel.bHasQueue = channel.bHasQueue || channel.cRecvBufList.Init(static_cast<int32_t>(m_nFrameNodeNum),
                                                                           kQueuedImageSize, sizeof(QueuedResult)) == 0;
        if (!channel.bHasQueue)
        {
            ZQ_LOG_AS(kLogError, "OpenDevice", m_strDevID, "Failed to init m_cRecvBufList[%d]", i);
            return ZQ_LYNSOR_E_RESOURCE;
        }
    }
    return ZQ_LYNSOR_OK;
}

uint32_t CCodeReader::CloseDevice()
{
    // Tested and cleared in one step, before the device is asked. Even if the device's close
    // fails, the reader counts as closed and a second call gets ZQ_LYNSOR_E_CALLORDER.
    if (!m_bOpened.exchange(false))
    {
        ZQ_LOG_ERROR(m_strDevID, "Failed to close device, the device is null or device is not open");
        return ZQ_LYNSOR_E_CALLORDER;
    }

    const CHandleGate::Awaiting awaiting(m_gate, kTransportCallbacks);
    const uint32_t nRet = m_pDevice->CloseDevice();
    if (nRet == ZQ_LYNSOR_OK)
        ZQ_LOG_INFO(m_strDevID, "Device closed successfully");
    else
        ZQ_LOG_ERROR(m_strDevID, "Failed to close device, nRet[%#x]", nRet);
    return nRet;
}

// Clears what the last grab left, reads the raw mode, tells the device where to send results and
// reads the channel switches, all before the device starts. An error in any of these steps ends
// the start with m_bGrabbing still false, so it can simply be tried again.
uint32_t CCodeReader::StartGrabbing()
{
    if (!m_bOpened || m_bGrabbing)
    {
        ZQ_LOG_ERROR(m_strDevID,
                     "Failed to start grabbing, the device is null or device is not open or device is grabbing");
        return ZQ_LYNSOR_E_CALLORDER;
    }
    JoinReceiveThreads();
    DrainQueues();

    if (const uint32_t nRet = ReadRawMode())
        return nRet;
    if (const uint32_t nRet = ResetProtocolServer())
    {
        ZQ_LOG_ERROR(m_strDevID, "Failed to reset protocol server, nRet[%#x]", nRet);
        return nRet;
    }
    if (const uint32_t nRet = ChannelEnableStatus())
    {
        ZQ_LOG_ERROR(m_strDevID, "Failed to get channel enable, nRet[%#x]", nRet);
        return nRet;
    }
    if (const uint32_t nRet = m_pDevice->StartGrabbing())
    {
        ZQ_LOG_ERROR(m_strDevID, "Failed to start grabbing, nRet[%#x]", nRet);
        return nRet;
    }

    // Must be set before the threads start, because they end when it is false. StopGrabbing needs
    // it too, to undo a start in which a thread could not be created.
    m_bGrabbing = true;
    if (const uint32_t nRet = StartReceiveThreads())
    {
        StopGrabbing();
        return nRet;
    }
    ZQ_LOG_ERROR(m_strDevID, "Start grabbing successfully");  // At this level to mark the start in any log.
    return ZQ_LYNSOR_OK;
}

uint32_t CCodeReader::ReadRawMode()
{
    ZQ_LYNSOR_ENUM_VALUE runningMode{};
    if (const uint32_t nRet = GetEnumValue("RunningMode", &runningMode))
        ZQ_LOG_AS(kLogError, "StartGrabbing", m_strDevID, "Failed to get RunningMode, nRet[%#x]", nRet);

    // Either sign is enough for raw mode, and a device that lacks one or both does not fail the
    // start. The output channel found in an earlier grab is forgotten with each start.
    m_bRawMode = ReadRawModeEnable("StartGrabbing") || runningMode.nCurValue == kRunningModeRaw;
    m_nOutputChannel = kNoChannel;
    return HasOutputChannel() ? ReadOutputChannelSelector() : ZQ_LYNSOR_OK;
}

/// False for a device that cannot say.
bool CCodeReader::ReadRawModeEnable(const char* pFunction)
{
    bool bEnabled = false;
    if (const uint32_t nRet = GetBoolValue("RawModeEnable", &bEnabled))
        ZQ_LOG_AS(kLogError, pFunction, m_strDevID, "Failed to get RawModeEnable, nRet[%#x]", nRet);
    return bEnabled;
}

uint32_t CCodeReader::ReadOutputChannelSelector()
{
    // A description file may give it as an enumeration or as an integer.
    ZQ_LYNSOR_ENUM_VALUE entry{};
    ZQ_LYNSOR_INT_VALUE_EX number{};
    uint32_t nRet = GetEnumValue("OutputChannelSelector", &entry);
    // Only this error leads to the integer form. Any other one fails the start and leaves the
    // stored selector as it was.
    if (nRet == ZQ_LYNSOR_E_GC_GENERIC)
    {
        nRet = GetIntValue("OutputChannelSelector", &number);
        entry.nCurValue = static_cast<uint32_t>(number.nCurValue);
    }
    if (nRet == ZQ_LYNSOR_OK)
        m_nOutputChannelSelector = entry.nCurValue;
    else
        ZQ_LOG_ERROR(m_strDevID, "Failed to get OutputChannelSelector, nRet[%#x]", nRet);
    return nRet;
}

/// Tells the device where the host listens for the results of each channel.
uint32_t CCodeReader::ResetProtocolServer()
{
    // All ports are read before anything is written, so a channel without a port fails the start
    // while the device's destinations are still unchanged.
    Ports ports{};
    for (uint32_t i = 0; i < m_nChannelCount; ++i)
    {
        if (const uint32_t nRet = m_pDevice->GetStreamChannelDestinationPort(i, &ports[i]))
        {
            ZQ_LOG_ERROR(m_strDevID, "Failed to get channel[%d] port, nRet[%#x]", i, nRet);
            return nRet;
        }
    }

    ZQ_LYNSOR_ENUM_VALUE protocol{};
    if (const uint32_t nRet = GetEnumValue("CommunicationProtocols", &protocol))
    {
        ZQ_LOG_ERROR(m_strDevID, "Failed to get CommunicationProtocols, nRet[%#x]", nRet);
        return WriteDestinationRegisters(ports);
    }
    if (protocol.nCurValue == kProtocolResultChannel)
        return WriteDestinationFeatures(ports);

    // The destination features show only under this protocol entry, so it is selected for the
    // writes and the old one put back. If the device had 3, it is set to 1, written to and set to
    // 3 again, even after a failed write. The write's error then takes precedence over that of the
    // restore.
    if (const uint32_t nRet = SetEnumValue("CommunicationProtocols", kProtocolResultChannel))
    {
        ZQ_LOG_ERROR(m_strDevID, "Failed to set CommunicationProtocols CommuPtlReredURA, nRet[%#x]", nRet);
        return nRet;
    }
    const uint32_t nWritten = WriteDestinationFeatures(ports);
    const uint32_t nRestored = SetEnumValue("CommunicationProtocols", protocol.nCurValue);
    if (nRestored != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_strDevID, "Failed to set CommunicationProtocols, nRet[%#x]", nRestored);
    return nWritten != ZQ_LYNSOR_OK ? nWritten : nRestored;
}

uint32_t CCodeReader::WriteDestinationRegisters(const Ports& ports)
{
    const uint32_t nHostIp = m_stDevInfo.stDevice.nHostIp;
    if (const uint32_t nRet = WriteWord(kRegMessageChannelDestination, nHostIp))
    {
        ZQ_LOG_AS(kLogError, "ResetProtocolServer", m_strDevID,
                  "Failed to set MessageChannelDestination [%d], nRet[%#x]", nHostIp, nRet);
        return nRet;
    }
    const uint32_t nRet = WriteWord(kRegMessageChannelPort, ports[0]);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_AS(kLogError, "ResetProtocolServer", m_strDevID, "Failed to set MessageChannelPort [%d], nRet[%#x]",
                  ports[0], nRet);
    return nRet;
}

uint32_t CCodeReader::WriteDestinationFeatures(const Ports& ports)
{
    // Starts as true so that a device without this switch still gets its destinations. Only a
    // clear "off" skips the writes, and that counts as success.
    bool bSendsResults = true;
    if (const uint32_t nRet = GetBoolValue("ReredUraEnable", &bSendsResults))
        ZQ_LOG_AS(kLogError, "ResetProtocolServer", m_strDevID, "Failed to get ReredUraEnable, nRet[%#x]", nRet);
    if (!bSendsResults)
        return ZQ_LYNSOR_OK;

    // Channel 0 uses the bare name and the others add their number: "GevMCDA" for channel 0,
    // "GevMCDA2" for channel 2.
    const auto write = [this](std::string strName, uint32_t nChannel, uint32_t nValue) {
        if (nChannel > 0)
            strName += std::to_string(nChannel);
        const uint32_t nRet = SetIntValue(strName.c_str(), nValue);
        if (nRet != ZQ_LYNSOR_OK)
            ZQ_LOG_AS(kLogError, "ResetProtocolServer", m_strDevID, "Failed to set %s [%d], nRet[%#x]", strName.c_str(),
                      nValue, nRet);
        return nRet;
    };
    for (uint32_t i = 0; i < m_nChannelCount; ++i)
    {
        if (const uint32_t nRet = write("GevMCDA", i, m_stDevInfo.stDevice.nHostIp))
            return nRet;
        if (const uint32_t nRet = write("GevMCPHostPort", i, ports[i]))
            return nRet;
    }
    return ZQ_LYNSOR_OK;
}

uint32_t CCodeReader::ChannelEnableStatus()
{
    for (uint32_t i = 0; i < m_nChannelCount; ++i)
    {
        const std::string strName = "SdkTransportChannel" + std::to_string(i) + "Enable";
        bool bEnabled = true;
        const uint32_t nRet = GetBoolValue(strName.c_str(), &bEnabled);
        // A single-channel device may lack the switch and then counts as enabled, through the
        // initial value of bEnabled. With several channels a missing switch is an error, as is any
        // other failure to read it.
        const bool bNeedsNoSwitch = nRet == ZQ_LYNSOR_E_GC_GENERIC && !IsMultiChannel();
        if (nRet != ZQ_LYNSOR_OK && !bNeedsNoSwitch)
        {
            ZQ_LOG_ERROR(m_strDevID, "Failed to get %s, nRet[%#x]", strName.c_str(), nRet);
            return nRet;
        }
        m_channels[i].bEnabled = bEnabled;
    }
    return ZQ_LYNSOR_OK;
}

// Ends the grab without joining the receive threads; the next start, the next open or the
// destructor does that. If the device's stop fails, m_bGrabbing stays false all the same, so
// another stop gets ZQ_LYNSOR_E_CALLORDER.
uint32_t CCodeReader::StopGrabbing()
{
    if (const uint32_t nRet = RequireState(__func__, true))
        return nRet;

    m_bGrabbing = false;  // First, so that the receive threads end as soon as the device's stop wakes them.
    EndWaitingPolls();

    const uint32_t nRet = m_pDevice->StopGrabbing();
    if (nRet == ZQ_LYNSOR_OK)
        ZQ_LOG_INFO(m_strDevID, "Stop grabbing successfully");
    else
        ZQ_LOG_ERROR(m_strDevID, "Failed to stop grabbing, nRet[%#x]", nRet);
    return nRet;
}

uint32_t CCodeReader::StartReceiveThreads()
{
    for (uint32_t i = 0; i < m_nChannelCount; ++i)
    {
        // The index is captured by value, since the thread outlives this loop. If one thread
        // cannot start, the earlier ones keep running until StartGrabbing calls StopGrabbing.
        if (!m_channels[i].thread.Start([this, i] { StreamRecvThreadProc(i); }, CThread::Priority::RealTime))
        {
            ZQ_LOG_AS(kLogError, "StartGrabbing", m_strDevID, "Failed to create StreamRecvThread[%d]", i);
            return ZQ_LYNSOR_E_RESOURCE;
        }
    }
    return ZQ_LYNSOR_OK;
}

// Announces to the gate that this thread is about to wait for image and channel id callbacks,
// which run on the receive threads. It goes through all channels and not just m_nChannelCount, so
// a start that failed halfway needs no record of how far it came.
void CCodeReader::JoinReceiveThreads()
{
    const CHandleGate::Awaiting awaiting(m_gate, kResultCallbacks);
    for (Channel& channel : m_channels)
        channel.thread.Join();
}
