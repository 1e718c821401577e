// CStreamGrab: the features that describe the stream, and the settings of the transport library's queue.
#include "Modules/ProtocolManager/Stream/StreamGrab.h"

#include "Modules/ProtocolManager/GenlCam/GenICamImpl.h"
#include "common/Log.h"
#include "common/Text.h"

namespace nsZqLynsor {
namespace {

constexpr uint32_t kMaxGrabStrategy = 3;

/// For this format the transport library is also told the device's model and version.
constexpr uint32_t kModelSpecificPixelFormat = 0x026000C1;

/// Reads features for ZQ_LYNSOR_STREAM_KEY_PARAM. One that fails reads as 0.
class CKeyReader
{
public:
    explicit CKeyReader(CGenICam& features) : m_features(features) {}

    int64_t Int(const char* pName)
    {
        int64_t nValue = 0;
        m_features.ReadInt(pName, nValue);
        return nValue;
    }

    uint32_t Enum(const char* pName, bool bIgnoreCache = false)
    {
        uint32_t nValue = 0;
        m_features.ReadEnum(pName, nValue, bIgnoreCache);
        return nValue;
    }

    uint32_t EnumIfReadable(const char* pName) { return m_features.IsReadable(pName) ? Enum(pName) : 0; }

    float Float(const char* pName)
    {
        float fValue = 0;
        m_features.ReadFloat(pName, fValue);
        return fValue;
    }

    bool Bool(const char* pName)
    {
        bool bValue = false;
        m_features.GetBoolValue(pName, &bValue);
        return bValue;
    }

    std::string String(const char* pName)
    {
        std::string text;
        m_features.ReadString(pName, text);
        return text;
    }

    uint32_t ChunkCount()
    {
        int32_t nCount = 0;
        return m_features.GetChunkCount(&nCount) == ZQ_LYNSOR_OK ? nCount : 0;
    }

    uint32_t RawRunMode(const std::string& deviceId)
    {
        constexpr const char* kCaller = "GetDeviceKeyParam";

        uint32_t nRunningMode = 0;
        if (const uint32_t nRet = m_features.ReadEnum("RunningMode", nRunningMode))
            ZQ_LOG_AS(kLogError, kCaller, deviceId, "GetEnumValue RUNNING_MODE fail [%#x]", nRet);
        else
            ZQ_LOG_AS(kLogError, kCaller, deviceId, "GetEnumValue RUNNING_MODE [%d]", nRunningMode);

        bool bRawMode = false;
        if (const uint32_t nRet = m_features.GetBoolValue("RawModeEnable", &bRawMode))
            ZQ_LOG_AS(kLogError, kCaller, deviceId, "GetEnumValue RawModeEnable fail [%#x]", nRet);
        return bRawMode ? 1 : nRunningMode;
    }

private:
    CGenICam& m_features;
};

}  // namespace

ZQ_LYNSOR_STREAM_KEY_PARAM CStreamGrab::GetDeviceKeyParam(bool bFull)
{
    CKeyReader read(*m_pGenICam);
    ZQ_LYNSOR_STREAM_KEY_PARAM key{};
    key.nWidth = read.Int("Width");
    key.nHeight = read.Int("Height");
    key.nPixelFormat = read.Enum("PixelFormat", true);
    key.nPayloadSize = read.Int("PayloadSize");
    key.nChunkCount = read.ChunkCount();
    key.nOffsetX = read.Int("OffsetX");
    key.nOffsetY = read.Int("OffsetY");
    key.nCompressMode = read.EnumIfReadable("ImageCompressionMode");
    key.nGvspExtendIdMode = read.EnumIfReadable("GevGVSPExtendedIDMode");
    if (key.nPixelFormat == kModelSpecificPixelFormat)
    {
        CopyText(key.chModelName, read.String("DeviceModelName"));
        CopyText(key.chDeviceVersion, read.String("DeviceVersion"));
    }
    if (!bFull)
        return key;

    key.nDeviceUptime = read.Int("DeviceUptime");
    CopyText(key.chUserID, read.String("DeviceUserID"));
    CopyText(key.chFirmwareVersion, read.String("DeviceFirmwareVersion"));
    key.nMaxThroughput = read.Int("DeviceMaxThroughput");
    key.nRawRunMode = read.RawRunMode(m_deviceId);
    key.nAcquisitionMode = read.Enum("AcquisitionMode");
    key.nTriggerMode = read.Enum("TriggerMode");
    key.nTriggerSource = read.Enum("TriggerSource");
    key.fResultingFrameRate = read.Float("ResultingFrameRate");
    key.fExposureTime = read.Float("ExposureTime");
    key.nExposureAuto = read.Enum("ExposureAuto");
    key.bPauseFrameReception = read.Bool("GevPAUSEFrameReception");
    key.nLinkSpeed = read.Int("GevLinkSpeed");
    key.nHeartbeatTimeout = read.Int("GevHeartbeatTimeout");
    key.nPacketSize = read.Int("GevSCPSPacketSize");
    key.nPacketDelay = read.Int("GevSCPD");
    return key;
}

uint32_t CStreamGrab::ClearImageBuffer()
{
    const std::lock_guard lock(m_mutex);
    const uint32_t nRet = m_bOpen ? m_pStream->ClearImageBuffer() : ZQ_LYNSOR_E_CALLORDER;
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "Clear ImageBuffer failed, Ret[0x%x]", nRet);
    else
        ZQ_LOG_INFO(m_deviceId, "Clear Image Buffer Success!");
    return nRet;
}

uint32_t CStreamGrab::GetValidImageNum(uint32_t* pnCount)
{
    const std::lock_guard lock(m_mutex);
    if (!m_bGrabbing)
        return ZQ_LYNSOR_E_CALLORDER;

    const uint32_t nRet = pnCount ? m_pStream->GetValidImageNum(pnCount) : ZQ_LYNSOR_E_PARAMETER;
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "Get Valid ImageNum failed, Ret[0x%x]", nRet);
    else
        ZQ_LOG_INFO(m_deviceId, "Get the number of valid images success! Num[%d]", *pnCount);
    return nRet;
}

uint32_t CStreamGrab::SetGrabStrategy(uint32_t nStrategy)
{
    const std::lock_guard lock(m_mutex);
    if (!m_pStream)
        return ZQ_LYNSOR_E_CALLORDER;
    if (nStrategy > kMaxGrabStrategy)
        ZQ_LOG_INFO(m_deviceId, "enGrabStrategy [%d] invalid! ", nStrategy);

    const uint32_t nRet = nStrategy <= kMaxGrabStrategy ? m_pStream->SetGrabStrategy(nStrategy) : ZQ_LYNSOR_E_PARAMETER;
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "Set Grab Strategy[%d], return[0x%x]", nStrategy, nRet);
    else
        ZQ_LOG_INFO(m_deviceId, "Set Grab Strategy success! GrabStrategy[%d]", nStrategy);
    return nRet;
}

uint32_t CStreamGrab::SetOutputQueueSize(uint32_t nSize)
{
    const std::lock_guard lock(m_mutex);
    const uint32_t nRet = m_bOpen ? m_pStream->SetOutputQueueSize(nSize) : ZQ_LYNSOR_E_CALLORDER;
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "Set Output Queue Size failed, OutputQueueSize[%d], Ret[0x%x]", nSize, nRet);
    else
        ZQ_LOG_INFO(m_deviceId, "Set Output Queue Size success! OutputQueueSize[%d]", nSize);
    return nRet;
}

uint32_t CStreamGrab::GetPayloadSize(uint64_t* pnSize, uint32_t* pnAlignment)
{
    const std::lock_guard lock(m_mutex);
    uint32_t nRet = ZQ_LYNSOR_E_CALLORDER;
    if (!m_pStream)
        ZQ_LOG_INFO(m_deviceId, "GetPayloadSize param invalid !");
    else if (!m_bOpen)
        ZQ_LOG_INFO(m_deviceId, "GetPayloadSize failed, dvice is not opend.!");
    else
        nRet = m_pStream->GetPayloadSize(GetDeviceKeyParam(false), pnSize, pnAlignment);

    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "GetPayloadSize, return[0x%x]", nRet);
    else
        ZQ_LOG_DEBUG(m_deviceId, "GetPayloadSize success PayloadSize [%ld] Alignment  [%u] !", *pnSize, *pnAlignment);
    return nRet;
}

uint32_t CStreamGrab::RegisterBuffer(void* pBuffer, uint64_t nLength, void* pUser)
{
    const std::lock_guard lock(m_mutex);
    uint32_t nRet = ZQ_LYNSOR_E_CALLORDER;
    if (!m_pStream)
        ZQ_LOG_ERROR(m_deviceId, "Dev Stream is null, invalid.");
    else if (!m_bOpen)
        ZQ_LOG_ERROR(m_deviceId, "device not opened,not support RegisterBuffer");
    else if (m_bGrabbing)
        ZQ_LOG_ERROR(m_deviceId, "Already StartrGrabing ,not support RegisterBuffer");
    else
        nRet = m_pStream->RegisterBuffer(pBuffer, nLength, pUser);

    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "RegisterBuffer address [%p] len[%ld], return[0x%x]", pBuffer, nLength, nRet);
    else
        ZQ_LOG_INFO(m_deviceId, "RegisterBuffer address [%p] len[%ld] success! ", pBuffer, nLength);
    return nRet;
}

uint32_t CStreamGrab::UnRegisterBuffer(void* pBuffer)
{
    const std::lock_guard lock(m_mutex);
    if (!m_pStream || m_bGrabbing)
        return ZQ_LYNSOR_E_CALLORDER;

    const uint32_t nRet = m_pStream->UnRegisterBuffer(pBuffer);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "UnRegisterBuffer pBuffer[%p], return[0x%x]", pBuffer, nRet);
    else
        ZQ_LOG_INFO(m_deviceId, "UnRegisterBuffer pBuffer[%p] success! ", pBuffer);
    return nRet;
}

}  // namespace nsZqLynsor
