#pragma once

#include "simulator/Socket.h"

#include <climits>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sim {

/// A request as one of the device's ports received it.
struct Command
{
    Endpoint source;
    bool bBroadcast = false;
    uint8_t nFlags = 0;
    uint16_t nCode = 0;     ///< One of cmd::, or of upgrade:: on the upgrade port.
    uint16_t nId = 0;       ///< Request id or sequence number.
    uint32_t nAddress = 0;  ///< The first address of a register or memory command.
    uint32_t nValue = 0;    ///< The first value of a register write; the byte count of a memory command.
    Bytes payload;          ///< All that follows the header. The file port logs none of the data written.
    std::chrono::steady_clock::time_point time;
};

/**
 * An order to misbehave: a kind, narrowed by the calls that follow it. It strikes once unless told otherwise.
 *
 *     reader.Inject(Fault::DropAnswer().On(cmd::kWriteMem).After(10).Times(2));
 *     reader.Inject(Fault::Refuse(status::kBusy).At(reg::kCapability).Always());
 *
 * A command meets the first order that strikes it, and no later one.
 */
struct Fault
{
    using Edit = std::function<void(Bytes& answer)>;

    static Fault DropCommand();             ///< Logged, but neither carried out nor answered.
    static Fault DropAnswer();              ///< Carried out, not answered.
    static Fault Refuse(uint16_t nStatus);  ///< Answered with the status, not carried out.
    static Fault Delay(milliseconds delay);
    static Fault Repeat(unsigned nCopies = 1);    ///< The answer is followed by copies of it.
    static Fault StaleId(unsigned nCopies = 1);   ///< Copies with the previous id and other data go first.
    static Fault Truncate(size_t nSize);          ///< Only so many bytes of the answer, header included, are sent.
    static Fault Rewrite(Edit edit);              ///< The answer is edited, header included.
    static Fault Decoy(Edit edit);                ///< An edited copy goes first.
    static Fault Impostor(Edit edit);             ///< An edited copy goes first, from the stranger's address (UDP).
    static Fault Hangup();                        ///< The file port resets the connection on reading the address.
    static Fault Call(std::function<void()> fn);  ///< Runs on the port's thread before the command is carried out.
    static Fault Pass();                          ///< Served as usual, and kept from the orders after this one.

    /// Pending acknowledges that announce a time, each followed by the delay; then the answer.
    static Fault Pending(milliseconds announced, milliseconds delay, unsigned nCopies = 1);
    /// Pending acknowledges every period for as long as the storm lasts, then the answer. A further command ends the
    /// storm unanswered, though a broadcast one does not end the storm of a unicast one. The word is the acknowledge's
    /// payload: a reserved half, then the time in milliseconds.
    static Fault PendingStorm(uint32_t nWord, milliseconds every, milliseconds lasting);
    /// The answer again every period for so long, or until a further command comes, as for a storm.
    static Fault Echo(milliseconds every, milliseconds lasting);

    Fault On(uint16_t nCode) const;
    Fault At(uint32_t nAddress) const;
    Fault After(unsigned nCommands) const;  ///< Lets so many matching commands pass first.
    Fault Times(unsigned nTimes) const;
    Fault Always() const { return Times(UINT_MAX); }
    Fault Every(unsigned nPeriod) const;     ///< Strikes every nth matching command, without end.
    Fault Randomly(double fFraction) const;  ///< Strikes this share of the matching commands, without end.

    struct Trigger
    {
        std::optional<uint16_t> code;
        std::optional<uint32_t> address;
        unsigned nSkip = 0;
        unsigned nTimes = 1;
        unsigned nPeriod = 1;
        double fFraction = 1;
    };

    struct Effect
    {
        bool bDropCommand = false;
        bool bDropAnswer = false;
        bool bHangup = false;
        std::optional<uint16_t> refusal;
        milliseconds delay{};
        unsigned nPending = 0;
        milliseconds announced{};
        unsigned nStale = 0;
        unsigned nRepeats = 0;
        Edit rewrite;
        Edit decoy;
        Edit impostor;
        std::function<void()> call;
        std::optional<uint32_t> stormWord;
        bool bEcho = false;
        milliseconds every{};
        milliseconds lasting{};
    };

    Trigger trigger;
    Effect effect;
    bool bCounted = true;  ///< For FaultsStruck.
};

/// What the device's ports have in common: a thread, a log of the commands received, and fault orders.
class CService
{
public:
    using Filter = std::function<bool(const Command&)>;

    void Inject(Fault fault);
    void ClearFaults();

    /// How many commands a fault has struck so far; a pass is not counted.
    unsigned FaultsStruck() const;

    /// In the order of arrival, retries and dropped commands included.
    std::vector<Command> Commands(const Filter& filter = {}) const;
    std::vector<Command> Commands(uint16_t nCode) const;
    std::vector<Command> Commands(uint16_t nCode, uint32_t nAddress) const;
    void ClearCommands();

    /// The log keeps the newest commands; long runs turn it off with 0.
    void SetLogLimit(size_t nCommands);

protected:
    /// How a port frames its answers, so that one routine can play every fault on all of them.
    struct AnswerPath
    {
        size_t nHeaderSize;
        std::function<void(ByteView)> send;
        std::function<void(ByteView)> sendAsStranger;
        std::function<Bytes(milliseconds)> pendingAck;
        std::function<Bytes(uint32_t nWord)> pendingWord;  ///< With the pause, for storms and echoes.
        std::function<bool(milliseconds)> pause;
    };

    CService();
    ~CService() = default;

    void StartThread(std::function<void()> body);
    void StopThread();

    /// The index of a socket that is ready, or nothing when the thread is to end.
    std::optional<size_t> WaitFor(short nEvents, std::initializer_list<const CSocket*> sockets) const;
    /// False when the thread is to end, or a socket has something to read, before the time is up.
    bool Pause(milliseconds duration, std::initializer_list<const CSocket*> sockets) const;

    /// Logs the command and returns what the fault orders ask for it, having run their call.
    Fault::Effect Admit(const Command& command);
    void Answer(Bytes answer, const Fault::Effect& effect, const AnswerPath& path) const;

private:
    bool Strikes(Fault::Trigger& trigger, const Command& command);

    CSocket m_stopSignal;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::vector<Fault> m_faults;
    unsigned m_nStruck = 0;
    unsigned short m_randomState[3] = {1, 2, 3};
    std::deque<Command> m_log;
    size_t m_nLogLimit = 200'000;
};

}  // namespace sim
