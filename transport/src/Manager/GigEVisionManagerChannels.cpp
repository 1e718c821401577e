#include "Manager/GigEVisionManager.h"

#include "MsgChannelModule/GigEVisionMsgChannel.h"
#include "Upgrade/UpgradeProc.h"
#include "common/Log.h"

/// No failure here fails the connect: a monitor may not write the registers, and the device works without events.
void CGigEVisionManager::OpenEventChannel()
{
    if (!CGigEVisionMsgChannel::IsEventChannelSupported(m_nGvcpCapability))
        return;

    if (const uint32_t nRet = SetEventDestinationAddress(m_pEventNet->GetLocalIp()))
        ZQ_LOG_WARNING(m_deviceTag, "[GiGEVision]Set Event Channel Destination failed, Ret[0x%x]", nRet);
    if (const uint32_t nRet = SetEventDestinationPort(m_pEventNet->GetLocalPort()))
        ZQ_LOG_WARNING(m_deviceTag, "[GiGEVision]Set Event Channel Port failed, Ret[0x%x]", nRet);
    m_pMsgChannel->SetNetModule(m_pEventNet.get());
    m_pMsgChannel->StartEventThread();
}

uint32_t CGigEVisionManager::LocalUpgrade(const char* pFilePathName)
{
    return m_pUpgradeProc->Start(pFilePathName, m_nHostIp, m_nDeviceIp);
}

uint32_t CGigEVisionManager::GetUpgradeProcess(uint32_t* pnProgress)
{
    return pnProgress ? m_pUpgradeProc->GetUpgradeProcess(*pnProgress) : ZQ_LYNSOR_E_PARAMETER;
}
