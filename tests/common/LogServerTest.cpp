/*
 * Checks that log lines go to a local server by UDP while a process of its name runs, and to files
 * if the sender's port is taken.
 */
#include "common/Ipv4.h"
#include "common/Log.h"
#include "common/UdpSocket.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>

#include <netinet/in.h>

namespace {

/// A process of the server's name, which lives until its input is closed.
class LogServer : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string program = m_programFolder / "ZqVaskLogServer";
        std::filesystem::copy_file("/bin/cat", program);
        // With exec the program takes the shell's place, so closing the pipe ends it and pclose
        // can return.
        m_pInput = popen(("exec " + program).c_str(), "we");
        // popen returns before the program has taken its name, so the test waits until it can be
        // found.
        ASSERT_EQ(std::system("until pidof -q ZqVaskLogServer; do sleep 0.01; done"), 0);
        ZQ_LogSetPath(m_folder.Path().c_str(), "Test");
    }
    void TearDown() override { pclose(m_pInput); }

    TempFolder m_programFolder;
    TempFolder m_folder;
    FILE* m_pInput = nullptr;
};

}  // namespace

TEST_F(LogServer, GetsTheLinesAsDatagramsInPlaceOfFiles)
{
    // Bound before the log starts, so that the datagram waits in the socket until Recv.
    CUdpSocket server(INADDR_LOOPBACK, 12123, 2048);
    ASSERT_EQ(ZQ_LogInit(), 0);
    ZQ_LOG_ERROR("", "to the server");
    ZQ_LogDeInit();

    UDP_RECV_RECORD in{.nTimeoutUs = 20'000'000, .bWait = true};
    ASSERT_EQ(server.Recv(in), 0u);
    EXPECT_THAT(std::string(in.pData, in.pData + in.nLength), testing::EndsWith("to the server\r\n"));
    EXPECT_EQ(in.nPort, 32121);
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.Path()));
}

TEST_F(LogServer, FilesAreWrittenWhenTheSendersPortIsTaken)
{
    // Holds the port the log sends from, so its own bind must fail.
    const CDescriptor squatter(socket(AF_INET, SOCK_DGRAM, 0));
    const sockaddr_in local = ToSockaddr(INADDR_LOOPBACK, 32121);
    ASSERT_EQ(bind(squatter.Get(), AsSockaddr(local), sizeof local), 0);

    ASSERT_EQ(ZQ_LogInit(), 0);
    ZQ_LogWriteRaw("to the file");
    ZQ_LogDeInit();
    EXPECT_EQ(m_folder.Read("Test_00.log"), "to the file");
}
