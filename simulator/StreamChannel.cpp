/*
 * Streams blocks over UDP to the address and port that the reader's registers hold at that moment.
 * A block enters a short history before its packets leave, and a resend request looks it up there
 * by id. First sendings and resends both go through Transmit, which asks the fate rule about each
 * packet and gathers the survivors into bursts for the kernel to split. The mutex guards the rule
 * and the history, and must be free when Transmit runs, since FateOf locks it.
 */
#include "simulator/StreamChannel.h"

#include <cstring>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <random>
#include <sys/socket.h>
#include <thread>

namespace sim {
namespace {

constexpr size_t kHistoryBlocks = 16;
constexpr uint32_t kFireTestPacket = 0x80000000;
constexpr uint8_t kExtendedIdFlag = 0x10;

// What the kernel cuts into datagrams in one call.
constexpr size_t kMaxBurstBytes = 65000;
constexpr size_t kMaxBurstDatagrams = 64;

}  // namespace

// The hooks are the last members, so the mutex and history that their callbacks use exist before
// them and outlive them.
CStreamChannel::CStreamChannel(CReader& reader, bool bExtendedIds)
    : m_reader(reader), m_bExtendedIds(bExtendedIds), m_socket(reader.Link().OpenUdp()),
      m_resendHook(
          reader.Control().OnCommand(cmd::kPacketResend, [this](const Command& command) { AnswerResend(command); })),
      m_testPacketHook(
          reader.Memory().OnWrite(reg::kStreamPacketSize, [this](uint32_t nValue) { FireTestPacket(nValue); }))
{
    reader.Memory().SetRegister(reg::kStreamSourcePort, m_socket.Local().nPort);
}

void CStreamChannel::SetFate(FateRule rule)
{
    const std::lock_guard lock(m_mutex);
    m_fate = std::move(rule);
}

bool CStreamChannel::Send(std::shared_ptr<const Block> block)
{
    return SendFrom(std::move(block), 0);
}

// Deadlines are counted from the start rather than from the last sending, so a slow block does not
// shift the beat; late ones follow at once until the run has caught up. With standard ids, a run
// from 65535 continues with 1: (65535 - 1 + 1) % 65535 + 1.
bool CStreamChannel::SendRun(uint64_t nCount, std::chrono::microseconds period,
                             const std::function<Block(uint64_t nId)>& make, RunStart start)
{
    auto next = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < nCount; ++i)
    {
        next += period;
        std::this_thread::sleep_until(next);
        // Standard ids have 16 bits and skip 0.
        const uint64_t nId = m_bExtendedIds ? start.nFirstId + i : (start.nFirstId - 1 + i) % 0xFFFF + 1;
        const uint32_t nFirstPacketId = i == 0 && start.bLeaderLost ? 1 : 0;
        if (!SendFrom(std::make_shared<const Block>(make(nId)), nFirstPacketId))
            return false;
    }
    return true;
}

/// The packets before the first one are lost at their first sending.
bool CStreamChannel::SendFrom(std::shared_ptr<const Block> block, uint32_t nFirstPacketId)
{
    if (Destination().nPort == 0)
        return false;
    {
        // Stored before sending, as a resend request may come while the block is still going out.
        // With the newest in front, a repeated id finds the latest block.
        const std::lock_guard lock(m_mutex);
        m_history.push_front(block);
        // The minimum lets this only shrink the history. Growing it would add null pointers, which
        // the search in AnswerResend would dereference.
        m_history.resize(std::min(m_history.size(), kHistoryBlocks));
    }
    // Skipped packets never reach FateOf, so they are counted here.
    m_nPacketsLost += nFirstPacketId;
    Transmit(*block, nFirstPacketId, UINT32_MAX, false);
    return true;
}

bool CStreamChannel::SendDatagram(ByteView datagram)
{
    const bool bSent = m_reader.Link().IsUp() && m_socket.SendTo(Destination(), datagram);
    m_nBytesSent += bSent ? datagram.size() : 0;
    return bSent;
}

Packetizer CStreamChannel::CurrentPacketizer() const
{
    // The size is in the low 16 bits. The floor of 64 leaves room for data even with extended ids:
    // 64 - 28 - 20 = 16 bytes.
    return {std::max(m_reader.Memory().Register(reg::kStreamPacketSize) & 0xFFFF, 64u), m_bExtendedIds};
}

Endpoint CStreamChannel::Destination() const
{
    const CMemory& memory = m_reader.Memory();
    return {memory.Register(reg::kStreamAddress), static_cast<uint16_t>(memory.Register(reg::kStreamPort))};
}

// The rule runs under the lock, which keeps a rule with state consistent between sendings and
// resends. It must not call SetFate, which would deadlock.
Fate CStreamChannel::FateOf(const PacketOnWire& packet)
{
    const std::lock_guard lock(m_mutex);
    const Fate fate = m_fate ? m_fate(packet) : Fate::Sent;
    m_nPacketsLost += !packet.bResent && (fate == Fate::Lost || fate == Fate::Refused);
    return fate;
}

void CStreamChannel::Transmit(const Block& block, uint32_t nFirst, uint32_t nLast, bool bResent)
{
    const Packetizer packetizer = CurrentPacketizer();
    const size_t nSegmentSize = packetizer.DatagramSize();
    // At a packet size of 1500, datagrams have 1472 bytes and the byte limit rules: 44 of them,
    // 64768 bytes, fit. At 64 they have 36, and the limit of 64 datagrams rules.
    const size_t nBurstLimit = std::min(kMaxBurstBytes, kMaxBurstDatagrams * nSegmentSize);
    const uint16_t nStatus = bResent ? m_nResentStatus.load() : 0;

    Bytes burst;
    // Resends skip the pacer, which belongs to the thread inside Send.
    const auto flush = [&] {
        SendBurst(burst, nSegmentSize);
        burst.clear();
        if (m_pacer && !bResent)
            m_pacer();
    };
    // A 44-byte image leader is shorter than a segment and so leaves at once. Anything added
    // behind it would be cut at the wrong places.
    const auto add = [&](uint32_t nId, uint16_t nPacketStatus) {
        packetizer.AppendPacket(burst, block, nId, nPacketStatus);
        // Only a burst's last datagram may be of another size.
        if (burst.size() % nSegmentSize != 0 || burst.size() + nSegmentSize > nBurstLimit)
            flush();
    };

    // Packets waiting for a later one to pass them. If 3 is overtaken and 4 is sent, the order is
    // 4, 3; a lost 4 lets 3 wait for 5.
    std::vector<uint32_t> overtaken;
    const auto addOvertaken = [&] {
        for (const uint32_t nId : std::exchange(overtaken, {}))
            add(nId, nStatus);
    };
    // The trailer bounds both the open range of a first sending and a request that reaches past
    // the block's end.
    for (uint32_t nId = nFirst; nId <= std::min(nLast, packetizer.TrailerId(block)); ++nId)
    {
        const Fate fate = FateOf({block.nId, nId, bResent});
        if (fate == Fate::Overtaken)
            overtaken.push_back(nId);
        if (fate == Fate::Overtaken || fate == Fate::Lost)
            continue;
        add(nId, fate == Fate::Refused ? stream_status::kPacketRemoved : nStatus);
        if (fate == Fate::Repeated)
            add(nId, nStatus);
        addOvertaken();
    }
    // Nothing came after these to overtake them, so they go last.
    addOvertaken();
    if (!burst.empty())
        flush();
}

void CStreamChannel::SendBurst(ByteView datagrams, size_t nSegmentSize)
{
    // A single datagram needs no segmentation. With the link down, SendDatagram drops the bytes
    // uncounted.
    if (datagrams.size() <= nSegmentSize || !m_reader.Link().IsUp())
    {
        SendDatagram(datagrams);
        return;
    }

    const Endpoint destination = Destination();
    sockaddr_in address{AF_INET, htons(destination.nPort), {htonl(destination.nAddress)}};
    iovec bytes{const_cast<uint8_t*>(datagrams.data()), datagrams.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(uint16_t))] = {};
    msghdr message{&address, sizeof address, &bytes, 1, control, sizeof control};
    cmsghdr* pOption = CMSG_FIRSTHDR(&message);
    pOption->cmsg_level = SOL_UDP;
    // Has the kernel cut the buffer every nSegmentSize bytes, so one call sends the whole burst.
    pOption->cmsg_type = UDP_SEGMENT;
    pOption->cmsg_len = CMSG_LEN(sizeof(uint16_t));
    const auto nSegment = static_cast<uint16_t>(nSegmentSize);
    std::memcpy(CMSG_DATA(pOption), &nSegment, sizeof nSegment);
    if (sendmsg(m_socket.Descriptor(), &message, 0) >= 0)
    {
        m_nBytesSent += datagrams.size();
        return;
    }

    // The kernel does not segment into datagrams that need fragmenting.
    for (size_t nOffset = 0; nOffset < datagrams.size(); nOffset += nSegmentSize)
        SendDatagram(Slice(datagrams, nOffset, nSegmentSize));
}

void CStreamChannel::AnswerResend(const Command& command)
{
    // A request in the other id form is one that this device does not understand.
    if (((command.nFlags & kExtendedIdFlag) != 0) != m_bExtendedIds)
        return;
    const ByteView request = command.payload;
    const uint64_t nBlockId = m_bExtendedIds ? uint64_t{Be32(request, 12)} << 32 | Be32(request, 16) : Be16(request, 2);

    std::unique_lock lock(m_mutex);
    const auto found = std::ranges::find(m_history, nBlockId, [](const auto& block) { return block->nId; });
    if (found == m_history.end())
        return;
    // This copy keeps the block alive if a Send pushes it out of the history during the resend.
    const std::shared_ptr<const Block> block = *found;
    lock.unlock();
    Transmit(*block, Be32(request, 4), Be32(request, 8), true);
}

void CStreamChannel::FireTestPacket(uint32_t nRegister)
{
    if (!(nRegister & kFireTestPacket))
        return;
    // Stored without the fire bit, so the host reads back the bare size.
    m_reader.Memory().SetRegister(reg::kStreamPacketSize, nRegister & ~kFireTestPacket);
    const Packetizer packetizer = CurrentPacketizer();
    // Both sizes include the IP and UDP headers. A size of 1500 sends 1472 zero bytes.
    if (packetizer.nPacketSize <= m_nPathMtu)
        SendDatagram(Bytes(packetizer.DatagramSize()));
}

CStreamChannel::FateRule LoseRandomly(double fFraction, unsigned nSeed)
{
    // One generator for each kind, so that the timing of resends does not change which packets are lost first.
    return [first = std::mt19937(nSeed), resent = std::mt19937(~nSeed),
            loses = std::bernoulli_distribution(fFraction)](const PacketOnWire& packet) mutable {
        // Each call advances one generator, so the rule carries its place in the sequence; a newly
        // made one starts over.
        return loses(packet.bResent ? resent : first) ? Fate::Lost : Fate::Sent;
    };
}

}  // namespace sim
