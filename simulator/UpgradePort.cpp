/*
 * Plays the device's firmware upgrade port: collects uploaded data and answers progress queries
 * from a scripted list. The port's thread takes each datagram through Handle, which checks the
 * framing, lets the fault orders decide, and passes queries to NextProgress and other commands to
 * Accept. The state mutex lets other threads set the script and read the result meanwhile.
 */
#include "simulator/UpgradePort.h"

#include "simulator/Protocol.h"

#include <poll.h>

namespace sim {
namespace {

constexpr size_t kHeaderSize = 8;
constexpr uint8_t kMagic = 0x40;

}  // namespace

void CUpgradePort::Start()
{
    m_socket = m_link.OpenUdp(kUpgradePort);
    StartThread([this] { Serve(); });
}

void CUpgradePort::Stop()
{
    // The thread polls the socket, so it must end before the socket closes.
    StopThread();
    m_socket = {};
}

void CUpgradePort::SetProgress(std::vector<int> answers, bool bAtOnce)
{
    const std::lock_guard lock(m_stateMutex);
    m_progress = std::move(answers);
    m_nProgressStep = 0;
    m_bProgressAtOnce = bAtOnce;
}

Bytes CUpgradePort::Firmware() const
{
    const std::lock_guard lock(m_stateMutex);
    return m_firmware;
}

bool CUpgradePort::IsComplete() const
{
    const std::lock_guard lock(m_stateMutex);
    return m_bComplete;
}

unsigned CUpgradePort::Uploads() const
{
    const std::lock_guard lock(m_stateMutex);
    return m_nUploads;
}

void CUpgradePort::Serve()
{
    while (WaitFor(POLLIN, {&m_socket}))
    {
        // Datagrams are read even while the link is down, so they are discarded instead of being
        // served once it is up again.
        if (const auto datagram = m_socket.Receive({}); datagram && m_link.IsUp())
            Handle(*datagram);
    }
}

void CUpgradePort::Handle(const Datagram& datagram)
{
    const Bytes& bytes = datagram.bytes;
    // The length field covers the header too.
    if (bytes.size() < kHeaderSize || bytes[0] != kMagic || Be16(bytes, 4) != bytes.size())
        return;

    Command command{datagram.source, false, bytes[1], Be16(bytes, 2), Be16(bytes, 6)};
    command.payload = Copy(Slice(bytes, kHeaderSize));
    const Fault::Effect effect = Admit(command);
    if (effect.bDropCommand)
        return;

    CPacket answer;
    answer.U8(0, kMagic).Be16(4, kHeaderSize).Be16(6, command.nId);
    // A refused command never reaches Accept, so its data is not stored.
    if (effect.refusal)
        answer.Be16(2, *effect.refusal);
    else if (command.nCode != upgrade::kQuery)
        Accept(command);
    else if (const int nProgress = NextProgress(); nProgress != kSilent)
        answer.U8(1, nProgress).Be16(2, status::kUpgradeProgress);
    else
        return;
    Answer(answer.Take(), effect, {kHeaderSize, [&](ByteView out) { m_socket.SendTo(command.source, out); }});
}

void CUpgradePort::Accept(const Command& command)
{
    const std::lock_guard lock(m_stateMutex);
    // Only the command just before is compared, by source, id and code. Without this, a retried
    // block would be appended twice.
    const auto previous = std::exchange(m_lastAccepted, command);
    if (previous && previous->source == command.source && previous->nId == command.nId &&
        previous->nCode == command.nCode)
        return;  // A retry after a lost answer.

    if (command.nCode == upgrade::kStart)
    {
        m_firmware.clear();
        ++m_nUploads;
    }
    m_firmware.insert(m_firmware.end(), command.payload.begin(), command.payload.end());
    // Any accepted command but the end one makes the upload incomplete again.
    m_bComplete = command.nCode == upgrade::kEnd;
}

int CUpgradePort::NextProgress()
{
    const std::lock_guard lock(m_stateMutex);
    // Queries before the end of the upload do not use up the script.
    if (!m_bComplete && !m_bProgressAtOnce)
        return 0;
    // The last entry repeats: 10, 50, 100 answers 10, 50, 100, 100. The list must not be empty, or
    // at throws.
    return m_progress.at(std::min(m_nProgressStep++, m_progress.size() - 1));
}

}  // namespace sim
