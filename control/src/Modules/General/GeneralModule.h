#pragma once

#include "Modules/Tolvane/ImageProcessMoudle.h"

#include <optional>

/// What does not depend on a handle's business type: finding devices and saving images.
class GeneralModule
{
public:
    static uint32_t GetVersion() { return ZQ_LYNSOR_SDK_VERSION; }
    static uint32_t SetEnumDevTimeout(uint32_t nTimeoutMs);
    static uint32_t EnumDevice(ZQ_LYNSOR_DEVICE_INFO_LIST* pstCamList, uint32_t nTLayerType, uint32_t nDeviceClass);
    static bool IsDeviceAccessible(const ZQ_LYNSOR_DEVICE_INFO* pstDevInfo, uint32_t nAccessMode);

    /// After a failure only SaveImage is affected.
    uint32_t Init();
    void DeInit() { m_imageProcess.reset(); }

    uint32_t SaveImage(ZQ_LYNSOR_SAVE_IMAGE_PARAM& param);

private:
    std::optional<ImageProcessMoudle> m_imageProcess;
};
