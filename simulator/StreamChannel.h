#pragma once

#include "simulator/Reader.h"
#include "simulator/StreamBlock.h"

namespace sim {

/// What becomes of a packet.
enum class Fate
{
    Sent,
    Lost,
    Repeated,
    Overtaken,  ///< By the block's next packet.
    Refused,    ///< Status 0x8011 goes in its place.
};

struct PacketOnWire
{
    uint64_t nBlockId;
    uint32_t nPacketId;
    bool bResent;
};

/// Where a run's count begins, and whether its first leader is lost on the way (a resend request still gets it).
struct RunStart
{
    uint64_t nFirstId = 1;
    bool bLeaderLost = false;
};

/**
 * A reader's stream channel: sends blocks to where the host's registers point, answers resend requests for the last
 * few, and fires test packets.
 *
 *     sim::CStreamChannel stream(reader);
 *     stream.SetFate(sim::LoseRandomly(0.01));
 *     stream.Send(sim::ImageBlock(1, 640, pixels));
 */
class CStreamChannel
{
public:
    using FateRule = std::function<Fate(const PacketOnWire&)>;

    explicit CStreamChannel(CReader& reader, bool bExtendedIds = false);

    /// Returns when the last packet has left; false when the host has not opened the channel.
    bool Send(std::shared_ptr<const Block> block);
    bool Send(Block block) { return Send(std::make_shared<const Block>(std::move(block))); }

    /// Plays a device that triggers itself: sends make(id) for nCount ids from start.nFirstId on, the first one period
    /// from now and the others on the same beat. A second run is a device whose count was reset, as by a new start or
    /// a change of trigger mode, without a pause in the stream. False as Send.
    bool SendRun(uint64_t nCount, std::chrono::microseconds period, const std::function<Block(uint64_t nId)>& make,
                 RunStart start = {});

    /// The rule is asked for one packet at a time, resent ones included. An empty rule sends them all.
    void SetFate(FateRule rule);

    /// Runs inside Send after each burst of at most 64 KB: the place to keep a pace. Not to be changed meanwhile.
    void SetPacer(std::function<void()> pacer) { m_pacer = std::move(pacer); }

    /// Not every device marks the packets that it sends again.
    void SetResentStatus(uint16_t nStatus) { m_nResentStatus = nStatus; }

    /// Larger test packets do not get through.
    void SetPathMtu(uint32_t nMtu) { m_nPathMtu = nMtu; }

    /// Any datagram, to the channel's destination.
    bool SendDatagram(ByteView datagram);

    uint64_t BytesSent() const { return m_nBytesSent; }

    /// Packets that were lost or refused at their first sending.
    uint64_t PacketsLost() const { return m_nPacketsLost; }

private:
    bool SendFrom(std::shared_ptr<const Block> block, uint32_t nFirstPacketId);
    Packetizer CurrentPacketizer() const;
    Endpoint Destination() const;
    Fate FateOf(const PacketOnWire& packet);
    void Transmit(const Block& block, uint32_t nFirst, uint32_t nLast, bool bResent);
    void SendBurst(ByteView datagrams, size_t nSegmentSize);
    void AnswerResend(const Command& command);
    void FireTestPacket(uint32_t nRegister);

    CReader& m_reader;
    const bool m_bExtendedIds;
    const CSocket m_socket;
    std::function<void()> m_pacer;
    std::atomic<uint16_t> m_nResentStatus = stream_status::kResent;
    std::atomic<uint32_t> m_nPathMtu = UINT32_MAX;
    std::atomic<uint64_t> m_nBytesSent = 0;
    std::atomic<uint64_t> m_nPacketsLost = 0;

    std::mutex m_mutex;
    FateRule m_fate;
    std::deque<std::shared_ptr<const Block>> m_history;

    Hook m_resendHook;
    Hook m_testPacketHook;
};

/// Loses this share of all packets, the same ones on every run.
CStreamChannel::FateRule LoseRandomly(double fFraction, unsigned nSeed = 1);

}  // namespace sim
