// The device behaviour that other tests take for granted, seen through bare sockets.

#include "simulator/Reader.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

namespace sim {
namespace {

constexpr milliseconds kPatience(10000);
// Used where no answer is expected, so a passing test waits this long in full.
constexpr milliseconds kSilence(50);

class CBareHost
{
public:
    // Linux refuses to send to a broadcast address without SO_BROADCAST. Port 0 lets the system
    // pick a free port, and on one network that port is all that tells two hosts apart.
    explicit CBareHost(const CNetwork& network = CNetwork::Default())
    {
        m_socket.SetOption(SOL_SOCKET, SO_BROADCAST, 1);
        m_socket.Bind({network.HostAddress(), 0});
    }

    // Takes the next datagram as the answer without comparing ids, so commands must go one at a
    // time. Silence gives an empty optional, on which value() in Write() and Read() throws.
    std::optional<Datagram> Ask(uint32_t nDevice, uint16_t nCode, const Bytes& payload, milliseconds limit = kPatience)
    {
        CPacket command;
        command.Be16(0, 0x4201).Be16(2, nCode).Be16(4, payload.size()).Be16(6, ++m_nId).Append(payload);
        m_socket.SendTo({nDevice, kControlPort}, command.Take());
        return m_socket.Receive(limit);
    }

    /// The status of the answer.
    uint16_t Write(const CReader& reader, uint32_t nAddress, uint32_t nValue)
    {
        const Bytes pair = CPacket().Be32(0, nAddress).Be32(4, nValue).Take();
        return Be16(Ask(reader.Address(), cmd::kWriteReg, pair).value().bytes, 0);
    }

    uint16_t Read(const CReader& reader)
    {
        // Four zero bytes ask for the register at address 0; just the status is looked at.
        return Be16(Ask(reader.Address(), cmd::kReadReg, Bytes(4)).value().bytes, 0);
    }

private:
    CSocket m_socket{socket(AF_INET, SOCK_DGRAM, 0)};
    uint16_t m_nId = 0;
};

TEST(SimulatedReader, PrivilegeKeepsOtherHostsOutUntilItExpires)
{
    CReader reader;
    CBareHost holder;
    CBareHost other;
    EXPECT_EQ(holder.Write(reader, reg::kScratch, 1), status::kAccessDenied);

    // With privilege 2 others may still read; with 1, set further down, they may not even do that.
    ASSERT_EQ(holder.Write(reader, reg::kPrivilege, 2), 0);
    EXPECT_EQ(other.Read(reader), 0);
    EXPECT_EQ(other.Write(reader, reg::kScratch, 1), status::kAccessDenied);
    EXPECT_EQ(other.Write(reader, reg::kPrivilege, 0), status::kAccessDenied);

    ASSERT_EQ(holder.Write(reader, reg::kPrivilege, 1), 0);
    EXPECT_EQ(other.Read(reader), status::kAccessDenied);
    EXPECT_EQ(holder.Write(reader, reg::kSerialNumber, 1), status::kWriteProtect);

    // This is the holder's last command before the wait. Its silence lets the privilege lapse, and
    // the other host's repeated attempts then succeed.
    ASSERT_EQ(holder.Write(reader, reg::kHeartbeatTimeout, 500), 0);
    EXPECT_TRUE(Eventually([&] { return other.Write(reader, reg::kPrivilege, 1) == 0; }));
    EXPECT_EQ(holder.Read(reader), status::kAccessDenied);
}

TEST(SimulatedReader, IsSilentWhileCutOffAndForgetsItsHostOverARestart)
{
    CReader reader;
    CReader neighbour;
    CBareHost host;
    ASSERT_EQ(host.Write(reader, reg::kPrivilege, 1), 0);

    reader.CutLink();
    EXPECT_FALSE(host.Ask(reader.Address(), cmd::kDiscovery, {}, kSilence));
    // The neighbour's answer shows that the host's own socket still works.
    EXPECT_EQ(host.Read(neighbour), 0);
    reader.RestoreLink();
    // The privilege outlasts the cut, so no new request for it is needed, unlike after the
    // restart.
    EXPECT_EQ(host.Write(reader, reg::kScratch, 1), 0);

    reader.Restart();
    EXPECT_EQ(host.Write(reader, reg::kScratch, 1), status::kAccessDenied);
}

TEST(SimulatedReader, AnswersBroadcastsOnlyOnItsOwnCable)
{
    SKIP_WITHOUT_PRIVATE_NETWORK();
    CReader first;
    CNetwork cable(1);
    CReader second({.pNetwork = &cable});

    const auto answer = CBareHost(cable).Ask(kBroadcast, cmd::kDiscovery, {});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->source, (Endpoint{Ip(192, 168, 11, 10), kControlPort}));
    EXPECT_EQ(TextAt(answer->bytes, 224, 16), second.Id().serialNumber);
    EXPECT_TRUE(first.Control().Commands().empty());
}

TEST(SimulatedReader, AnswersAForceIpFromItsNewAddress)
{
    CReader reader;
    CBareHost host;
    const uint32_t nOld = reader.Address();
    const uint32_t nNew = reader.Network().Address(200);

    // The reader is picked by its MAC at offset 0, with the new address at offset 20.
    const auto answer =
        host.Ask(kBroadcast, cmd::kForceIp, CPacket(56).Be64(0, reader.Id().nMac).Be32(20, nNew).Take());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->source.nAddress, nNew);
    EXPECT_EQ(host.Read(reader), 0);
    EXPECT_FALSE(host.Ask(nOld, cmd::kDiscovery, {}, kSilence));
}

}  // namespace
}  // namespace sim
