#include "NetModule/NetUdp.h"
#include "simulator/Network.h"

#include <gmock/gmock.h>

using namespace sim;

namespace {

constexpr int64_t kLongWaitUs = 10'000'000;

class NetUdp : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_PRIVATE_NETWORK();
        ASSERT_EQ(udp.UDP_CreateSocket(true, 0), 0);
    }

    int Connect(const CSocket& socket)
    {
        return udp.SetConnect(network.HostAddress(), 0, socket.Local().nAddress, socket.Local().nPort);
    }

    Endpoint Local() const { return {udp.GetLocalIp(), udp.GetLocalPort()}; }

    std::string Read(int64_t nTimeoutUs = kLongWaitUs)
    {
        char text[16];
        return std::string(text, std::max(0, udp.UDP_ReadnTimeout(text, sizeof text, nullptr, nullptr, nTimeoutUs)));
    }

    CNetwork& network = CNetwork::Default();
    const CSocket peer = network.OpenUdp({network.StrangerAddress(), 0});
    const CSocket otherPeer = network.OpenUdp({network.StrangerAddress(), 0});
    CNetUdp udp;
};

TEST_F(NetUdp, HearsOnlyItsLatestPeerAndKeepsItsPort)
{
    ASSERT_EQ(Connect(peer), 0);
    const Endpoint local = Local();
    EXPECT_EQ(local.nAddress, network.HostAddress());
    peer.SendTo(local, View("unread"));
    ASSERT_EQ(WaitReadable(udp.GetSocket(), Deadline::AfterUs(kLongWaitUs)), Readiness::Ready);

    ASSERT_EQ(Connect(otherPeer), 0);
    EXPECT_EQ(Local(), local);
    peer.SendTo(local, View("former"));
    otherPeer.SendTo(local, View("latest"));
    EXPECT_EQ(Read(), "latest");
    EXPECT_EQ(Read(0), "");
}

TEST_F(NetUdp, StaysUsableAfterAnAddressOrPortThatItCannotHave)
{
    const Endpoint remote = peer.Local();
    EXPECT_EQ(udp.SetConnect(Ip(10, 9, 8, 7), 0, remote.nAddress, remote.nPort), -1);
    ASSERT_EQ(Connect(peer), 0);
    ASSERT_EQ(udp.ReCreateSocket(40000, remote.nAddress, remote.nPort), 0);

    CNetUdp occupant;
    const uint16_t nTaken = CNetUdp::FindFreePort();
    ASSERT_EQ(occupant.UDP_CreateSocket(false, nTaken), 0);
    EXPECT_EQ(udp.ReCreateSocket(nTaken, remote.nAddress, remote.nPort), -1);
    peer.SendTo({network.HostAddress(), 40000}, View("old port"));
    EXPECT_EQ(Read(), "old port");
}

TEST_F(NetUdp, ABroadcastLeavesOnlyThroughTheInterfacesThatItIsFor)
{
    const CSocket listener = network.OpenUdp({0, 5000});
    EXPECT_EQ(udp.UDP_BroadcastWriten("a", 1, Ip(192, 168, 99, 255), 5000), -1);
    EXPECT_EQ(udp.UDP_BroadcastWriten("b", 1, kBroadcast, 5000, Ip(10, 9, 8, 7)), -1);
    EXPECT_EQ(udp.UDP_BroadcastWriten("c", 1, kBroadcast, 5000, network.HostAddress()), 1);
    EXPECT_EQ(udp.UDP_BroadcastWriten("d", 1, network.Address(255), 5000), 1);

    const auto datagram = listener.Receive(std::chrono::seconds(10));
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->bytes, Copy(View("c")));
    EXPECT_EQ(datagram->source.nAddress, network.HostAddress());
}

TEST_F(NetUdp, ReceivesAGroupThatItJoined)
{
    constexpr uint32_t kGroup = Ip(239, 1, 2, 3);
    ASSERT_EQ(Connect(peer), 0);
    EXPECT_EQ(udp.UDP_AddToMulticastGroup(Ip(10, 0, 0, 1), 40000), -2);
    ASSERT_EQ(udp.UDP_AddToMulticastGroup(kGroup, 40000), 0);
    peer.SendTo({kGroup, 40000}, View("group"));
    EXPECT_EQ(Read(), "group");
}

TEST_F(NetUdp, KnowsTheMtuOfWiredInterfacesOnly)
{
    network.SetMtu(9000);
    EXPECT_EQ(CNetUdp::GetLocalMtu(network.HostAddress()), 9000);
    EXPECT_EQ(CNetUdp::GetLocalMtu(Ip(127, 0, 0, 1)), 1500);
}

TEST(NetUdpChecksum, FoldsCarriesAndPadsAnOddByte)
{
    const Bytes bytes{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7, 0x01};
    EXPECT_EQ(CNetUdp::Checksum(std::span(bytes).first(8)), 0x220D);
    EXPECT_EQ(CNetUdp::Checksum(bytes), 0x210D);
}

}  // namespace
