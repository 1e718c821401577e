#include "simulator/StreamChannel.h"
#include "support/CallWatch.h"
#include "support/ConnectedReader.h"

#include <dlfcn.h>
#include <sys/socket.h>

namespace {

std::atomic<int> g_nBatchedReads = 0;

}  // namespace

/// Only the library's receive thread reads batches, which is how that thread comes to be watched.
extern "C" [[gnu::visibility("default")]] int recvmmsg(int nSocket, mmsghdr* pMessages, unsigned nCount, int nFlags,
                                                       timespec* pTimeout)
{
    static const auto pfnNext = reinterpret_cast<decltype(&recvmmsg)>(dlsym(RTLD_NEXT, "recvmmsg"));
    t_bWatched = gettid() != getpid();
    ++g_nBatchedReads;
    return pfnNext(nSocket, pMessages, nCount, nFlags, pTimeout);
}

TEST_F(ConnectedReader, RawPacketsCostNoAllocationEvenWhenSomeAreLost)
{
    sim::CStreamChannel stream(reader);
    stream.SetFate(sim::LoseRandomly(0.1));
    ASSERT_EQ(ZQ_GIGE_SetResendEnable(handle, 1, 1000, 10'000), 0u);
    const ZQ_GIGE_START_PARAM param{.nPayloadSize = 60'000, .nChunkCount = 2, .nRawRunMode = 1};
    ASSERT_EQ(ZQ_GIGE_StartAcquisition(handle, &param), 0u);

    for (uint64_t nId = 1; nId <= 20; ++nId)
    {
        ASSERT_TRUE(stream.Send(sim::ChunkBlock(nId, sim::Pattern(50'000), {{1, sim::Bytes(4)}})));
        uint8_t* pBuffer = nullptr;
        ZQ_GIGE_FRAME_OUT_INFO info{};
        t_bWatched = true;
        const uint32_t nLent = ZQ_GIGE_GetImageBuffer(handle, &pBuffer, &info, 20'000);
        const uint32_t nFreed = ZQ_GIGE_FreeImageBuffer(handle, pBuffer);
        t_bWatched = false;
        ASSERT_EQ(nLent | nFreed, 0u);
    }
    EXPECT_GT(g_nBatchedReads, 0);
    EXPECT_EQ(g_nAllocations, 0);
    EXPECT_EQ(g_nSleeps, 0);
}
