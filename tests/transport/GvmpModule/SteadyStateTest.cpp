/*
 * Sends fifty results through the channel and expects no allocation and no sleep while the flag is
 * set, then stops and restarts to show that both counters respond.
 */
#include "ResultChannelFixture.h"

#include "support/CallWatch.h"

TEST_F(ResultChannel, AFrameCostsNoAllocationAndNoSleep)
{
    onTrigger = [](const GVMP_TRIGGER_INFO&) { t_bWatched = true; };
    Settle();
    const auto watched = [](auto call) {
        t_bWatched = true;
        call();
        t_bWatched = false;
    };

    const sim::Bytes wire = Encode(Numbered(1, 1'000'000));
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_TRUE(reader.Results().Send(wire));
        uint32_t nStatus = 0;
        // Lend() is evaluated inside the lambda, so fetching the result is watched together with
        // giving it back.
        watched([&] { nStatus = ZQ_GIGE_FreeImageBuffer(handle, Lend().pBuffer); });
        ASSERT_EQ(nStatus, 0u);
    }
    EXPECT_EQ(g_nAllocations, 0);
    EXPECT_EQ(g_nSleeps, 0);

    // The counters do see the library: a stop sleeps, and new pools are allocated.
    const ZQ_GIGE_START_PARAM other{.nPayloadSize = 1000};
    watched([&] { ZQ_GIGE_StopAcquisition(handle), ZQ_GIGE_StartAcquisition(handle, &other); });
    EXPECT_GT(g_nAllocations, 0);
    EXPECT_GT(g_nSleeps, 0);
}
