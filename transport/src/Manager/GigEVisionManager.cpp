#include "Manager/GigEVisionManager.h"

#include "FileAccessModule/FileAccessModule.h"
#include "GvmpModule/GigEVisionGVMP.h"
#include "Manager/RawStream.h"
#include "MsgChannelModule/GigEVisionMsgChannel.h"
#include "NetDriver/NetDriver.h"
#include "Upgrade/UpgradeProc.h"
#include "common/Log.h"
#include "common/Text.h"

#include <cstdio>
#include <dlfcn.h>

namespace {

constexpr const char* kVersionText = "V2.0.0.4 (Build 2025/10/10 11:00)";
constexpr size_t kMaxDeviceTag = 127;

}  // namespace

CGigEVisionManager::CGigEVisionManager(CHandleGate& gate) : m_gate(gate) {}

CGigEVisionManager::~CGigEVisionManager()
{
    DeInit();
}

uint32_t CGigEVisionManager::Init(bool bWriteLog, const char* pDeviceTag)
{
    std::lock_guard lock(m_hInitMutex);
    if (bWriteLog)
        m_bLogOpened =
            OpenLibraryLog("ZQGigEVision", "libZQGigEVision.so", "GigELogLevel", SetLogLevelCallBack, nullptr);
    else
        std::printf("[Init] bWriteLog[%d]\n", 0);
    m_deviceTag = TextOrEmpty(pDeviceTag).substr(0, kMaxDeviceTag);
    LogVersions();

    uint32_t nRet = CreateSockets();
    if (nRet == 0)
        nRet = CreateModules();
    if (nRet != 0)
    {
        ZQ_LOG_ERROR(m_deviceTag, "GiGEVisionManager Init Failed! Ret[0x%x]", nRet);
        DeInit();
    }
    return nRet;
}

/// The log can outlive the manager that opened it, so this knows of none.
void CGigEVisionManager::SetLogLevelCallBack(int32_t nLevel, const char* pKey, void*)
{
    ZQ_LOG_INFO("", "Set private log level name[%s] valude[%d]", pKey, nLevel);
}

void CGigEVisionManager::LogInitFailure(const char* pLine) const
{
    ZQ_LOG_AS(kLogError, "Init", m_deviceTag, "%s", pLine);
}

void CGigEVisionManager::LogVersions() const
{
    ZQ_LOG_AS(kLogInfo, "Init", m_deviceTag, "----ZQGigEVision: %s ---", kVersionText);
    if (Dl_info library{}; dladdr(kVersionText, &library) != 0)
        ZQ_LOG_AS(kLogInfo, "Init", m_deviceTag, "Current dynamic library path[%s]", library.dli_fname);
    else
        LogInitFailure("Can't get libZQGigEVision.so path");

    ZQ_LOG_AS(kLogWarning, "Init", m_deviceTag,
              "Driver  Version Match failed, Socket mode start! DriverInstalled[0x%x], DriverVersion[0x%x]",
              NetDrv_IsDriverInstalled(), NetDrv_GetDriverVersion());
}

uint32_t CGigEVisionManager::CreateSockets()
{
    const std::tuple<std::unique_ptr<CNetUdp>&, bool, const char*> sockets[] = {
        {m_pGvcpNet, true, "Init GVCP Socket Fail! Ret[0x%x]"},
        {m_pEventNet, false, "Init Event Socket Fail! Ret[0x%x]"},
        {m_pGvspNet, false, "Init GVSP Socket Fail! Ret[0x%x]"},
    };
    for (const auto& [pNetUdp, bBroadcast, pFailureLine] : sockets)
    {
        if (!Make(pNetUdp, "create CNetUdp failed.", m_deviceTag))
            return ZQ_LYNSOR_E_RESOURCE;
        if (pNetUdp->UDP_CreateSocket(bBroadcast, 0) != 0)
        {
            ZQ_LOG_AS(kLogError, "Init", m_deviceTag, pFailureLine, ZQ_LYNSOR_E_NET_EXCHANGE);
            return ZQ_LYNSOR_E_NET_EXCHANGE;
        }
    }
    return 0;
}

uint32_t CGigEVisionManager::CreateModules()
{
    if (!Make(m_pGvcp, "new CGigEVisionGVCP failed.", m_deviceTag, &m_gate))
        return ZQ_LYNSOR_E_RESOURCE;
    m_pGvcp->RegisterDeviceLostCallBack([this] { OnDeviceLost(); });
    m_pGvcp->RegisterHeartBeatCallBack([this](uint32_t nTimeoutMs) { SetFileAccessHeartBeatTimeout(nTimeoutMs); });

    if (!Make(m_pGvsp, "new CGigEVisionGVSP failed."))
        return ZQ_LYNSOR_E_RESOURCE;
    if (m_pGvsp->Init(m_deviceTag.c_str()) != 0)
    {
        LogInitFailure("GevspModule Init failed.");
        return ZQ_LYNSOR_E_RESOURCE;
    }

    if (!Make(m_pRawStream, "new CRawStream failed.", *m_pGvsp, m_gate, m_deviceTag) ||
        !Make(m_pUpgradeProc, "new CUpgradeProc failed.", m_deviceTag) ||
        !Make(m_pMsgChannel, "new CGigEVisionMsgChannel failed.", m_deviceTag, m_gate) ||
        !Make(m_pFileAccess, "new CFileAccessModule failed."))
        return ZQ_LYNSOR_E_RESOURCE;
    m_pFileAccess->SetDeviceTag(m_deviceTag);
    return 0;
}

void CGigEVisionManager::SetFileAccessHeartBeatTimeout(uint32_t nTimeoutMs)
{
    m_pFileAccess->SetHeartBeatTimeout(nTimeoutMs);
}

void CGigEVisionManager::DeInit()
{
    const CHandleGate::Awaiting awaiting(m_gate, CHandleGate::kAllKinds);

    // First every thread ends; then what they used goes, the users before their sockets. The device's stream
    // registers stay as the stop left them: to write a destination there again would restart the stream.
    GiGEVision_StopAcquisition();
    if (m_bConnected)
        GiGEVision_DisConnectDevice();
    if (m_pGvcp)
        m_pGvcp->DeInit();
    ForEachResultChannel(&CGigEVisionGVMP::DeInit);

    m_pUpgradeProc.reset();
    m_pcGvmpModule = {};
    m_pFileAccess.reset();
    m_pMsgChannel.reset();
    m_pRawStream.reset();
    m_pGvsp.reset();
    m_pResendGvcp.reset();
    m_pGvcp.reset();

    m_pResendNet.reset();
    m_pGvspNet.reset();
    m_pEventNet.reset();
    m_pGvcpNet.reset();

    if (std::exchange(m_bLogOpened, false))
        ZQ_LogDeInit();
}

uint32_t CGigEVisionManager::Tell(uint32_t nValue, uint32_t* pnOut)
{
    if (!pnOut)
        return ZQ_LYNSOR_E_PARAMETER;
    *pnOut = nValue;
    return 0;
}

uint32_t CGigEVisionManager::SetControlPort(uint16_t nGvcpPort, uint16_t nSecondPort)
{
    m_nControlPort = nGvcpPort;
    m_nSecondPort = nSecondPort;
    return 0;
}

uint32_t CGigEVisionManager::RegisterExceptionCallBack(ZQ_GIGE_ExceptionCallBack pfnCallBack, void* pUser)
{
    m_pGvcp->RegisterExceptionCallBack(pfnCallBack, pUser);
    return 0;
}
