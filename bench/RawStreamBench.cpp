// The CPU time that raw frames cost on their way to the public callback, beside a bare loop that reads the same
// traffic in batches and copies each payload to its place.

#include "Report.h"

#include "simulator/StreamChannel.h"
#include "support/Eventually.h"
#include "support/ReaderHandle.h"

#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace {

// At one byte per pixel, 2000 x 1500 makes the 3,000,000 bytes that the printed name calls 3 MB.
constexpr uint32_t kWidth = 2000;
constexpr uint32_t kHeight = 1500;
constexpr unsigned kRounds = 3;

/// Streams frames at a steady rate, from the calling thread.
class CSender
{
public:
    explicit CSender(sim::CReader& reader) : m_stream(reader)
    {
        // The encoded message overwrites the start of the pattern, so each frame carries a code.
        // Delivery::OnImage counts no frame without one.
        const sim::Bytes pixels = sim::CPacket(sim::Pattern(kWidth * kHeight))
                                      .Put(0, sim::EncodeRawMessage({.codes = {{"ZQ0123456789"}}}))
                                      .Take();
        // More than the channel keeps for resends, so that a block is renumbered only when it has let go of it.
        for (auto& block : m_blocks)
            block = std::make_shared<sim::Block>(sim::ImageBlock(0, kWidth, pixels));
    }

    // All blocks were made from the same pixels, so the first stands for any of them. The
    // reference lasts as long as the sender.
    const sim::Bytes& Pixels() const { return m_blocks[0]->data; }

    /// The CPU seconds that all other threads used until `received` counted every frame.
    double Run(double fGigabits, unsigned nFrames, const std::atomic<unsigned>& received)
    {
        // The process's CPU time less that of the calling thread. This takes out the sending and
        // the busy wait of the pacer, and leaves what the receiving threads used.
        const auto othersCpu = [] {
            return bench::Seconds(CLOCK_PROCESS_CPUTIME_ID) - bench::Seconds(CLOCK_THREAD_CPUTIME_ID);
        };
        // The counter is never reset, so the goal is its present value plus the frames of this
        // run.
        const unsigned nExpected = received + nFrames;
        const uint64_t nFirstByte = m_stream.BytesSent();
        const auto gigabitsSent = [&] { return static_cast<double>(m_stream.BytesSent() - nFirstByte) * 8e-9; };
        const double fCpuBefore = othersCpu();
        const double fStart = bench::Seconds();
        // Spins while the bytes sent are ahead of the clock. At 5 Gbit/s, 1,250,000 bytes are 0.01
        // Gbit, so the sender goes on only when 2 ms have passed since the start.
        m_stream.SetPacer([&] {
            while (bench::Seconds() - fStart < gigabitsSent() / fGigabits)
            {}
        });
        for (unsigned i = 0; i < nFrames; ++i)
        {
            // Ids go on from run to run and pick the blocks in turn: id 17 takes block 17, id 18
            // block 0 and id 19 block 1. A block gets a new id only after 17 others were sent.
            const auto& block = m_blocks[++m_nLastId % m_blocks.size()];
            block->nId = m_nLastId;
            bench::Require(m_stream.Send(block), "the stream channel is closed");
        }
        // Keeps the lowest rate of all runs since the last TakeSlowestRate, as one slow run would
        // make the others' figures look better than they are.
        m_fSlowest = std::min(m_fSlowest, gigabitsSent() / (bench::Seconds() - fStart));
        // The last frames may still be on their way, so they get up to 200 ms. What has not been
        // counted by then is added to the missing frames.
        m_nMissing += Eventually([&] { return received == nExpected; }, std::chrono::milliseconds(200))
                          ? 0
                          : nExpected - received;
        return othersCpu() - fCpuBefore;
    }

    // The reset value lies above any rate that a run can reach, so the next run replaces it.
    double TakeSlowestRate() { return std::exchange(m_fSlowest, 1e9); }
    unsigned TakeMissingFrames() { return std::exchange(m_nMissing, 0); }

private:
    sim::CStreamChannel m_stream;
    std::array<std::shared_ptr<sim::Block>, 18> m_blocks;
    uint64_t m_nLastId = 0;
    double m_fSlowest = 1e9;
    unsigned m_nMissing = 0;
};

// Reads up to 64 packets with one system call and copies each payload to its offset in a single
// frame buffer, which every frame overwrites.
void BareReceive(const std::stop_token& stop, const sim::CSocket& socket, std::atomic<unsigned>& frames)
{
    constexpr size_t kBatch = 64;
    constexpr size_t kHeaderSize = 8;
    const size_t nPayloadSize = sim::Packetizer().PayloadSize();
    sim::Bytes frame(kWidth * kHeight);
    uint8_t slots[kBatch][1536];
    iovec vectors[kBatch];
    // The headers point at fixed slots, so they are filled once and serve every call. Only msg_len
    // changes with each batch.
    mmsghdr messages[kBatch] = {};
    for (size_t i = 0; i < kBatch; ++i)
    {
        vectors[i] = {slots[i], sizeof slots[i]};
        messages[i].msg_hdr = {nullptr, 0, &vectors[i], 1};
    }

    while (!stop.stop_requested())
    {
        // The timeout bounds how long a stop request can go unnoticed when no packets come.
        socket.Wait(POLLIN, std::chrono::milliseconds(10));
        // With nothing to read the call returns -1, and the loop below does not run.
        const int nCount = recvmmsg(socket.Descriptor(), messages, kBatch, MSG_DONTWAIT, nullptr);
        for (int i = 0; i < nCount; ++i)
        {
            const uint8_t* pPacket = slots[i];
            // The id is big-endian: the bytes 0x01 and 0x2C give 300. Payload ids start at 1, so
            // packet 1 goes to offset 0 and packet 3 to twice the payload size.
            const size_t nId = pPacket[6] << 8 | pPacket[7];
            if (pPacket[4] == 3)
                std::memcpy(&frame[(nId - 1) * nPayloadSize], pPacket + kHeaderSize, messages[i].msg_len - kHeaderSize);
            // Byte 4 tells the kinds apart: a 3 brings pixels, and a 2 adds one to the count that
            // CSender::Run waits for.
            frames += pPacket[4] == 2;
        }
    }
}

// Points the reader's stream at a plain socket by writing its address and port to the registers.
// main calls it after StopGrabbing, so the library is not receiving at the same time.
double MeasureFloor(sim::CReader& reader, CSender& sender, double fGigabits, unsigned nFrames)
{
    const sim::CSocket socket(sim::Checked(::socket(AF_INET, SOCK_DGRAM, 0), "socket"));
    // 15 MiB, room for about five frames, as far as the system's limit allows.
    socket.SetOption(SOL_SOCKET, SO_RCVBUF, 0xF00000);
    socket.Bind({reader.HostAddress(), 0});
    reader.Memory().SetRegister(sim::reg::kStreamAddress, reader.HostAddress());
    reader.Memory().SetRegister(sim::reg::kStreamPort, socket.Local().nPort);

    std::atomic<unsigned> frames = 0;
    // Declared after the socket and the counter, so that its destructor stops and joins the thread
    // while both still exist.
    const std::jthread thread([&](const std::stop_token& stop) { BareReceive(stop, socket, frames); });
    // The cost of these five frames is dropped, which keeps the start of the thread out of the
    // figure.
    sender.Run(fGigabits, 5, frames);
    return sender.Run(fGigabits, nFrames, frames);
}

struct Delivery
{
    const sim::Bytes& expected;
    std::atomic<unsigned> frames = 0;

    /// Samples the image: comparing all of it would cost as much as receiving it.
    static void OnImage(unsigned char* pImage, ZQ_LYNSOR_CODEREADER_FRAME_INFO* pInfo, void* pUser)
    {
        auto& delivery = *static_cast<Delivery*>(pUser);
        // A frame of the wrong size or without a code is not counted, and so turns up among the
        // missing ones in CSender::Run.
        bool bWhole = pInfo->nFrameLen == delivery.expected.size() && pInfo->bHasCode;
        for (size_t i = 0; bWhole && i < delivery.expected.size(); i += sim::Packetizer().PayloadSize())
            bWhole = pImage[i] == delivery.expected[i];
        delivery.frames += bWhole;
    }
};

}  // namespace

int main()
{
    sim::CReader reader;
    reader.SetInteger("RawModeEnable", 1);
    reader.SetInteger("Width", kWidth);
    reader.SetInteger("Height", kHeight);
    reader.SetInteger("PayloadSize", kWidth * kHeight);
    CSender sender(reader);
    // Refers to the sender's pixels and is handed to the callback by address. It stands between
    // the two, so the handle goes first and the sender last.
    Delivery delivery{sender.Pixels()};
    const ReaderHandle handle(reader);
    bench::Require(handle.Open() == 0, "open");
    bench::Require(ZQ_LYNSOR_RegisterImageCallBackForCodeReader(handle, Delivery::OnImage, &delivery) == 0, "callback");

    for (const int nGigabits : {1, 5})
    {
        // The runs take equally long at either rate: 40 frames are 0.96 Gbit, about a second at 1
        // Gbit/s, and 200 frames take the same at 5 Gbit/s.
        const unsigned nFrames = 40 * nGigabits;
        std::vector<double> measured;
        std::vector<double> floors;
        unsigned nLost = 0;
        for (unsigned i = 0; i < kRounds; ++i)
        {
            bench::Require(ZQ_LYNSOR_StartGrabbing(handle) == 0, "start");
            // MeasureFloor leaves its own missing frames and rate in the sender. Taking them here
            // keeps the floor of the round before out of the library's losses.
            sender.TakeMissingFrames();
            sender.TakeSlowestRate();
            measured.push_back(sender.Run(nGigabits, nFrames, delivery.frames));
            nLost += sender.TakeMissingFrames();
            bench::Require(ZQ_LYNSOR_StopGrabbing(handle) == 0, "stop");
            floors.push_back(MeasureFloor(reader, sender, nGigabits, nFrames));
        }

        const std::string name = "Raw 3 MB frames at " + std::to_string(nGigabits) + " Gbit/s: ";
        bench::Report(name + "CPU each / bare batched read", bench::Median(measured) / nFrames * 1e3,
                      bench::Median(floors) / nFrames * 1e3, "ms", 2.5);
        bench::Report("  lost or damaged of " + std::to_string(kRounds * nFrames), nLost, "");
        bench::Report("  rate reached", sender.TakeSlowestRate(), "Gb/s");
    }
}
