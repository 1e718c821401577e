#include "Modules/General/GeneralModule.h"

#include "Modules/StandardLayer/BussinessTypeBase.h"
#include "common/Log.h"

uint32_t GeneralModule::SetEnumDevTimeout(uint32_t nTimeoutMs)
{
    return CBussinessTypeBase::SetEnumDevTimeout(nTimeoutMs);
}

uint32_t GeneralModule::EnumDevice(ZQ_LYNSOR_DEVICE_INFO_LIST* pstCamList, uint32_t nTLayerType, uint32_t nDeviceClass)
{
    return CBussinessTypeBase::EnumDevices(pstCamList, nTLayerType, nDeviceClass);
}

bool GeneralModule::IsDeviceAccessible(const ZQ_LYNSOR_DEVICE_INFO* pstDevInfo, uint32_t nAccessMode)
{
    if (nAccessMode < ZQ_LYNSOR_ACCESS_EXCLUSIVE || nAccessMode > ZQ_LYNSOR_ACCESS_MONITOR)
    {
        ZQ_LOG_ERROR("", "AccessMode[%d] Error", nAccessMode);
        return false;
    }
    return CBussinessTypeBase::IsDeviceAccessible(pstDevInfo, nAccessMode);
}

uint32_t GeneralModule::Init()
{
    if (m_imageProcess)
        return ZQ_LYNSOR_OK;

    const uint32_t nRet = m_imageProcess.emplace().Init();
    if (nRet != ZQ_LYNSOR_OK)
    {
        ZQ_LOG_ERROR("", "ImageProcessMoudle Init Error");
        m_imageProcess.reset();
    }
    return nRet;
}

uint32_t GeneralModule::SaveImage(ZQ_LYNSOR_SAVE_IMAGE_PARAM& param)
{
    if (!m_imageProcess)
        return ZQ_LYNSOR_E_NOMODULE;

    switch (param.nImageType)
    {
    case ZQ_LYNSOR_IMAGE_JPEG:
        return m_imageProcess->SaveJpg(param);
    case ZQ_LYNSOR_IMAGE_BMP:
        return m_imageProcess->SaveBmp(param);
    default:
        return ZQ_LYNSOR_E_SUPPORT;
    }
}
