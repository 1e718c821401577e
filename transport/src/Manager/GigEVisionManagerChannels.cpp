/*
 * Passes firmware upgrades and progress queries on to the upgrade object, refusing a null progress
 * pointer before it is asked.
 */
#include "Manager/GigEVisionManager.h"

#include "Upgrade/UpgradeProc.h"

uint32_t CGigEVisionManager::LocalUpgrade(const char* pFilePathName)
{
    return m_pUpgradeProc->Start(pFilePathName, m_nHostIp, m_nDeviceIp);
}

uint32_t CGigEVisionManager::GetUpgradeProcess(uint32_t* pnProgress)
{
    return pnProgress ? m_pUpgradeProc->GetUpgradeProcess(*pnProgress) : ZQ_LYNSOR_E_PARAMETER;
}
