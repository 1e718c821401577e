// CGigEDevice: transport settings, statistics and the registers of the stream channel.
#include "Modules/ProtocolManager/Device/GigEDevice.h"

#include "common/Ipv4.h"
#include "common/Log.h"

namespace nsZqLynsor {
namespace {

constexpr uint32_t kTransModeDriver = 1;
constexpr uint32_t kTransModeSocket = 2;

}  // namespace

uint32_t CGigEDevice::SetTransmissionType(const ZQ_JT_TRANSMISSION_TYPE* pType)
{
    if (!pType)
        return ZQ_LYNSOR_E_PARAMETER;
    if (const uint32_t nRet = CallTransport(State::Initialised, gige::ZQ_GIGE_SetTransmissionType, pType->nType,
                                            pType->nDestIp, pType->nDestPort))
    {
        ZQ_LOG_ERROR(m_deviceId, "TransmissionType[0x%x], Ret[0x%x]", pType->nType, nRet);
        return nRet;
    }

    m_streamGrab.SetTransmissionType(pType->nType);
    ZQ_LOG_INFO(m_deviceId, "Set Transmission Type success! TransmissionType[0x%x] DestIp[%d.%d.%d.%d] DestPort[%d]",
                pType->nType, ZQ_OCTETS(pType->nDestIp), pType->nDestPort);
    return ZQ_LYNSOR_OK;
}

uint32_t CGigEDevice::GetAllMatchInfo(ZQ_JT_MATCH_INFO* pInfo)
{
    if (!pInfo)
        return LogFailure(__func__, " Input param is null  return[0x%x]", ZQ_LYNSOR_E_PARAMETER);
    if (pInfo->nType != ZQ_MATCH_TYPE_NET_DETECT)
        return LogFailure(__func__, " nType is not ZQ_MATCH_TYPE_NET_DETECT  return[0x%x]", ZQ_LYNSOR_E_PARAMETER);
    if (!pInfo->pInfo || pInfo->nInfoSize < sizeof(ZQ_JT_MATCH_INFO_NET_DETECT))
        return LogFailure(__func__, " nInfoSize invalid", ZQ_LYNSOR_E_PARAMETER);

    ZQ_GIGE_NET_TRANS_INFO counters{};
    if (const uint32_t nRet = CallTransport(State::Grabbing, gige::ZQ_GIGE_GetNetTransInfo, &counters))
        return LogFailure(__func__, "Get All Match error !", nRet);

    *static_cast<ZQ_JT_MATCH_INFO_NET_DETECT*>(pInfo->pInfo) = {
        .nReceivedDataSize = counters.nReceivedBytes,
        .nLostPacketCount = counters.nLostPackets,
        .nLostFrameCount = static_cast<uint32_t>(counters.nNetLostFrame),
        .nReceivedFrameCount = static_cast<uint32_t>(counters.nNetReceive),
        .nRequestedResendCount = counters.nRequestResendPacketCount,
        .nResentPacketCount = counters.nResendPacketCount,
    };
    return ZQ_LYNSOR_OK;
}

uint32_t CGigEDevice::GetNetTransInfo(ZQ_JT_NET_TRANS_INFO* pInfo)
{
    if (!pInfo)
        return ZQ_LYNSOR_E_PARAMETER;

    ZQ_GIGE_NET_TRANS_INFO counters{};
    if (const uint32_t nRet = CallTransport(State::Grabbing, gige::ZQ_GIGE_GetNetTransInfo, &counters))
        return nRet;

    *pInfo = {counters.nReceivedBytes, static_cast<uint32_t>(counters.nNetLostFrame),
              static_cast<uint32_t>(counters.nNetReceive), counters.nRequestResendPacketCount,
              counters.nResendPacketCount};
    return ZQ_LYNSOR_OK;
}

uint32_t CGigEDevice::GetOptimalPacketSize(uint32_t* pnSize)
{
    if (!IsIn(State::Idle))
        return ZQ_LYNSOR_E_CALLORDER;

    ZQ_LYNSOR_INT_VALUE_EX limits{};
    m_genICam.GetIntValueEx("GevSCPSPacketSize", &limits);
    const uint32_t nRet =
        gige::ZQ_GIGE_GetOptimalPacketSize(m_hTransport, limits.nMax, limits.nInc, limits.nMin, pnSize);
    if (nRet != ZQ_LYNSOR_OK && pnSize)
        ZQ_LOG_WARNING(m_deviceId, "ZQ_GIGE_GetOptimalPacketSize failed, use default PacketSize [%d]", *pnSize);
    return nRet;
}

uint32_t CGigEDevice::SetNetTransMode(uint32_t nMode)
{
    if (IsIn(State::Idle) && nMode != kTransModeDriver && nMode != kTransModeSocket)
        return ZQ_LYNSOR_E_PARAMETER;
    return CallTransport(State::Idle, gige::ZQ_GIGE_SetNetTransMode,
                         nMode == kTransModeDriver ? ZQ_GIGE_TRANS_MODE_DRIVER : ZQ_GIGE_TRANS_MODE_SOCKET);
}

uint32_t CGigEDevice::SetGvspTimeout(uint32_t nMillisec)
{
    return CallTransport(State::Initialised, gige::ZQ_GIGE_SetGvspTimeout, nMillisec);
}

uint32_t CGigEDevice::GetGvspTimeout(uint32_t* pnMillisec)
{
    return CallTransport(State::Initialised, gige::ZQ_GIGE_GetGvspTimeout, pnMillisec);
}

uint32_t CGigEDevice::SetGvcpTimeout(uint32_t nMillisec)
{
    return nMillisec <= kMaxGvcpTimeoutMs ? gige::ZQ_GIGE_SetGvcpTimeout(m_hTransport, nMillisec)
                                          : ZQ_LYNSOR_E_PARAMETER;
}

uint32_t CGigEDevice::GetGvcpTimeout(uint32_t* pnMillisec)
{
    return CallTransport(State::Initialised, gige::ZQ_GIGE_GetGvcpTimeout, pnMillisec);
}

uint32_t CGigEDevice::SetRetryGvcpTimes(uint32_t nTimes)
{
    if (IsIn(State::Initialised) && nTimes > kMaxGvcpRetries)
        return ZQ_LYNSOR_E_PARAMETER;
    return CallTransport(State::Initialised, gige::ZQ_GIGE_SetRetryGvcpTimes, nTimes);
}

uint32_t CGigEDevice::GetRetryGvcpTimes(uint32_t* pnTimes)
{
    return CallTransport(State::Initialised, gige::ZQ_GIGE_GetRetryGvcpTimes, pnTimes);
}

uint32_t CGigEDevice::SetResendEnable(uint32_t bEnable, uint32_t nMaxPercent, uint32_t nTimeoutMs)
{
    if (IsIn(State::Idle) && nMaxPercent > kMaxResendPercent)
        return ZQ_LYNSOR_E_PARAMETER;
    return CallTransport(State::Idle, gige::ZQ_GIGE_SetResendEnable, bEnable, nMaxPercent, nTimeoutMs);
}

uint32_t CGigEDevice::SetResendMaxRetryTimes(uint32_t nTimes)
{
    return CallTransport(State::Idle, gige::ZQ_GIGE_SetResendMaxRetryTimes, nTimes);
}

uint32_t CGigEDevice::GetResendMaxRetryTimes(uint32_t* pnTimes)
{
    return CallTransport(State::Open, gige::ZQ_GIGE_GetResendMaxRetryTimes, pnTimes);
}

uint32_t CGigEDevice::SetResendTimeInterval(uint32_t nMillisec)
{
    return CallTransport(State::Idle, gige::ZQ_GIGE_SetResendTimeInterval, nMillisec);
}

uint32_t CGigEDevice::GetResendTimeInterval(uint32_t* pnMillisec)
{
    return CallTransport(State::Open, gige::ZQ_GIGE_GetResendTimeInterval, pnMillisec);
}

uint32_t CGigEDevice::SetAcquisitionDriveMode(bool bEnable)
{
    return CallTransport(State::Initialised, gige::ZQ_GIGE_SetAcquisitionDriveMode, bEnable);
}

uint32_t CGigEDevice::SetControlPort(uint16_t nGvcpPort, uint16_t nSecondPort)
{
    const uint32_t nRet = CallTransport(State::Closed, gige::ZQ_GIGE_SetControlPort, nGvcpPort, nSecondPort);
    if (nRet == ZQ_LYNSOR_OK)
        m_nGvcpPort = nGvcpPort;
    return nRet;
}

uint32_t CGigEDevice::SetThrowAbnormalImage(bool bThrow)
{
    return CallTransport(State::Open, gige::ZQ_GIGE_SetThrowAbnormalImage, bThrow);
}

bool CGigEDevice::IsDriverWorking()
{
    return CallTransport(State::Open, gige::ZQ_GIGE_IsDriverWorking) == 1;
}

// The node map refuses the following while the device is closed.

uint32_t CGigEDevice::GetGevSCPSPacketSize(ZQ_LYNSOR_INT_VALUE* pValue)
{
    return LogOutcome(__func__, "GetGevSCPSPacketSize fail Ret[0x%x]", "GetGevSCPSPacketSize success Ret[0x%x]",
                      m_genICam.GetGevSCPSPacketSize(pValue));
}

uint32_t CGigEDevice::SetGevSCPSPacketSize(uint32_t nValue)
{
    const uint32_t nRet = m_genICam.SetGevSCPSPacketSize(nValue);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "Set GevSCPSPacketSize fail! Value[%d], Ret[0x%x]", nValue, nRet);
    else
        ZQ_LOG_INFO(m_deviceId, "Set GevSCPSPacketSize success! Value[%d], Ret[0x%x]", nValue, nRet);
    return nRet;
}

uint32_t CGigEDevice::GetGevSCPD(ZQ_LYNSOR_INT_VALUE* pValue)
{
    return LogFailure(__func__, "Get gevSCPD fail! Ret[0x%x]", m_genICam.GetGevSCPD(pValue));
}

uint32_t CGigEDevice::SetGevSCPD(uint32_t nValue)
{
    return LogOutcome(__func__, "Set gevSCPD fail! Ret[0x%x]", "Set gevSCPD success! Ret[0x%x]",
                      m_genICam.SetGevSCPD(nValue));
}

uint32_t CGigEDevice::GetGevSCDA(int32_t* pnAddress)
{
    return LogOutcome(__func__, "Get gevSCDA fail! Ret[0x%x]", "Get gevSCDA success! Ret[0x%x]",
                      IsIn(State::Grabbing) ? m_genICam.GetGevSCDA(pnAddress) : ZQ_LYNSOR_E_CALLORDER);
}

uint32_t CGigEDevice::SetGevSCDA(uint32_t nAddress)
{
    const uint32_t nRet = m_genICam.SetGevSCDA(nAddress);
    ZQ_LOG_ERROR(m_deviceId, "Set gevSCDA IP[0x%x], Ret[0x%x]", nAddress, nRet);
    return nRet;
}

uint32_t CGigEDevice::GetGevSCSP(int32_t* pnPort)
{
    return LogOutcome(__func__, "Get gevSCSP fail! Ret[0x%x]", "Get gevSCSP success! Ret[0x%x]",
                      m_genICam.GetGevSCSP(pnPort));
}

uint32_t CGigEDevice::SetGevSCSP(uint32_t nPort)
{
    const uint32_t nRet = m_genICam.SetGevSCSP(nPort);
    ZQ_LOG_ERROR(m_deviceId, "Set gevSCSP Port[%d], Ret[0x%x]", nPort, nRet);
    return nRet;
}

}  // namespace nsZqLynsor
