#include "simulator/Service.h"

#include <cstdlib>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace sim {
namespace {

Fault Narrowed(Fault fault, const std::function<void(Fault::Trigger&)>& change)
{
    change(fault.trigger);
    return fault;
}

Bytes Edited(Bytes answer, const Fault::Edit& edit)
{
    if (edit)
        edit(answer);
    return answer;
}

/// Every port's header ends with the id.
Bytes Stale(Bytes answer, size_t nHeaderSize)
{
    for (size_t i = nHeaderSize; i < answer.size(); ++i)
        answer[i] ^= 0xFF;
    const auto nPreviousId = static_cast<uint16_t>(Be16(answer, nHeaderSize - 2) - 1);
    return CPacket(std::move(answer)).Be16(nHeaderSize - 2, nPreviousId).Take();
}

}  // namespace

Fault Fault::DropCommand()
{
    return {.effect = {.bDropCommand = true}};
}

Fault Fault::DropAnswer()
{
    return {.effect = {.bDropAnswer = true}};
}

Fault Fault::Refuse(uint16_t nStatus)
{
    return {.effect = {.refusal = nStatus}};
}

Fault Fault::Delay(milliseconds delay)
{
    return {.effect = {.delay = delay}};
}

Fault Fault::Repeat(unsigned nCopies)
{
    return {.effect = {.nRepeats = nCopies}};
}

Fault Fault::StaleId(unsigned nCopies)
{
    return {.effect = {.nStale = nCopies}};
}

Fault Fault::Truncate(size_t nSize)
{
    return Rewrite([nSize](Bytes& answer) { answer.resize(std::min(answer.size(), nSize)); });
}

Fault Fault::Rewrite(Edit edit)
{
    return {.effect = {.rewrite = std::move(edit)}};
}

Fault Fault::Decoy(Edit edit)
{
    return {.effect = {.decoy = std::move(edit)}};
}

Fault Fault::Impostor(Edit edit)
{
    return {.effect = {.impostor = std::move(edit)}};
}

Fault Fault::Hangup()
{
    return {.effect = {.bHangup = true}};
}

Fault Fault::Call(std::function<void()> fn)
{
    return {.effect = {.call = std::move(fn)}};
}

Fault Fault::Pass()
{
    return {.bCounted = false};
}

Fault Fault::Pending(milliseconds announced, milliseconds delay, unsigned nCopies)
{
    return {.effect = {.delay = delay, .nPending = nCopies, .announced = announced}};
}

Fault Fault::PendingStorm(uint32_t nWord, milliseconds every, milliseconds lasting)
{
    return {.effect = {.stormWord = nWord, .every = every, .lasting = lasting}};
}

Fault Fault::Echo(milliseconds every, milliseconds lasting)
{
    return {.effect = {.bEcho = true, .every = every, .lasting = lasting}};
}

Fault Fault::On(uint16_t nCode) const
{
    return Narrowed(*this, [&](Trigger& changed) { changed.code = nCode; });
}

Fault Fault::At(uint32_t nAddress) const
{
    return Narrowed(*this, [&](Trigger& changed) { changed.address = nAddress; });
}

Fault Fault::After(unsigned nCommands) const
{
    return Narrowed(*this, [&](Trigger& changed) { changed.nSkip = nCommands; });
}

Fault Fault::Times(unsigned nTimes) const
{
    return Narrowed(*this, [&](Trigger& changed) { changed.nTimes = nTimes; });
}

Fault Fault::Every(unsigned nPeriod) const
{
    return Narrowed(Always().After(nPeriod - 1), [&](Trigger& changed) { changed.nPeriod = nPeriod; });
}

Fault Fault::Randomly(double fFraction) const
{
    return Narrowed(Always(), [&](Trigger& changed) { changed.fFraction = fFraction; });
}

CService::CService() : m_stopSignal(Checked(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), "eventfd")) {}

void CService::Inject(Fault fault)
{
    const std::lock_guard lock(m_mutex);
    m_faults.push_back(std::move(fault));
}

void CService::ClearFaults()
{
    const std::lock_guard lock(m_mutex);
    m_faults.clear();
}

unsigned CService::FaultsStruck() const
{
    const std::lock_guard lock(m_mutex);
    return m_nStruck;
}

std::vector<Command> CService::Commands(const Filter& filter) const
{
    const std::lock_guard lock(m_mutex);
    std::vector<Command> commands;
    for (const Command& command : m_log)
    {
        if (!filter || filter(command))
            commands.push_back(command);
    }
    return commands;
}

std::vector<Command> CService::Commands(uint16_t nCode) const
{
    return Commands([=](const Command& command) { return command.nCode == nCode; });
}

std::vector<Command> CService::Commands(uint16_t nCode, uint32_t nAddress) const
{
    return Commands([=](const Command& command) { return command.nCode == nCode && command.nAddress == nAddress; });
}

void CService::ClearCommands()
{
    const std::lock_guard lock(m_mutex);
    m_log.clear();
}

void CService::SetLogLimit(size_t nCommands)
{
    const std::lock_guard lock(m_mutex);
    m_nLogLimit = nCommands;
}

void CService::StartThread(std::function<void()> body)
{
    m_thread = std::thread(std::move(body));
}

void CService::StopThread()
{
    if (!m_thread.joinable())
        return;

    eventfd_t nCount = 1;
    eventfd_write(m_stopSignal.Descriptor(), nCount);
    m_thread.join();
    eventfd_read(m_stopSignal.Descriptor(), &nCount);
}

std::optional<size_t> CService::WaitFor(short nEvents, std::initializer_list<const CSocket*> sockets) const
{
    std::vector<pollfd> entries;
    entries.reserve(sockets.size() + 1);
    entries.push_back({m_stopSignal.Descriptor(), POLLIN, 0});
    for (const CSocket* pSocket : sockets)
        entries.push_back({pSocket->Descriptor(), nEvents, 0});
    TEMP_FAILURE_RETRY(poll(entries.data(), entries.size(), -1));

    const auto ready = std::ranges::find_if(entries, [](const pollfd& entry) { return entry.revents != 0; });
    if (ready == entries.begin() || ready == entries.end())
        return std::nullopt;
    return ready - entries.begin() - 1;
}

bool CService::Pause(milliseconds duration, std::initializer_list<const CSocket*> sockets) const
{
    std::vector<pollfd> entries{{m_stopSignal.Descriptor(), POLLIN, 0}};
    for (const CSocket* pSocket : sockets)
        entries.push_back({pSocket->Descriptor(), POLLIN, 0});
    return TEMP_FAILURE_RETRY(poll(entries.data(), entries.size(), static_cast<int>(duration.count()))) == 0;
}

bool CService::Strikes(Fault::Trigger& trigger, const Command& command)
{
    if (trigger.nTimes == 0 || trigger.code.value_or(command.nCode) != command.nCode ||
        trigger.address.value_or(command.nAddress) != command.nAddress)
        return false;
    if (trigger.nSkip > 0)
    {
        --trigger.nSkip;
        return false;
    }
    if (erand48(m_randomState) >= trigger.fFraction)
        return false;

    --trigger.nTimes;
    trigger.nSkip = trigger.nPeriod - 1;
    return true;
}

Fault::Effect CService::Admit(const Command& command)
{
    std::unique_lock lock(m_mutex);
    m_log.push_back(command);
    m_log.back().time = std::chrono::steady_clock::now();
    while (m_log.size() > m_nLogLimit)
        m_log.pop_front();

    const auto struck = std::ranges::find_if(m_faults, [&](Fault& fault) { return Strikes(fault.trigger, command); });
    if (struck == m_faults.end())
        return {};

    m_nStruck += struck->bCounted ? 1 : 0;
    Fault::Effect effect = struck->effect;
    lock.unlock();
    if (effect.call)
        effect.call();
    return effect;
}

void CService::Answer(Bytes answer, const Fault::Effect& effect, const AnswerPath& path) const
{
    if (effect.bDropAnswer)
        return;
    const bool bPaced = path.pendingWord && path.pause;
    const auto until = std::chrono::steady_clock::now() + effect.lasting;
    if (effect.stormWord && bPaced)
    {
        do
        {
            path.send(path.pendingWord(*effect.stormWord));
            if (!path.pause(effect.every))
                return;
        } while (std::chrono::steady_clock::now() < until);
    }

    for (unsigned i = 0; i < std::max(effect.nPending, 1u); ++i)
    {
        if (effect.nPending > 0 && path.pendingAck)
            path.send(path.pendingAck(effect.announced));
        if (effect.delay.count() > 0 && m_stopSignal.Wait(POLLIN, effect.delay))
            return;
    }
    for (unsigned i = 0; i < effect.nStale; ++i)
        path.send(Stale(answer, path.nHeaderSize));
    if (effect.decoy)
        path.send(Edited(answer, effect.decoy));
    if (effect.impostor && path.sendAsStranger)
        path.sendAsStranger(Edited(answer, effect.impostor));

    answer = Edited(std::move(answer), effect.rewrite);
    for (unsigned i = 0; i <= effect.nRepeats; ++i)
        path.send(answer);
    while (effect.bEcho && bPaced && std::chrono::steady_clock::now() < until && path.pause(effect.every))
        path.send(answer);
}

}  // namespace sim
