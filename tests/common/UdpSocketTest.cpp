/*
 * Sends a datagram between two loopback sockets, checks the receive timeout, and checks that a
 * socket whose address is not local refuses to send.
 */
#include "common/UdpSocket.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>

TEST(UdpSocket, ExchangesAndTimesOutAlsoAboveDescriptor1024)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<CDescriptor> taken;
    // With 1100 descriptors taken, the sockets below get numbers above 1024, which the fd_set of
    // select cannot hold.
    while (taken.size() < 1100)
        taken.emplace_back(open("/dev/null", O_RDONLY));

    // Port 0 lets the system choose, so the real number has to be read from GetLocalPort.
    CUdpSocket receiver(INADDR_LOOPBACK, 0, 64);
    CUdpSocket sender(INADDR_LOOPBACK, 0, 0);
    UDP_RECV_RECORD in{.nTimeoutUs = 2000, .bWait = true};
    EXPECT_EQ(receiver.Recv(in), CUdpSocket::kTimedOut);

    UDP_SEND_RECORD out{"abc", 3, INADDR_LOOPBACK, receiver.GetLocalPort(), 2'500'000, true};
    ASSERT_EQ(sender.Send(out), 0u);
    in.nTimeoutUs = 20'000'000;
    ASSERT_EQ(receiver.Recv(in), 0u);
    EXPECT_EQ(std::string(in.pData, in.pData + in.nLength), "abc");
    EXPECT_EQ(in.nPort, sender.GetLocalPort());
}

TEST(UdpSocket, RefusesAForeignAddress)
{
    CUdpSocket socket(0xCB007101, 0, 64);
    UDP_SEND_RECORD out{"abc", 3, INADDR_LOOPBACK, 9};
    EXPECT_EQ(socket.Send(out), CUdpSocket::kNotReady);
    EXPECT_EQ(out.nStatus, CUdpSocket::kBadArgument);
}
