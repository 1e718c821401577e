// From inside, where the waits can be shortened.
#include "FileAccessModule/FileAccessModule.h"
#include "NetModule/ZqTcpServerModule.h"
#include "ZqLynsor.h"

#include <future>
#include <gtest/gtest.h>

namespace {

/// The server accepts, and then neither reads nor answers.
class SilentServer : public testing::Test
{
protected:
    void SetUp() override
    {
        server.SetAcceptCallBack([this](CDescriptor socket, const sockaddr_in&) { accepted = std::move(socket); });
        files.SetHeartBeatTimeout(3);
        ASSERT_EQ(files.Start(INADDR_LOOPBACK, server.GetServerPort()), 0u);
    }

    CDescriptor accepted;
    CZqTcpServerModule server{INADDR_LOOPBACK, 0, 4096};
    CFileAccessModule files;
    std::vector<uint8_t> data = std::vector<uint8_t>(0xF00000);
    uint32_t nDone = 0;
};

}  // namespace

TEST_F(SilentServer, AReadGivesUp)
{
    EXPECT_EQ(files.GVCP_ReadMem(0, 8, data.data(), 7, nDone), ZQ_LYNSOR_E_BUFSMALL);
    EXPECT_EQ(files.GVCP_ReadMem(0, 8, data.data(), 8, nDone), ZQ_LYNSOR_E_INTER_EVENT_TIMEOUT);
}

TEST_F(SilentServer, AWriteThatIsNotTakenGivesUp)
{
    ASSERT_EQ(files.SetFileAccessBlockSize(data.size()), 0u);
    const uint32_t nRet = files.GVCP_WriteMem(0, data.data(), data.size(), nDone);
    // Where the kernel may buffer the whole block, it is the answer that fails to come.
    EXPECT_TRUE(nRet == ZQ_LYNSOR_E_NET_EXCHANGE || nRet == ZQ_LYNSOR_E_INTER_EVENT_TIMEOUT) << nRet;
}

TEST_F(SilentServer, AConnectIsRetriedUntilTheServerListens)
{
    const uint16_t nPort = server.GetServerPort() + 1;
    auto start = std::async(std::launch::async, [&] { return files.Start(INADDR_LOOPBACK, nPort); });
    ASSERT_EQ(start.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    const CZqTcpServerModule late(INADDR_LOOPBACK, nPort, 4096);
    EXPECT_EQ(start.get(), 0u);
}
