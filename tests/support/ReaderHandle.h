#pragma once

#include "ZqLynsor.h"
#include "simulator/Reader.h"

#include <stdexcept>

/// The record of a simulated reader, found as an application would find it, and by serial number so that no other
/// device is ever touched.
inline ZQ_LYNSOR_DEVICE_INFO FindReader(const sim::CReader& reader)
{
    // A loaded machine can miss a short wait; each further try waits longer.
    for (uint32_t nWaitMs = 10; nWaitMs < 5000; nWaitMs *= 3)
    {
        ZQ_LYNSOR_DEVICE_INFO_LIST list{};
        ZQ_LYNSOR_SetEnumDevTimeout(nWaitMs);
        ZQ_LYNSOR_EnumDevices(&list, ZQ_LYNSOR_GIGE_DEVICE, ZQ_LYNSOR_DEVICE_CLASS_STANDARD);
        ZQ_LYNSOR_SetEnumDevTimeout(100);
        for (const ZQ_LYNSOR_DEVICE_INFO* pDevice : std::span(list.pDeviceInfo, list.nDeviceNum))
        {
            const auto& serial = pDevice->stDevice.chSerialNumber;
            if (sim::TextAt({reinterpret_cast<const uint8_t*>(serial), sizeof serial}, 0, sizeof serial) ==
                reader.Id().serialNumber)
                return *pDevice;
        }
    }
    throw std::runtime_error("The simulated reader was not found.");
}

/// What a poll gave. The image and the lists are the library's, for as long as a poll's are.
struct PolledFrame
{
    uint32_t nStatus = ZQ_LYNSOR_E_UNKNOWN;
    unsigned char* pImage = nullptr;
    ZQ_LYNSOR_CODEREADER_FRAME_INFO info{};

    sim::Bytes Image() const { return {pImage, pImage + info.nFrameLen}; }

    std::string Code(size_t nIndex = 0) const
    {
        const ZQ_LYNSOR_CODE_INFO& code = info.pstCodeList->stCode[nIndex];
        return {code.chCode, code.nLen};
    }
};

/// A handle of the public interface for a simulated reader. It starts closed.
class ReaderHandle
{
public:
    explicit ReaderHandle(const sim::CReader& reader)
    {
        const ZQ_LYNSOR_DEVICE_INFO device = FindReader(reader);
        ZQ_LYNSOR_CreateHandle(&m_handle, &device, ZQ_LYNSOR_BUSINESS_CODE_READER);
    }
    ~ReaderHandle() { Destroy(); }
    ReaderHandle(const ReaderHandle&) = delete;
    ReaderHandle& operator=(const ReaderHandle&) = delete;

    operator void*() const { return m_handle; }

    uint32_t Open(uint32_t nAccessMode = ZQ_LYNSOR_ACCESS_EXCLUSIVE, void* pKey = nullptr) const
    {
        return ZQ_LYNSOR_OpenDevice(m_handle, {nAccessMode, pKey});
    }

    /// Opens and starts.
    uint32_t Grab() const
    {
        const uint32_t nRet = Open();
        return nRet != ZQ_LYNSOR_OK ? nRet : ZQ_LYNSOR_StartGrabbing(m_handle);
    }

    PolledFrame Poll(uint32_t nTimeoutMs = kPatienceMs) const
    {
        PolledFrame frame;
        frame.nStatus = ZQ_LYNSOR_GetOneFrameTimeoutForCodeReader(m_handle, &frame.pImage, &frame.info, nTimeoutMs);
        return frame;
    }

    PolledFrame PollChannel(uint32_t nChannel, uint32_t nTimeoutMs = kPatienceMs) const
    {
        PolledFrame frame;
        frame.nStatus =
            ZQ_LYNSOR_MSC_GetOneFrameTimeoutForCodeReader(m_handle, &frame.pImage, &frame.info, nChannel, nTimeoutMs);
        return frame;
    }

    uint32_t Destroy() { return ZQ_LYNSOR_DestroyHandle(std::exchange(m_handle, nullptr)); }

private:
    static constexpr uint32_t kPatienceMs = 20000;  // Only a failing test waits this long.

    void* m_handle = nullptr;
};
