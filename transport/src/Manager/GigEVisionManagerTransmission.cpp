// Where the device sends its stream.

#include "Manager/GigEVisionManager.h"

#include "common/Log.h"

#include <netinet/in.h>

uint32_t CGigEVisionManager::SetTransmissionType(uint32_t nType, uint32_t nIp, uint16_t nPort)
{
    if (m_bStartAcquisition || !m_pGvspNet)
        return ZQ_LYNSOR_E_CALLORDER;
    if (m_nTransmissionType == kTransmitMulticast)
        m_pGvspNet->UDP_DropMulticastGroup(m_nStreamDestIp);

    const uint32_t nKind = nType & 0xFFFF;
    const bool bElsewhere = (nType & 0xFFFF0000) == kTransmitElsewhere;
    uint32_t nRet = bElsewhere ? LeaveStreamToOthers(nKind, nIp, nPort) : ReceiveStreamHere(nKind, nIp, nPort);
    m_nGvspLocalIp = m_pGvspNet->GetLocalIp();
    m_nGvspLocalPort = m_pGvspNet->GetLocalPort();

    // Only a group or another receiver has an address of its own. Otherwise the destination follows the host's socket,
    // which even a failure may have moved.
    if (nRet == 0)
    {
        m_nTransmissionType = nType;
        m_bHostRecvStream = !bElsewhere;
        m_nStreamDestIp = nIp;
        m_nStreamDestPort = nPort;
    }
    if (m_bHostRecvStream && (m_nTransmissionType & 0xFFFF) != kTransmitMulticast)
    {
        m_nStreamDestIp = m_nGvspLocalIp;
        m_nStreamDestPort = m_nGvspLocalPort;
    }
    if (nRet == 0 && m_nPrivilegeMode != ZQ_GIGE_ACCESS_MONITOR)
        nRet = SetStreamDestination(m_nStreamDestIp, m_nStreamDestPort);

    ZQ_LOG_INFO(m_deviceTag,
                "Set TransmissionType, Type[0x%x], GvspSendIP[%d.%d.%d.%d], GvspSendPort[%u], GvspDstIP[%d.%d.%d.%d], "
                "GvspDstPort[%u], Ret[0x%x]",
                m_nTransmissionType, ZQ_OCTETS(m_nStreamDestIp), m_nStreamDestPort, ZQ_OCTETS(m_nGvspLocalIp),
                m_nGvspLocalPort, nRet);
    return nRet;
}

uint32_t CGigEVisionManager::ReceiveStreamHere(uint32_t nKind, uint32_t nGroup, uint16_t nPort)
{
    switch (nKind)
    {
    case kTransmitUnicast:
        return 0;
    case kTransmitMulticast:
        if (m_pGvspNet->UDP_AddToMulticastGroup(nGroup, nPort) == 0)
            return 0;
        ZQ_LOG_ERROR(m_deviceTag, "[SetTransmissionType]Add To MulticastGroup Failed. Ret[0x%x]", ZQ_LYNSOR_E_RESOURCE);
        return ZQ_LYNSOR_E_RESOURCE;
    case kTransmitHostPort:
        if (m_pGvspNet->ReCreateSocket(nPort, m_nDeviceIp, 0) == 0)
            return 0;
        ZQ_LOG_ERROR(m_deviceTag, "[SetTransmissionType]Set HostPort Failed. Ret[0x%x]", ZQ_LYNSOR_E_RESOURCE);
        return ZQ_LYNSOR_E_RESOURCE;
    default:
        return ZQ_LYNSOR_E_SUPPORT;
    }
}

uint32_t CGigEVisionManager::LeaveStreamToOthers(uint32_t nKind, uint32_t nIp, uint16_t nPort)
{
    if (nKind != kTransmitUnicast && nKind != kTransmitMulticast)
        return ZQ_LYNSOR_E_SUPPORT;
    if (nKind == kTransmitMulticast && !IN_MULTICAST(nIp))
        return ZQ_LYNSOR_E_PARAMETER;

    // The other receiver may be on this host, and then needs the port.
    const bool bMayBeHere = nKind == kTransmitMulticast || nIp == m_nGvspLocalIp;
    while (bMayBeHere && nPort != 0 && m_pGvspNet->GetLocalPort() == nPort)
    {
        if (m_pGvspNet->ReCreateSocket(0, m_nDeviceIp, 0) != 0)
            return ZQ_LYNSOR_E_RESOURCE;
    }
    return 0;
}

uint32_t CGigEVisionManager::SetStreamDestination(uint32_t nIp, uint16_t nPort)
{
    const uint32_t nRet = SetStreamDestinationAddress(nIp);
    return nRet != 0 ? nRet : SetStreamDestinationPort(nPort);
}
