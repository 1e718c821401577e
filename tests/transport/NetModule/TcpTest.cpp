#include "NetModule/ZqTcpClientModule.h"
#include "NetModule/ZqTcpServerModule.h"
#include "common/Ipv4.h"

#include <future>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

constexpr int64_t kPatienceUs = 20'000'000;
constexpr int64_t kShortUs = 10'000;
constexpr int kServerBufferSize = 4096;

class Tcp : public testing::Test
{
protected:
    void SetUp() override
    {
        server.SetAcceptCallBack(
            [this](CDescriptor socket, const sockaddr_in&) { accepting.set_value(std::move(socket)); });
        ASSERT_EQ(client.TCP_InitSocket(false, 0), 0);
    }

    int Connect(uint16_t nPort) { return client.TCP_ConnectSeverTimeout(ToSockaddr(INADDR_LOOPBACK, nPort), 1); }

    std::promise<CDescriptor> accepting;
    std::future<CDescriptor> accepted = accepting.get_future();
    CZqTcpServerModule server{INADDR_LOOPBACK, 0, kServerBufferSize};
    CZqTcpClientModule client;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(2 * kServerBufferSize);
};

}  // namespace

TEST_F(Tcp, AServerListensOnlyOnLocalAddresses)
{
    constexpr uint32_t kForeign = 0xC6336401;
    EXPECT_EQ(CZqTcpServerModule(kForeign, 0, kServerBufferSize).GetServerPort(), 0);
    EXPECT_EQ(server.SetServerIp(kForeign), kTcpFailed);
    EXPECT_EQ(server.GetServerIp(), INADDR_LOOPBACK);

    const uint16_t nPort = server.GetServerPort();
    ASSERT_EQ(server.SetServerIp(INADDR_ANY), 0);
    ASSERT_EQ(Connect(nPort), 0);
    EXPECT_TRUE(accepted.get());
}

TEST_F(Tcp, AServerOutlastsALackOfDescriptors)
{
    // Taken beforehand: the sanitizer's check of an access to the fixture needs descriptors itself.
    const sockaddr_in endpoint = ToSockaddr(INADDR_LOOPBACK, server.GetServerPort());
    CZqTcpClientModule& caller = client;

    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit exhausted{.rlim_cur = 3, .rlim_max = limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &exhausted), 0);
    const int nConnected = caller.TCP_ConnectSeverTimeout(endpoint, 1);
    SleepMs(100);  // For the accept to fail, which nothing shows.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);

    ASSERT_EQ(nConnected, 0);
    EXPECT_TRUE(accepted.get());
}

TEST_F(Tcp, ReadsTellASilenceFromTheEndOfTheConnection)
{
    ASSERT_EQ(Connect(server.GetServerPort()), 0);
    CDescriptor socket = accepted.get();
    EXPECT_EQ(server.Receive(socket.Get(), buffer, kShortUs), CZqTcpServerModule::kTimedOut);

    ASSERT_EQ(client.TCP_Writen(AsBytes("0123456789"), kPatienceUs), 10);
    EXPECT_EQ(server.Receive(socket.Get(), std::span(buffer).first(4), kPatienceUs), 4);
    EXPECT_EQ(server.TCP_ReadnTimeout(socket.Get(), buffer, kShortUs), 6);
    EXPECT_EQ(AsText(buffer).substr(0, 6), "456789");

    ASSERT_EQ(server.Send(socket.Get(), AsBytes("abc"), kPatienceUs), 3);
    ASSERT_EQ(server.SendAll(socket.Get(), std::span(buffer).subspan(3)), std::ssize(buffer) - 3);
    server.CloseClient(socket);
    EXPECT_EQ(client.TCP_RecvTimeout(buffer, kPatienceUs), std::ssize(buffer));
    EXPECT_EQ(AsText(buffer).substr(0, 6), "abc789");
    EXPECT_EQ(client.TCP_RecvTimeout(buffer, kPatienceUs), CZqTcpClientModule::kPeerClosed);
    EXPECT_EQ(client.TCP_ReadnTimeout(buffer, kPatienceUs), kTcpFailed);
}

TEST_F(Tcp, AListeningClientServesItsConnectionsByIndex)
{
    CZqTcpClientModule listener;
    ASSERT_EQ(listener.TCP_InitSocket(true, 0), 0);
    EXPECT_EQ(listener.Accept(kShortUs), kTcpFailed);
    ASSERT_EQ(Connect(PortOf(LocalEndpoint(listener.GetSocket()))), 0);
    const int nIndex = listener.Accept(kPatienceUs);
    ASSERT_EQ(nIndex, 0);

    const auto word = std::span(buffer).first(4);
    ASSERT_EQ(client.TCP_Writen(AsBytes("ping"), kPatienceUs), 4);
    ASSERT_EQ(listener.TCP_RecvTimeout(word, kPatienceUs, nIndex), 4);
    EXPECT_EQ(AsText(word), "ping");

    listener.ReleaseSocket(nIndex);
    EXPECT_EQ(listener.TCP_Writen(word, kPatienceUs, nIndex), kTcpFailed);
    int nSent = 0;
    while (nSent >= 0)
        nSent = client.TCP_Writen(word, kPatienceUs);
    EXPECT_EQ(nSent, kTcpSocketError) << "and no signal has ended the process";
}
