// A register read through the transport library, beside a bare UDP round trip to the same simulated reader.
#include "Report.h"
#include "support/TransportHandle.h"

#include <arpa/inet.h>
#include <sys/socket.h>

int main()
{
    constexpr int kRounds = 101;
    // One round trip is short beside the noise of a single timing, so each sample covers 500 of
    // them.
    constexpr int kReadsPerRound = 500;

    sim::CReader reader;
    reader.Control().SetLogLimit(0);
    const TransportHandle handle(/*bWriteLog=*/true);
    bench::Require(handle.Connect(reader, ZQ_GIGE_ACCESS_CONTROL) == 0, "connect");

    const sim::CSocket bare(socket(AF_INET, SOCK_DGRAM, 0));
    const sockaddr_in device{AF_INET, htons(sim::kControlPort), {htonl(reader.Address())}};
    // Connecting a datagram socket sends nothing. It fixes the peer, so that send and recv need no
    // address and packets from elsewhere are not delivered.
    bench::Require(connect(bare.Descriptor(), reinterpret_cast<const sockaddr*>(&device), sizeof device) == 0,
                   "socket");
    // Eight bytes of header and four of address. The same 12 bytes go out for each round trip, so
    // building them costs the floor nothing.
    const sim::Bytes command = sim::CPacket().Be64(0, 0x4201'0080'0004'0001).Be32(8, sim::reg::kScratch).Take();

    const auto readRegisters = [&] {
        uint32_t nValue = 0;
        for (int i = 0; i < kReadsPerRound; ++i)
            bench::Require(handle.Read(sim::reg::kScratch, nValue) == 0, "register read");
    };
    const auto roundTrips = [&] {
        uint8_t answer[64];
        for (int i = 0; i < kReadsPerRound; ++i)
        {
            // One request is under way at a time: the next is sent only after the answer, which
            // has to be exactly 12 bytes long.
            send(bare.Descriptor(), command.data(), command.size(), 0);
            bench::Require(recv(bare.Descriptor(), answer, sizeof answer, 0) == 12, "round trip");
        }
    };

    // Turns the seconds of a round into microseconds per read. The factor is 2000, so a round of
    // 0.025 s means 50 us each.
    constexpr double kMicrosecondsEach = 1e6 / kReadsPerRound;
    const auto [fMeasured, fFloor] = bench::Compare(kRounds, readRegisters, roundTrips);
    bench::Report("Register read / bare UDP round trip", fMeasured * kMicrosecondsEach, fFloor * kMicrosecondsEach,
                  "us", 1.3);
}
