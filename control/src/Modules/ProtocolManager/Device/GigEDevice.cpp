#include "Modules/ProtocolManager/Device/GigEDevice.h"

#include "Modules/ProtocolManager/Base/Common.h"
#include "Modules/ProtocolManager/Discovery/DeviceEnumManager.h"
#include "Modules/ProtocolManager/System/SystemManager.h"
#include "common/Ipv4.h"
#include "common/Log.h"
#include "common/Text.h"

namespace nsZqLynsor {
namespace {

constexpr int64_t kDefaultFileBlockSize = 0x100000;
constexpr const char* kOpenFailed = "Open device failed! PrivilegeMode[%d], SwitchoverKey[%p], Ret[0x%x]";

}  // namespace

bool CGigEDevice::IsIn(State state) const
{
    switch (state)
    {
    case State::Initialised:
        return m_hTransport != nullptr;
    case State::Closed:
        return !m_bOpened;
    case State::Open:
        return m_bOpened;
    case State::Idle:
        return m_bOpened && !m_streamGrab.IsGrabbing();
    case State::Grabbing:
        return m_streamGrab.IsGrabbing();
    }
    return false;
}

uint32_t CGigEDevice::LogFailure(const char* pCaller, const char* pLine, uint32_t nRet) const
{
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_AS(kLogError, pCaller, m_deviceId, pLine, nRet);
    return nRet;
}

uint32_t CGigEDevice::LogOutcome(const char* pCaller, const char* pFailureLine, const char* pSuccessLine,
                                 uint32_t nRet) const
{
    if (nRet == ZQ_LYNSOR_OK)
        ZQ_LOG_AS(kLogInfo, pCaller, m_deviceId, pSuccessLine, nRet);
    return LogFailure(pCaller, pFailureLine, nRet);
}

ZQ_GIGE_DEVICE_IP_INFO CGigEDevice::IpInfo() const
{
    return {m_device.nCurrentIp, m_device.nMacAddrHigh, m_device.nMacAddrLow, m_nGvcpPort, m_device.nHostIp};
}

uint32_t CGigEDevice::Init(const ZQ_JT_DEVICE_INFO& device)
{
    m_device = device;
    m_deviceId = MakeDeviceId(device);
    ZQ_LOG_INFO(
        m_deviceId,
        "GEV INFO DeviceIP[%d.%d.%d.%d], NetIP[%d.%d.%d.%d], ManufacturerInfo[%s], DeviceVersion[%s], UserID[%s]",
        ZQ_OCTETS(device.nCurrentIp), ZQ_OCTETS(device.nHostIp),
        std::string(FieldText(device.chManufacturerName)).c_str(),
        std::string(FieldText(device.chDeviceVersion)).c_str(),
        std::string(FieldText(device.chUserDefinedName)).c_str());

    if (const uint32_t nRet = m_streamGrab.Init(m_deviceId, device, m_genICam))
        return LogFailure(__func__, "Stream init fail, nRet[0x%x]", nRet);
    if (!m_hTransport)
        gige::ZQ_GIGE_CreateHandle(&m_hTransport, SystemManager::Init().GetWriteLogFlag(), m_deviceId.c_str());
    return m_hTransport ? ZQ_LYNSOR_OK : ZQ_LYNSOR_E_RESOURCE;
}

void CGigEDevice::Release()
{
    CloseDevice();  // First: until then the receive threads work inside the transport handle.
    m_streamGrab.Destroy();
    if (m_hTransport)
        gige::ZQ_GIGE_DestroyHandle(std::exchange(m_hTransport, nullptr));
}

uint32_t CGigEDevice::OpenDevice(uint32_t nConnectMode, uint32_t nPrivilegeMode, const void* pSwitchoverKey)
{
    const std::lock_guard lock(m_mutex);
    if (m_bOpened)
    {
        ZQ_LOG_ERROR(m_deviceId, "OpenDevice error, has opened");
        return ZQ_LYNSOR_E_CALLORDER;
    }

    const double fStartMs = GetMonotonicMillis();
    ZQ_LOG_AS(kLogInfo, "IsValidVersion", m_deviceId, "ZqTessam GigE SDKVersion[0x%x], DriverVersion[0x%x]",
              gige::ZQ_GIGE_GetSDKVersion(), gige::ZQ_GIGE_GetDriverVersion());

    if (!FieldText(m_device.chSerialNumber).empty() &&
        DeviceEnumManager::GetInstance().Enumerator().FindIpConflict(m_device))
    {
        ZQ_LOG_ERROR(m_deviceId, "IP Conflict! PrivilegeMode[%d], SwitchoverKey[%p], Ret[0x%x]", nPrivilegeMode,
                     pSwitchoverKey, ZQ_LYNSOR_E_IP_CONFLICT);
        return ZQ_LYNSOR_E_IP_CONFLICT;
    }
    // The transport library knows its copy of the description only by the URL, which a repair need not change.
    const uint32_t nReread = m_bRereadXml ? ZQ_GIGE_CONNECT_REREAD : 0;
    if (const uint32_t nRet = ConnectOnly(nConnectMode | nReread, nPrivilegeMode, pSwitchoverKey))
    {
        ZQ_LOG_ERROR(m_deviceId, kOpenFailed, nPrivilegeMode, pSwitchoverKey, nRet);
        return nRet;
    }
    if (const uint32_t nRet = LoadDescription())
    {
        m_bRereadXml = true;
        CloseGigEDevice();
        ZQ_LOG_WARNING(m_deviceId, kOpenFailed, nPrivilegeMode, pSwitchoverKey, nRet);
        return nRet;
    }

    // Nothing from here on can fail the open.
    const CommonParameters parameters = SystemManager::Init().GetParameters();
    ConfigManager::Apply(parameters, m_hTransport);
    StartFileChannel();
    m_streamGrab.OpenStream(m_hTransport, parameters.nImageNodeNum != 0);
    m_streamGrab.SetAccessMode(nPrivilegeMode);
    LogOpened(nPrivilegeMode, pSwitchoverKey);
    m_events.Init(m_deviceId, m_hTransport, m_genICam);
    m_bOpened = true;
    m_genICam.RecordNeedInfo();
    ZQ_LOG_INFO(m_deviceId, "OpenDevice, cost time %fms ", GetMonotonicMillis() - fStartMs);
    return ZQ_LYNSOR_OK;
}

uint32_t CGigEDevice::OpenDeviceForUpgrade(uint32_t nConnectMode, uint32_t nPrivilegeMode, const void* pSwitchoverKey)
{
    const std::lock_guard lock(m_mutex);
    if (const uint32_t nRet = ConnectOnly(nConnectMode, nPrivilegeMode, pSwitchoverKey))
        return LogFailure(__func__, "open gige device fail. nRet[0x%x]", nRet);
    m_bOpened = true;
    return ZQ_LYNSOR_OK;
}

uint32_t CGigEDevice::ConnectOnly(uint32_t nConnectMode, uint32_t nPrivilegeMode, const void* pSwitchoverKey)
{
    ZQ_GIGE_DEVICE_IP_INFO address = IpInfo();
    return CallTransport(State::Closed, gige::ZQ_GIGE_ConnectDevice, nConnectMode, &address, nPrivilegeMode,
                         pSwitchoverKey);
}

uint32_t CGigEDevice::LoadDescription()
{
    constexpr const char* kCaller = "OpenDevice";

    m_port.SetTransportHandle(m_hTransport);
    m_filePort.SetTransportHandle(m_hTransport);

    uint32_t nLength = 0;
    if (const uint32_t nRet = GetGenICamXML(nullptr, 0, &nLength, true))
        return nRet;
    const bool bZipped = m_nZipLength != 0;
    ZQ_LOG_AS(kLogInfo, kCaller, m_deviceId, "Get GenICamXML len [0x%x] Type[%d]", nLength, bZipped);

    const ByteView description = bZipped ? m_zip.Bytes().first(m_nZipLength) : m_xml.Bytes().first(nLength);
    if (const uint32_t nRet = m_genICam.LoadXML(m_port, m_filePort, m_deviceId, description, bZipped))
        return LogFailure(kCaller, "Load XML data failed, Ret[0x%x]", nRet);
    m_bXmlLoaded = true;
    m_bRereadXml = false;

    LogOutcome(kCaller, "InvalidateNodes fail Ret[0x%x]", "Invalidate Nodes success", m_genICam.InvalidateNodes());
    return ZQ_LYNSOR_OK;
}

/// Not every device has one.
void CGigEDevice::StartFileChannel()
{
    int64_t nBlockSize = kDefaultFileBlockSize;
    m_genICam.ReadInt("ScFileAccessBlockSize", nBlockSize);
    if (gige::ZQ_GIGE_SetFileAccessBlockSize(m_hTransport, static_cast<uint32_t>(nBlockSize)) != ZQ_LYNSOR_OK)
        return;

    int64_t nPort = 0;
    if (m_genICam.ReadInt("GevPrivMCPHostPort", nPort) == ZQ_LYNSOR_OK)
        gige::ZQ_GIGE_FileAccessStart(m_hTransport, m_device.nCurrentIp, static_cast<uint16_t>(nPort));
}

void CGigEDevice::LogOpened(uint32_t nPrivilegeMode, const void* pSwitchoverKey)
{
    constexpr const char* kCaller = "OpenDevice";

    int64_t nUptime = 0;
    std::string firmware;
    LogFailure(kCaller, "Get DeviceUptime fail Ret[0x%x]", m_genICam.ReadInt("DeviceUptime", nUptime));
    LogFailure(kCaller, "Get DeviceFirmwareVersion fail Ret[0x%x]",
               m_genICam.ReadString("DeviceFirmwareVersion", firmware));
    ZQ_LOG_AS(kLogInfo, kCaller, m_deviceId,
              "Open device success! PrivilegeMode[%d], SwitchoverKey[%p], DeviceUptime[%ld],DeviceFirmwareVersion[%s]",
              nPrivilegeMode, pSwitchoverKey, nUptime, firmware.c_str());
}

uint32_t CGigEDevice::CloseDevice()
{
    const std::lock_guard lock(m_mutex);
    if (!m_bOpened)
        return ZQ_LYNSOR_E_CALLORDER;

    const CStreamGrab::CTeardown teardown(m_streamGrab);  // Also for the reads of the record that is under way.
    StopFileChannel();
    m_genICam.StopRecordThread();
    CloseGigEDevice();
    return ZQ_LYNSOR_OK;
}

/// Goes through with it whether or not the device still answers.
void CGigEDevice::CloseGigEDevice()
{
    ZQ_LOG_INFO(m_deviceId, " Close device begin!");
    m_streamGrab.CloseStream();

    int64_t nUptime = 0;
    if (m_bXmlLoaded && m_genICam.ReadInt("DeviceUptime", nUptime) == ZQ_LYNSOR_OK)
        ZQ_LOG_INFO(m_deviceId, "DeviceUptime[%ld]", nUptime);

    if (const uint32_t nRet = gige::ZQ_GIGE_DisConnectDevice(m_hTransport))
        ZQ_LOG_WARNING(m_deviceId, "Close device failed, Ret[0x%x]", nRet);
    else
        ZQ_LOG_INFO(m_deviceId, "Close device success!");

    m_bOpened = false;
    m_bXmlLoaded = false;
    m_streamGrab.SetAccessMode(ZQ_GIGE_ACCESS_EXCLUSIVE);
    m_streamGrab.SetTransmissionType(0);
    m_port.ClearTransportHandle();
    m_filePort.ClearTransportHandle();
    m_genICam.ReleaseXML();
}

bool CGigEDevice::IsDeviceConnected()
{
    const bool bConnected = m_hTransport && gige::ZQ_GIGE_IsDeviceConnected(m_hTransport);
    if (bConnected)
        ZQ_LOG_INFO(m_deviceId, "IsDeviceConnected success, Ret[true]");
    else
        ZQ_LOG_WARNING(m_deviceId, "IsDeviceConnected failed, Ret[false]");
    return bConnected;
}

uint32_t CGigEDevice::GetDeviceInfo(ZQ_JT_DEVICE_INFO* pDevInfo)
{
    if (!pDevInfo)
        return ZQ_LYNSOR_E_PARAMETER;
    const NetObject socket(gige::ZQ_GIGE_CreateNetObject(false, 0));
    if (!socket)
        return ZQ_LYNSOR_E_RESOURCE;

    ZQ_GIGE_DEVICE_INFO answer{};
    if (const uint32_t nRet =
            gige::ZQ_GIGE_GetDeviceInfo(socket.get(), m_device.nHostIp, m_device.nCurrentIp, m_nGvcpPort, &answer))
        return LogFailure(__func__, "Get Device Info fail Ret[0x%x]", nRet);
    ConvertDeviceInfo(answer, *pDevInfo);
    ZQ_LOG_INFO(m_deviceId, "Get Device Info success!");
    return ZQ_LYNSOR_OK;
}

uint32_t CGigEDevice::GetStreamChannelDestinationPort(uint32_t nChannel, uint16_t* pnPort)
{
    return CallTransport(State::Initialised, gige::ZQ_GIGE_GetStreamChannelDestinationPort, nChannel, pnPort);
}

}  // namespace nsZqLynsor
