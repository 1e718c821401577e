// What readers that mislead or stall their host get from the calls.
#include "control/Api/Belt.h"

#include <future>

namespace {

using namespace sim;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int64_t kWidth = 640;

// nWidth is overwritten even when the read fails, so the returned status has to be checked before
// the value means anything.
uint32_t ReadWidth(void* handle, int64_t& nWidth)
{
    ZQ_LYNSOR_INT_VALUE_EX width{};
    const uint32_t nRet = ZQ_LYNSOR_GetIntValue(handle, "Width", &width);
    nWidth = width.nCurValue;
    return nRet;
}

class WaryHost : public testing::Test
{
protected:
    void SetUp() override
    {
        reader.SetInteger("Width", kWidth);
        ASSERT_OK(handle.Open());
    }

    // The handle is built from the reader, so the reader has to stand before it.
    CReader reader;
    ReaderHandle handle{reader};
    int64_t nWidth = 0;
};

TEST_F(WaryHost, AReadTakesOnlyTheAcknowledgeOfItsOwnKind)
{
    // The answer of a memory read, under the read's id, with another value.
    reader.Inject(Fault::Decoy([](Bytes& answer) {
                      // The acknowledge starts with status, command, length and id of two bytes
                      // each. Offset 2 therefore changes its kind, and offset 8 the value behind
                      // that header.
                      answer = CPacket(std::move(answer)).Be16(2, cmd::kReadMem + 1).Be32(8, 2989).Take();
                  }).At(reader.AddressOf("Width")));
    ASSERT_OK(ReadWidth(handle, nWidth));
    EXPECT_EQ(nWidth, kWidth);
    // Shows that the decoy really went out, since the right width alone would also come from an
    // undisturbed read.
    EXPECT_EQ(reader.Control().FaultsStruck(), 1u);

    reader.Inject(Fault::Decoy([](Bytes& answer) {
                      answer =
                          CPacket(std::move(answer)).Be16(0, status::kAccessDenied).Be16(2, cmd::kReadMem + 1).Take();
                  }).At(reader.AddressOf("Width")));
    // With an error status the same foreign kind does end the read, and its error reaches the
    // caller.
    EXPECT_EQ(ReadWidth(handle, nWidth), ZQ_LYNSOR_E_GEV_ACCESS_DENIED);
}

TEST_F(WaryHost, PendingAcknowledgesWithoutEndHoldAReadForTenSecondsAtMost)
{
    reader.Inject(Fault::PendingStorm(200, 100ms, 20s).At(reader.AddressOf("Width")));
    const auto start = Clock::now();
    const uint32_t nRet = ReadWidth(handle, nWidth);
    const auto took = Clock::now() - start;
    EXPECT_NE(nRet, ZQ_LYNSOR_OK);
    EXPECT_LT(took, 10500ms);  // The bound itself, and what a loaded machine adds.

    // The same handle must read correctly afterwards, so nothing left over from the storm may be
    // taken for the new answer.
    ASSERT_OK(ReadWidth(handle, nWidth));
    EXPECT_EQ(nWidth, kWidth);
}

TEST(WaryEnumeration, EndsInItsTimeBesideAReaderThatKeepsAnswering)
{
    SKIP_WITHOUT_PRIVATE_NETWORK();
    const CReader quiet;
    CReader chatty;
    // The echo is set up for 30 s, far beyond the 2 s allowed below, so an enumeration that waited
    // for silence would fail.
    chatty.Inject(Fault::Echo(20ms, 30s).On(cmd::kDiscovery).Always());

    constexpr uint32_t kTimeoutMs = 1000;
    ASSERT_OK(ZQ_LYNSOR_SetEnumDevTimeout(kTimeoutMs));
    ZQ_LYNSOR_DEVICE_INFO_LIST list{};
    const auto start = Clock::now();
    ASSERT_OK(ZQ_LYNSOR_EnumDevices(&list, ZQ_LYNSOR_GIGE_DEVICE, ZQ_LYNSOR_DEVICE_CLASS_STANDARD));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kTimeoutMs) + 1s);

    std::vector<uint32_t> addresses;
    for (const ZQ_LYNSOR_DEVICE_INFO* pDevice : std::span(list.pDeviceInfo, list.nDeviceNum))
        addresses.push_back(pDevice->stDevice.nCurrentIp);
    // Each address must appear exactly once, however often the chatty reader answers.
    EXPECT_THAT(addresses, testing::UnorderedElementsAre(quiet.Address(), chatty.Address()));
}

}  // namespace
