#include "NetDriver/NetDriver.h"
#include "NetDriver/DriverFile.h"
#include "NetDriver/DriverPrint.h"
#include "common/ByteReader.h"
#include "support/ProcessUsage.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <utility>

using testing::ElementsAre;

namespace {

/// Stands in for the driver: it keeps the requests, and answers as the test says.
struct FakeDriver
{
    int nOpenError = 0;
    bool bReadOnly = false;
    int nError = 0;
    std::vector<uint8_t> answer;
    std::vector<unsigned long> requests;
    std::vector<uint8_t> lastInput;
} g_driver;

int Open(const char* pPath, int nFlags)
{
    EXPECT_STREQ(pPath, "/dev/KobGEVFilter");
    errno = g_driver.bReadOnly && nFlags != O_RDONLY ? EACCES : g_driver.nOpenError;
    return errno != 0 ? -1 : open("/dev/zero", nFlags);
}

int Ioctl(int, unsigned long nRequest, DriverControlBlock* pBlock)
{
    const ByteView input = AsBytes(pBlock->pIn, pBlock->nInLength);
    g_driver.requests.push_back(nRequest);
    g_driver.lastInput.assign(input.begin(), input.end());
    pBlock->nReturned = std::min<uint32_t>(g_driver.answer.size(), uint32_t{pBlock->nOutLength});
    std::copy_n(g_driver.answer.begin(), pBlock->nReturned, static_cast<uint8_t*>(pBlock->pOut));
    errno = g_driver.nError;
    return errno != 0 ? -1 : 0;
}

class NetDriver : public testing::Test
{
protected:
    void SetUp() override
    {
        g_driver = {};
        g_driverSystemCalls = {Open, Ioctl};
        ASSERT_EQ(NetDrv_Create(&pClient), 0u);
        NetDrv_SetCameraIp(pClient, 0xC0A80A0B);
        NetDrv_SetCameraPort(pClient, 0x1234);
        NetDrv_SetPacketSize(pClient, 1500);
    }

    void TearDown() override
    {
        NetDrv_Destroy(pClient);
        g_driverSystemCalls = realCalls;
        EXPECT_EQ(DescriptorCount(), nDescriptors);
    }

    const DriverSystemCalls realCalls = g_driverSystemCalls;
    const long nDescriptors = DescriptorCount();
    NetFilterDriver* pClient = nullptr;
};

TEST_F(NetDriver, AVersionThatCannotBeHadIsZero)
{
    g_driver.answer = {4, 3, 2, 1};
    EXPECT_EQ(NetDrv_IsDriverInstalled(), 0u);
    EXPECT_EQ(NetDrv_GetDriverVersion(), 0x01020304u);
    EXPECT_THAT(g_driver.requests, ElementsAre(0x011C0309));

    g_driver.nError = EINVAL;
    EXPECT_EQ(NetDrv_GetDriverVersion(), 0u);
    g_driver.nOpenError = ENOENT;
    EXPECT_EQ(NetDrv_IsDriverInstalled(), kNetDrvNoResource);
    EXPECT_EQ(NetDrv_GetDriverVersion(), 0u);
}

TEST_F(NetDriver, TheFilterBlockCarriesTheSettings)
{
    NetDrv_SetFilterParams(pClient, 12, 16, 52);
    NetDrv_SetValue10(pClient, 56);
    NetDrv_SetGvspTimeout(pClient, 120);
    NetDrv_SetResendRetryTimes(pClient, 124);
    NetDrv_SetValue1F(pClient, 128);
    for (unsigned nIndex = 0; const uint32_t nOffset : {60, 116, 132, 136})
        NetDrv_SetValue(pClient, nIndex++, nOffset);
    const NetDrvBuffer buffers[44] = {};
    ASSERT_EQ(NetDrv_SetBufferTable(pClient, {buffers, std::size(buffers), sizeof buffers[0]}), 0u);
    ASSERT_EQ(NetDrv_SetFilter(pClient), 0u);

    ByteReader in(g_driver.lastInput);
    EXPECT_EQ(in.U32Le(), 1500u);
    EXPECT_EQ(in.U64Be(), 0xC0A80A0B'1234'0300);
    for (const uint32_t nOffset : {12, 16, 44, 52, 56, 60, 116, 120, 124, 128, 132, 136})
        EXPECT_EQ(in.Seek(nOffset).U32Le(), nOffset);

    for (const uint32_t nSize : {63, 10241})
    {
        NetDrv_SetPacketSize(pClient, nSize);
        EXPECT_EQ(NetDrv_SetFilter(pClient), kNetDrvBadArgument);
    }
}

TEST_F(NetDriver, AReadOnlyDeviceGetsTheAnyAccessRequestsUntilItIsClosed)
{
    for (const bool bReadOnly : {true, false})
    {
        g_driver.bReadOnly = bReadOnly;
        ASSERT_EQ(NetDrv_SetFilter(pClient), 0u);
        EXPECT_EQ(NetDrv_GetAccessMode(pClient), bReadOnly ? 2u : 1u);
        NetDrv_Close(pClient);
    }
    EXPECT_THAT(g_driver.requests, ElementsAre(0x011C0302, 0x011C030D, 0xC11C0202, 0xC11C020D));
}

TEST_F(NetDriver, EachRequestMapsTheDriversErrorsItsOwnWay)
{
    uint64_t nAddress = 0;
    uint32_t nValue = 0;
    const std::tuple<std::function<uint32_t()>, int, uint32_t> cases[] = {
        {[&] { return NetDrv_Request11(pClient, 0, 0, 0, 0); }, ENODATA, kNetDrvNoData},
        {[&] { return NetDrv_Request13(pClient, &nAddress, &nValue); }, ENOBUFS, kNetDrvNoBuffer},
        {[&] { return NetDrv_Request14(pClient, 0); }, ENODATA, kNetDrvBadArgument},
        {[&] { return NetDrv_Request15(pClient, &nValue, 4); }, EOVERFLOW, kNetDrvBufferTooSmall},
        {[&] { return NetDrv_Request18(pClient, 0, 0, 0); }, ENODATA, kNetDrvNoBuffer},
        {[&] { return NetDrv_Request1B(pClient); }, ENODATA, kNetDrvFailed},
        {[&] { return NetDrv_WaitEvent(pClient, 10); }, ETIMEDOUT, kNetDrvTimeout},
        {[&] { return NetDrv_WaitEvent1(pClient, 10); }, ETIMEDOUT, 0},
        {[&] { return NetDrv_SetEvent3(pClient); }, ENXIO, kNetDrvNotOpen},
    };
    for (const auto& [call, nError, nExpected] : cases)
        EXPECT_EQ(call(), kNetDrvNotOpen);

    ASSERT_EQ(NetDrv_SetFilter(pClient), 0u);
    ASSERT_EQ(NetDrv_CreateEvents(pClient), 0u);
    for (const auto& [call, nError, nExpected] : cases)
    {
        g_driver.nError = nError;
        EXPECT_EQ(call(), nExpected) << std::hex << g_driver.requests.back();
    }
}

TEST_F(NetDriver, AnAnswerOfTheWrongLengthFails)
{
    ASSERT_EQ(NetDrv_SetFilter(pClient), 0u);
    uint32_t nValue = 0;
    g_driver.answer = {30, 0};
    EXPECT_EQ(NetDrv_GetGvspTimeout(pClient, &nValue), kNetDrvFailed);
    g_driver.answer = {30, 0, 0, 0};
    EXPECT_EQ(NetDrv_GetGvspTimeout(pClient, &nValue), 0u);
    EXPECT_EQ(nValue, 30u);
    EXPECT_THAT(g_driver.lastInput, ElementsAre(0xC0, 0xA8, 0x0A, 0x0B, 0x12, 0x34));
}

TEST_F(NetDriver, EventsAndSharedMemoryGoBackToTheDriver)
{
    g_driver.answer = {7, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(NetDrv_CreateEvents(pClient), 0u);
    void* pMemory = NetDrv_AllocSharedMemory(pClient, 4096);
    ASSERT_NE(pMemory, nullptr);

    g_driver.requests.clear();
    EXPECT_EQ(NetDrv_WaitEvent(pClient, -1), 0u);
    EXPECT_EQ(NetDrv_FreeSharedMemory(pClient, pMemory, 4096), 0u);
    EXPECT_EQ(NetDrv_Destroy(std::exchange(pClient, nullptr)), 0u);
    EXPECT_THAT(g_driver.requests, ElementsAre(0xC11C4CFE, 0xC11C4CF9, 0xC11C4CFA, 0xC11C4CFA, 0xC11C4CFA));
}

TEST(DriverFile, WritesSeeksAndReads)
{
    const TempFolder folder;
    const int hFile = ZQ_CreateFile((folder / "file").c_str(), FileMode::ReadWriteNew);
    uint32_t nCount = 0;
    ASSERT_TRUE(ZQ_WriteFile(hFile, "abcdef", 6, &nCount));
    EXPECT_EQ(ZQ_SetFilePointer(hFile, 2, SEEK_SET), 2u);
    EXPECT_EQ(ZQ_GetFileSize(hFile), 6u);

    char text[8] = {};
    ASSERT_TRUE(ZQ_ReadFile(hFile, text, sizeof text, &nCount));
    EXPECT_STREQ(text, "cdef");
    EXPECT_FALSE(ZQ_ReadFile(0, text, sizeof text, &nCount));
    EXPECT_TRUE(ZQ_CloseHandle(hFile));
}

TEST(DriverPrint, StampsALineAndNeverFormatsItTwice)
{
    EXPECT_THAT(NetDrv_TimeForFileName(), testing::MatchesRegex("[0-9]{4}(-[0-9]{2}){5}"));

    char line[64] = {};
    const std::unique_ptr<FILE, int (*)(FILE*)> pStream(fmemopen(line, sizeof line, "w"), std::fclose);
    NetDrv_PrintTo(pStream.get(), "%s", "100%s");
    EXPECT_THAT(line, testing::MatchesRegex(R"(\[[-0-9]{10} [:0-9]{8}\] 100%s)"));
}

}  // namespace
