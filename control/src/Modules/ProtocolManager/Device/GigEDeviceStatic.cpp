// CGigEDevice: what needs no device object.
#include "Modules/ProtocolManager/Device/GigEDevice.h"

#include "common/Immortal.h"
#include "common/Ipv4.h"
#include "common/Log.h"

#include <arpa/inet.h>

namespace nsZqLynsor {
namespace {

constexpr size_t kActionResultsSize = 9216;

/// Kept from one action command to the next, since the caller's results point into it.
struct ActionChannel
{
    CMutex mutex;
    NetObject socket;
    CAlignedBuffer results;
};

ActionChannel& GetActionChannel()
{
    static Immortal<ActionChannel> channel;
    return *channel;
}

/// Four decimal numbers up to 255, without leading zeros.
bool IsValidIpString(const char* pText)
{
    in_addr address{};
    return pText && inet_pton(AF_INET, pText, &address) == 1;
}

}  // namespace

bool CGigEDevice::IsDeviceAccessible(const ZQ_JT_DEVICE_INFO& device, uint32_t nAccessMode)
{
    return LoadGigEAllFunctions() == ZQ_LYNSOR_OK &&
           gige::ZQ_GIGE_IsDeviceAccessible(device.nHostIp, device.nCurrentIp, ZQ_GIGE_GVCP_PORT, nAccessMode) ==
               ZQ_LYNSOR_OK;
}

uint32_t CGigEDevice::GetMulticastStatus(const ZQ_JT_DEVICE_INFO& device, bool& bMulticast)
{
    if (const uint32_t nRet = LoadGigEAllFunctions())
        return nRet;

    uint32_t nGroupIp = 0;
    uint32_t nGroupPort = 0;
    const uint32_t nRet =
        gige::ZQ_GIGE_GetMulticastStatus(device.nHostIp, device.nCurrentIp, &nGroupIp, &nGroupPort, &bMulticast);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_DEBUG("", "ZQ_GIGE_GetMulticastStatus failed! Ret[0x%x]", nRet);
    else
        ZQ_LOG_DEBUG("", "ZQ_GIGE_GetMulticastStatus Success, MultIP[%d.%d.%d.%d] MultPort[%d]", ZQ_OCTETS(nGroupIp),
                     nGroupPort);
    return nRet;
}

uint32_t CGigEDevice::IssueActionCommand(const ZQ_JT_ACTION_CMD_INFO& action, ZQ_JT_ACTION_CMD_RESULT_LIST& results)
{
    if (const uint32_t nRet = LoadGigEAllFunctions())
        return nRet;
    if (!IsValidIpString(action.pBroadcastAddress))
        return ZQ_LYNSOR_E_PARAMETER;

    ActionChannel& channel = GetActionChannel();
    const std::lock_guard lock(channel.mutex);
    if (!channel.socket)
        channel.socket.reset(gige::ZQ_GIGE_CreateNetObject(true, 0));
    if (!channel.socket || !channel.results.Reserve(kActionResultsSize))
        return ZQ_LYNSOR_E_RESOURCE;

    std::ranges::fill(channel.results.Bytes(), 0);
    ZQ_JT_ACTION_CMD_RESULT_LIST answers{.pResults = channel.results.Data()};
    const uint32_t nRet = gige::ZQ_GIGE_IssueActionCommand(channel.socket.get(), &action, &answers);
    if (nRet == ZQ_LYNSOR_OK)
        results = answers;
    return nRet;
}

void CGigEDevice::ShutdownNetObject()
{
    ActionChannel& channel = GetActionChannel();
    const std::lock_guard lock(channel.mutex);
    channel.socket.reset();
    channel.results.Release();
}

uint32_t CGigEDevice::SetLogDebugLevel(uint32_t nLevel)
{
    return gige::ZQ_GIGE_SetLogDebugLevel(nLevel);
}

uint32_t CGigEDevice::SetGigELogPath(const char* pPath)
{
    return pPath ? gige::ZQ_GIGE_SetGigELogPath(pPath) : ZQ_LYNSOR_E_PARAMETER;
}

}  // namespace nsZqLynsor
