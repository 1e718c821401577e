// The life of a handle.
#include "Modules/HandleManager/Manager.h"

#include "Modules/StandardLayer/BussinessTypeFactory.h"
#include "common/Log.h"

namespace {

constexpr uint32_t kDefaultFrameNodeNum = 6;
constexpr uint32_t kDefaultFrameBufferSize = 0xA00000;

}  // namespace

uint32_t Manager::Init(const ZQ_LYNSOR_DEVICE_INFO& info, uint32_t nBusinessType)
{
    m_strDevID = MakeDeviceId(info);
    m_general.Init();

    m_pBusiness = CBussinessTypeFactory::Create(nBusinessType, m_gate);
    if (!m_pBusiness)
    {
        ZQ_LOG_ERROR(m_strDevID, "Create BussinessMoudle Error");
        return ZQ_LYNSOR_E_RESOURCE;
    }
    m_pBusiness->SetImageCallbackStep({ImageCallBackForCodeReader, this});
    return m_pBusiness->Init(info);
}

uint32_t Manager::DeInit()
{
    if (!IsAlive())
        return ZQ_LYNSOR_OK;
    if (const uint32_t nRet = RequireCallerOutside(kResultCallbacks | kTransportCallbacks, __func__))
        return nRet;

    const CHandleGate::Awaiting awaiting(m_gate, CHandleGate::kAllKinds);
    if (m_bIsStartGrabbing)
        StopGrabbing();
    m_bIsOpenDevice = false;

    const std::lock_guard noUngatedCalls(m_ungatedCalls);
    m_general.DeInit();
    m_pBusiness = nullptr;  // Before the algorithm, which its threads use.
    m_pWaybill = nullptr;
    return ZQ_LYNSOR_OK;
}

uint32_t Manager::Require(State state, const char* pFunction) const
{
    const bool bOpen = m_bIsOpenDevice;
    const bool bGrabbing = m_bIsStartGrabbing;
    switch (state)
    {
    case State::Any:
        return ZQ_LYNSOR_OK;
    case State::Closed:
    case State::Open:
        if (!m_bUpgrading && bOpen == (state == State::Open))
            return ZQ_LYNSOR_OK;
        ZQ_LOG_AS(kLogError, pFunction, m_strDevID, "%s Error, IsOpenDevice[%d]", pFunction, bOpen);
        break;
    case State::OpenIdle:
    case State::Grabbing:
        if (bOpen && bGrabbing == (state == State::Grabbing))
            return ZQ_LYNSOR_OK;
        ZQ_LOG_AS(kLogError, pFunction, m_strDevID, "%s Error, IsOpenDevice[%d], IsStartGrabbing[%d]", pFunction, bOpen,
                  bGrabbing);
        break;
    }
    return ZQ_LYNSOR_E_CALLORDER;
}

uint32_t Manager::RequireCallerOutside(CHandleGate::Kinds kinds, const char* pFunction) const
{
    if (!m_gate.CallerIsIn(kinds))
        return ZQ_LYNSOR_OK;
    ZQ_LOG_AS(kLogError, pFunction, m_strDevID, "%s Error, called from a callback that it would wait for", pFunction);
    return ZQ_LYNSOR_E_CALLORDER;
}

std::shared_lock<std::shared_mutex> Manager::EnterUngated(State state, const char* pFunction)
{
    // The first look keeps busy pollers from starving DeInit, and callbacks from waiting for the DeInit that waits for
    // them. Only the second look is certain.
    if (Require(state, pFunction) != ZQ_LYNSOR_OK)
        return {};
    std::shared_lock lock(m_ungatedCalls, std::try_to_lock);
    if (!lock || Require(state, pFunction) != ZQ_LYNSOR_OK)
        return {};
    return lock;
}

uint32_t Manager::SetConfig(const ZQ_LYNSOR_CONFIG* pstConfig)
{
    m_bRotateWaybill = pstConfig->bRotateWaybill != 0;
    m_nFrameBufferSize = pstConfig->nFrameBufferSize != 0 ? pstConfig->nFrameBufferSize : kDefaultFrameBufferSize;

    const uint32_t nRet =
        m_pBusiness->SetFrameNodeNum(pstConfig->nFrameNodeNum != 0 ? pstConfig->nFrameNodeNum : kDefaultFrameNodeNum);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_strDevID, "Set Frame Node Num Error, Ret[0x%x]", nRet);
    return nRet;
}

uint32_t Manager::OpenDevice(ZQ_LYNSOR_OPEN_PARAM stOpenParam)
{
    if (m_bIsOpenDevice || m_bUpgrading)
    {
        ZQ_LOG_ERROR(m_strDevID, "Device is Opened");
        return ZQ_LYNSOR_E_CALLORDER;
    }
    if (const uint32_t nRet = RequireCallerOutside(kResultCallbacks | kTransportCallbacks, __func__))
        return nRet;

    const uint32_t nRet = m_pBusiness->OpenDevice(stOpenParam);
    m_bIsOpenDevice = nRet == ZQ_LYNSOR_OK;
    return nRet;
}

uint32_t Manager::CloseDevice()
{
    if (!m_bIsOpenDevice && !m_bUpgrading)
    {
        ZQ_LOG_ERROR(m_strDevID, "Device is Closed");
        return ZQ_LYNSOR_E_CALLORDER;
    }
    if (const uint32_t nRet = RequireCallerOutside(kTransportCallbacks, __func__))
        return nRet;
    if (m_bUpgrading)
        return EndUpgrade();

    // A device that is gone cannot be stopped, and must be closed all the more.
    if (m_bIsStartGrabbing && StopGrabbing() != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_strDevID, "StopGrabbing Error");
    m_bIsOpenDevice = false;
    return m_pBusiness->CloseDevice();
}

uint32_t Manager::StartGrabbing()
{
    if (const uint32_t nRet = Require(State::OpenIdle, __func__))
        return nRet;
    if (const uint32_t nRet = RequireCallerOutside(kResultCallbacks, __func__))
        return nRet;

    bool bBillInfoEnable = true;
    m_bDeviceWantsWaybills = m_pBusiness->GetBoolValue("BillInfoEnable", &bBillInfoEnable) != 0 || bBillInfoEnable;

    if (const uint32_t nRet = PreparePollBuffers())
        return nRet;
    const uint32_t nRet = m_pBusiness->StartGrabbing();
    m_bIsStartGrabbing = nRet == ZQ_LYNSOR_OK;
    return nRet;
}

uint32_t Manager::StopGrabbing()
{
    if (const uint32_t nRet = Require(State::Grabbing, __func__))
        return nRet;
    m_bIsStartGrabbing = false;
    return m_pBusiness->StopGrabbing();
}

uint32_t Manager::StartUpgradeDevice(const char* pFilePath)
{
    if (!m_bUpgrading)
    {
        if (const uint32_t nRet = Require(State::Closed, __func__))
            return nRet;
        if (const uint32_t nRet = m_pBusiness->OpenDeviceForUpgrade())
        {
            ZQ_LOG_ERROR(m_strDevID, "OpenDeviceForUpgrade failed Ret[0x%x]", nRet);
            return nRet;
        }
    }

    const bool bAgain = m_bUpgrading.exchange(true);
    const uint32_t nRet = m_pBusiness->DeviceUpgrade(pFilePath);
    if (nRet == ZQ_LYNSOR_OK)
        return nRet;

    ZQ_LOG_ERROR(m_strDevID, "StartUpgradeDevice failed Ret[0x%x]", nRet);
    const bool bEarlierStillRuns = bAgain && nRet == ZQ_LYNSOR_E_GEV_BUSY;
    if (!bEarlierStillRuns)
        EndUpgrade();
    return nRet;
}

uint32_t Manager::GetUpgradeProcess(uint32_t* pnProgress)
{
    if (const uint32_t nRet = Require(m_bUpgrading ? State::Any : State::Open, __func__))
        return nRet;
    return m_pBusiness->GetUpgradeProcess(pnProgress);
}

uint32_t Manager::EndUpgrade()
{
    m_bUpgrading = false;
    return m_pBusiness->CloseDeviceAfterUpgrade();
}
