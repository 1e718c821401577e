#include "simulator/ResultChannel.h"

#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>

namespace sim {
namespace {

constexpr milliseconds kConnectLimit(5000);
constexpr milliseconds kStallLimit(20000);
constexpr milliseconds kLinkCheckPeriod(10);
constexpr milliseconds kPauseAfterCut(1);

}  // namespace

CResultChannel::CResultChannel(CLink& link, CMemory& memory, uint32_t nAddressRegister, uint32_t nPortRegister)
    : m_link(link), m_memory(memory), m_nAddressRegister(nAddressRegister), m_nPortRegister(nPortRegister)
{}

void CResultChannel::SetDestination(Endpoint destination)
{
    m_memory.SetRegister(m_nAddressRegister, destination.nAddress);
    m_memory.SetRegister(m_nPortRegister, destination.nPort);
}

Endpoint CResultChannel::Destination() const
{
    return {m_memory.Register(m_nAddressRegister), static_cast<uint16_t>(m_memory.Register(m_nPortRegister))};
}

bool CResultChannel::Send(ByteView bytes)
{
    const std::lock_guard lock(m_mutex);
    return Connect() && Write(bytes);
}

bool CResultChannel::SendCut(ByteView bytes, const std::vector<size_t>& cuts)
{
    const std::lock_guard lock(m_mutex);
    if (!Connect())
        return false;

    size_t nStart = 0;
    for (const size_t nCut : cuts)
    {
        if (!Write(Slice(bytes, nStart, nCut - nStart)))
            return false;
        nStart = nCut;
        std::this_thread::sleep_for(kPauseAfterCut);
    }
    return Write(Slice(bytes, nStart));
}

bool CResultChannel::SendCutRandomly(ByteView bytes, unsigned nCuts, uint32_t nSeed)
{
    // Every other cut falls among the headers, where a cut matters most.
    constexpr size_t kHeaders = 128;
    std::mt19937 random(nSeed);
    std::vector<size_t> cuts;
    for (unsigned i = 0; i < nCuts && !bytes.empty(); ++i)
        cuts.push_back(random() % (i % 2 == 0 ? std::min(bytes.size(), kHeaders) : bytes.size()));
    std::ranges::sort(cuts);
    return SendCut(bytes, cuts);
}

bool CResultChannel::SendPaced(Bytes encoded, uint32_t nCount, double fBitsPerSecond)
{
    const std::chrono::duration<double> period(8.0 * encoded.size() / fBitsPerSecond);
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < nCount; ++i)
    {
        std::this_thread::sleep_until(start + i * period);
        Stamp(encoded, i + 1, std::chrono::steady_clock::now().time_since_epoch().count());
        if (!Send(encoded))
            return false;
    }
    return true;
}

bool CResultChannel::Connect()
{
    const std::lock_guard lock(m_mutex);
    const Endpoint destination = Destination();
    if (!m_link.IsUp() || destination.nAddress == 0 || destination.nPort == 0)
        return false;
    if (destination == m_peer && !IsClosed())
        return true;

    m_socket = m_link.OpenTcp();
    m_peer = destination;
    if (!m_socket.Connect(destination, kConnectLimit))
        m_socket.Abort();
    return static_cast<bool>(m_socket);
}

bool CResultChannel::Reconnect()
{
    const std::lock_guard lock(m_mutex);
    m_abandoned.push_back(std::move(m_socket));
    return Connect();
}

void CResultChannel::Close()
{
    const std::lock_guard lock(m_mutex);
    if (!m_link.IsUp())
        m_socket.Abort();  // Or the kernel would finish the goodbye once the link is back.
    m_socket = {};
    m_abandoned.clear();
}

bool CResultChannel::IsClosed() const
{
    const std::lock_guard lock(m_mutex);
    return !m_socket || m_socket.Wait(POLLRDHUP, {});
}

bool CResultChannel::Write(ByteView bytes)
{
    milliseconds stalled{};
    while (!bytes.empty() && m_link.IsUp() && stalled < kStallLimit)
    {
        const ssize_t nSent = send(m_socket.Descriptor(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (nSent >= 0)
        {
            bytes = bytes.subspan(nSent);
            stalled = {};
        }
        else if (errno != EAGAIN && errno != EINTR)
            break;
        else if (!m_socket.Wait(POLLOUT, kLinkCheckPeriod))
            stalled += kLinkCheckPeriod;
    }

    if (!bytes.empty())
        m_socket.Abort();  // The next message must not continue this one.
    return bytes.empty();
}

}  // namespace sim
