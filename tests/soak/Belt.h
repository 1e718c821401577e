#pragma once

#include "simulator/StreamChannel.h"

#include <thread>

namespace soak {

/// A reader past which parcels keep moving, whatever the host does.
class Belt
{
public:
    Belt(unsigned nIndex, bool bRaw, unsigned nChannels);

    sim::CReader& Reader() { return m_reader; }
    uint64_t FramesSent() const { return m_nFramesSent; }

private:
    void Run(const std::stop_token& stop);
    bool Send(uint32_t nParcel);

    const unsigned m_nIndex;
    const unsigned m_nChannels;
    sim::CReader m_reader;
    std::optional<sim::CStreamChannel> m_stream;
    std::atomic<uint64_t> m_nFramesSent{0};
    std::jthread m_thread;
};

}  // namespace soak
