/*
 * Sends frames from the simulated reader to the caller and back, and counts heap allocations and
 * sleeps while the watch flag of a thread is set.
 */
#include "DeviceFixture.h"
#include "Modules/ProtocolManager/LoadLibrary/GigELoadLibrary.h"
#include "support/CallWatch.h"

using namespace nsZqLynsor;

TEST(StreamGrabCost, OnlyAFrameLargerThanItsBufferAllocatesAndNoneSleeps)
{
    // The receive thread is watched from its first wait on, but not inside the transport library.
    Device device;
    static const auto getImageBuffer = TRANSPORT_FUNCTION(ZQ_GIGE_MSC_GetImageBuffer);
    gige::ZQ_GIGE_MSC_GetImageBuffer.Bind([](auto... arguments) {
        t_bWatched = false;
        const uint32_t nRet = getImageBuffer(arguments...);
        t_bWatched = true;
        return nRet;
    });
    ASSERT_EQ(device.Start(), kOk);

    const auto roundTrip = [&](const sim::Bytes& message) {
        ZQ_LYNSOR_FRAME_OUT frame{};
        const bool bSent = device.reader.Results().Send(message);
        // Set after the send, so that the simulator's own allocations do not count.
        t_bWatched = true;
        const bool bFetched =
            device->GetImageBuffer(&frame, 0, 20'000) == kOk && device->FreeImageBuffer(&frame, 0) == kOk;
        t_bWatched = false;
        return bSent && bFetched;
    };

    const sim::Bytes message = sim::Encode(sim::Result{.image = sim::Pattern(1'000'000)});
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(roundTrip(message));
    EXPECT_EQ(g_nAllocations, 0);

    // Twice the size outgrows the buffer that receives it, and replacing that one buffer is the
    // single allocation allowed.
    ASSERT_TRUE(roundTrip(sim::Encode(sim::Result{.image = sim::Pattern(2'000'000)})));
    EXPECT_EQ(g_nAllocations, 1);
    EXPECT_EQ(g_nSleeps, 0);
}
