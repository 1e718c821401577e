#pragma once

#include "ZqLynsor.h"

#include <array>
#include <mutex>

/// A callback with the pointer that it was registered with.
template <typename Function>
struct Callback
{
    Function pfn = nullptr;
    void* pUser = nullptr;

    explicit operator bool() const { return pfn != nullptr; }

    template <typename... Args>
    void operator()(Args... args) const
    {
        if (pfn)
            pfn(args..., pUser);
    }
};

/// A callback that may be replaced while another thread is about to call it.
template <typename Function>
class CCallbackSlot
{
public:
    void Set(Function pfn, void* pUser)
    {
        const std::lock_guard lock(m_mutex);
        m_callback = {pfn, pUser};
    }

    Callback<Function> Get() const
    {
        const std::lock_guard lock(m_mutex);
        return m_callback;
    }

private:
    mutable std::mutex m_mutex;
    Callback<Function> m_callback;
};

/// The image callback for all channels and those of single channels. All get the latest registration's pointer.
class CImageCallbacks
{
public:
    void SetForAll(ZQ_LYNSOR_ImageCallBack pfn, void* pUser) { Set(m_cbImage, pfn, pUser); }
    void SetForChannel(uint32_t nChannel, ZQ_LYNSOR_ImageCallBack pfn, void* pUser)
    {
        Set(m_cbMSCImageOutput.at(nChannel), pfn, pUser);
    }

    bool HasOneForAll() const
    {
        const std::lock_guard lock(m_mutex);
        return m_cbImage != nullptr;
    }

    /// The first of the channels that has a callback of its own, or nChannelCount.
    uint32_t FirstChannelWithOne(uint32_t nChannelCount) const
    {
        const std::lock_guard lock(m_mutex);
        uint32_t nChannel = 0;
        while (nChannel < nChannelCount && !m_cbMSCImageOutput[nChannel])
            ++nChannel;
        return nChannel;
    }

    /// The callback that takes a frame with this channel id, which is the device's word and may be anything.
    Callback<ZQ_LYNSOR_ImageCallBack> For(uint32_t nChannel, uint32_t nChannelCount) const
    {
        const std::lock_guard lock(m_mutex);
        return {m_cbImage || nChannel >= nChannelCount ? m_cbImage : m_cbMSCImageOutput[nChannel], m_pUser};
    }

private:
    void Set(ZQ_LYNSOR_ImageCallBack& slot, ZQ_LYNSOR_ImageCallBack pfn, void* pUser)
    {
        const std::lock_guard lock(m_mutex);
        slot = pfn;
        m_pUser = pUser;
    }

    mutable std::mutex m_mutex;
    ZQ_LYNSOR_ImageCallBack m_cbImage = nullptr;
    std::array<ZQ_LYNSOR_ImageCallBack, ZQ_LYNSOR_MAX_CHANNELS> m_cbMSCImageOutput{};
    void* m_pUser = nullptr;
};
