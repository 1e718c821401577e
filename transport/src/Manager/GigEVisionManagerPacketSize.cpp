// Finding the largest stream packet that gets from the device to the host.

#include "Manager/GigEVisionManager.h"

#include "GvspModule/GvspPacket.h"
#include "common/Log.h"

#define LOG_PROBE(level, ...) ZQ_LOG_AS(level, "GetOptimalPacketSize", m_deviceTag, __VA_ARGS__)

namespace {

constexpr uint32_t kEthernetPacketSize = 1500;
constexpr uint32_t kMaxPacketSize = 102400;

constexpr uint32_t kFirstTestSize = 8164;
constexpr uint32_t kTestSizeStep = 1024;
constexpr int64_t kTestPacketWaitUs = 200'000;

}  // namespace

/// The values that the device's packet-size feature can take.
struct CGigEVisionManager::PacketSizeGrid
{
    int64_t nMaximum;
    int64_t nIncrement;
    int64_t nMinimum;

    uint32_t AlignDown(uint32_t nSize) const
    {
        return static_cast<uint32_t>(nSize - std::max<int64_t>(0, (nSize - nMinimum) % nIncrement));
    }
};

uint32_t CGigEVisionManager::GetDefaultPacketSize(int64_t nIncrement, int64_t nMinimum, uint32_t* pnPacketSize)
{
    if (nIncrement == 0)
        return ZQ_LYNSOR_E_PARAMETER;
    return Tell(PacketSizeGrid{0, nIncrement, nMinimum}.AlignDown(kEthernetPacketSize), pnPacketSize);
}

uint32_t CGigEVisionManager::GiGEVision_GetOptimalPacketSize(int64_t nMaximum, int64_t nIncrement, int64_t nMinimum,
                                                             uint32_t* pnPacketSize)
{
    if (!pnPacketSize)
        return ZQ_LYNSOR_E_PARAMETER;

    uint32_t nRet = 0;
    if (m_bConnected && !m_bStartAcquisition)
        nRet = GetOptimalPacketSize({nMaximum, nIncrement, nMinimum}, m_nOptimalPacketSize);
    else
        ZQ_LOG_WARNING(m_deviceTag, "Get Optimal PacketSize Failed, OpenStatus[%d], StartStatus[%d]", m_bConnected,
                       bool{m_bStartAcquisition});
    *pnPacketSize = m_nOptimalPacketSize;
    return nRet;
}

uint32_t CGigEVisionManager::GetOptimalPacketSize(const PacketSizeGrid& grid, uint32_t& nResult)
{
    if (grid.nIncrement < 1 || grid.nMinimum < 1)
    {
        LOG_PROBE(kLogError, "[%d],GetOptimalPacketSize inc param err,Inc:[%d],Min:[%d]!", __LINE__,
                  static_cast<int>(grid.nIncrement), static_cast<int>(grid.nMinimum));
        return ZQ_LYNSOR_E_PARAMETER;
    }
    nResult = grid.AlignDown(kEthernetPacketSize);

    const int nMtu = CNetUdp::GetLocalMtu(m_nHostIp);
    LOG_PROBE(kLogInfo, "Get Local Mtu, Value[%d],CameraMaxPacket:[%d],Inc:[%d]!", nMtu,
              static_cast<int>(grid.nMaximum), static_cast<int>(grid.nIncrement));

    uint32_t nSize = 0;
    const uint32_t nRet = m_nPrivilegeMode == ZQ_GIGE_ACCESS_MONITOR ? EstimatePacketSize(grid, nMtu, nSize)
                                                                     : ProbePacketSize(grid, nSize);
    if (nRet != 0)
        return nRet;
    nResult = grid.AlignDown(nSize);
    LOG_PROBE(kLogInfo, "Get Optimal PacketSize, Size[%d]!", nResult);
    return 0;
}

/// A monitor may not ask for test packets.
uint32_t CGigEVisionManager::EstimatePacketSize(const PacketSizeGrid& grid, uint32_t nMtu, uint32_t& nSize)
{
    if (nMtu < gvsp::kMinPacketSize)
        nSize = kEthernetPacketSize;
    else
        nSize = nMtu > kMaxPacketSize ? kMaxPacketSize : (nMtu + 4) / 8 * 8 - gvsp::kIpUdpHeaderSize;
    if (grid.nMaximum > 0 && grid.nMaximum < nSize + gvsp::kIpUdpHeaderSize)
        nSize = static_cast<uint32_t>(grid.nMaximum);

    uint32_t nDeviceSize = 0;
    if (const uint32_t nRet = GetStreamPacketSize(&nDeviceSize))
        return nRet;
    nDeviceSize = grid.AlignDown(nDeviceSize);
    nSize = std::min(grid.AlignDown(nSize), nDeviceSize);
    LOG_PROBE(kLogInfo, "PacketSize:[%d],SCPSxValue:[%d]!", nSize, nDeviceSize);
    return 0;
}

uint32_t CGigEVisionManager::ProbePacketSize(const PacketSizeGrid& grid, uint32_t& nSize)
{
    std::vector<uint8_t> buffer(kMaxPacketSize);
    if (const uint32_t nRet = SetStreamDestination(m_nGvspLocalIp, m_nGvspLocalPort))
        return nRet;
    uint32_t nSaved = 0;
    if (m_pGvcp->ReadRegValue(kRegStreamPacketSize, &nSaved) != 0)
        nSaved = kPacketSizeDoNotFragment | kEthernetPacketSize;

    nSize = FireTestPackets(grid, buffer);
    if (m_pGvcp->GVCP_WriteReg(kRegStreamPacketSize, nSaved) != 0 || nSize == 0)
    {
        nSize = kEthernetPacketSize;
        LOG_PROBE(kLogInfo, "Read reg packet Size:[%d]!", nSize);
    }
    SetStreamDestinationAddress(0);
    SetStreamDestinationPort(0);
    return 0;
}

/// The size of the first, and so the largest, test packet that arrives; 0 when none does.
uint32_t CGigEVisionManager::FireTestPackets(const PacketSizeGrid& grid, std::span<uint8_t> buffer)
{
    m_pGvspNet->Drain();  // What an earlier stream left would pass for a test packet.
    for (int64_t nTestSize = kFirstTestSize; nTestSize > kEthernetPacketSize; nTestSize -= kTestSizeStep)
    {
        const uint32_t nAligned = grid.AlignDown(static_cast<uint32_t>(nTestSize));
        nTestSize = nAligned;
        if (const uint32_t nRet =
                m_pGvcp->GVCP_WriteReg(kRegStreamPacketSize, kPacketSizeFireTest | kPacketSizeDoNotFragment | nAligned))
        {
            LOG_PROBE(kLogWarning, "GVCP_WriteReg failed, nRet[0x%x]!", nRet);
            continue;
        }

        const int nReceived =
            m_pGvspNet->UDP_ReadnTimeout(buffer.data(), buffer.size(), nullptr, nullptr, kTestPacketWaitUs);
        if (nReceived < 0)
        {
            LOG_PROBE(kLogError, "Read Timeout, Recv[%d], nRet[%x]!", nReceived, ZQ_LYNSOR_E_NOMODULE);
            return 0;
        }
        if (nReceived > 0)
        {
            const uint32_t nSize = nReceived + gvsp::kIpUdpHeaderSize;
            LOG_PROBE(kLogInfo, " Recv:[%d],packet Size:[%d]!", nSize, nSize);
            return nSize;
        }
    }
    return 0;
}
