/*
 * Simulates a reader that sends a numbered frame about every 40 ms while the host has acquisition
 * on. A thread started by the constructor makes the frames and sends them over a result channel
 * or, in raw mode, over a lossy stream.
 */
#include "soak/Belt.h"

#include "soak/Frames.h"

namespace soak {
namespace {

constexpr auto kParcelGap = std::chrono::milliseconds(40);
constexpr double kPacketLoss = 0.01;

}  // namespace

Belt::Belt(unsigned nIndex, bool bRaw, unsigned nChannels)
    : m_nIndex(nIndex), m_nChannels(nChannels), m_reader({.nChannels = nChannels, .bZipped = nIndex % 2 == 0})
{
    m_reader.Control().SetLogLimit(0);
    if (bRaw)
    {
        m_reader.SetInteger("RawModeEnable", 1);
        m_stream.emplace(m_reader).SetFate(sim::LoseRandomly(kPacketLoss, nIndex));
    }
    // Started last, since Run() uses the reader and the stream.
    m_thread = std::jthread([this](const std::stop_token& stop) { Run(stop); });
}

void Belt::Run(const std::stop_token& stop)
{
    uint32_t nParcel = 0;
    while (!stop.stop_requested())
    {
        // A number is used up even when sending fails, and none while acquisition is off.
        if (m_reader.IsAcquiring() && Send(++nParcel))
            ++m_nFramesSent;
        std::this_thread::sleep_for(kParcelGap);
    }
}

bool Belt::Send(uint32_t nParcel)
{
    const sim::Result result = MakeFrame(m_nIndex, nParcel % m_nChannels, nParcel);
    if (!m_stream)
        return m_reader.Results(result.nChannel).Send(result);
    // Keeps the block number within 1 to 65535: parcel 65534 gives 65535, and parcel 65535 gives
    // 1.
    return m_stream->Send(sim::ChunkBlock(1 + nParcel % 65535, result.image,
                                          {{sim::chunk::kResultHeader, sim::EncodeRawHeaderChunk(result)},
                                           {sim::chunk::kResultCodes, sim::EncodeRawCodeChunk(result)}}));
}

}  // namespace soak
