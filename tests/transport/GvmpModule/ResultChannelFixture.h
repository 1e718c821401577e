#pragma once

#include "support/ConnectedReader.h"
#include "support/Eventually.h"

/// A reader with two result channels, which know where the host listens.
class ResultChannel : public ConnectedReader
{
protected:
    static constexpr uint32_t kChannels = 2;
    static constexpr uint32_t kNodes = 3;
    static constexpr uint32_t kPatienceMs = 20'000;
    static constexpr ZQ_GIGE_START_PARAM kStart{.nWidth = 640, .nHeight = 480, .nPixelFormat = ZQ_LYNSOR_PIXEL_MONO8};

    struct Frame
    {
        uint32_t nStatus = 0;
        uint8_t* pBuffer = nullptr;
        ZQ_GIGE_FRAME_OUT_INFO info{};

        sim::Bytes Image() const { return {pBuffer, pBuffer + info.nFrameLen}; }
        sim::Bytes Result() const { return sim::Copy({info.pChunkList->pChunkData, info.pChunkList->nChunkLen}); }
    };

    ResultChannel() : ConnectedReader({.nChannels = kChannels}) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ConnectedReader::SetUp());
        const ZQ_GIGE_ACQUISITION_PARAM acquisition{.nAllChannelCount = kChannels};
        ASSERT_EQ(ZQ_GIGE_SetAcquisitionInfo(handle, &acquisition), 0u);
        for (uint32_t nChannel = 0; nChannel < kChannels; ++nChannel)
        {
            sim::Endpoint server;
            ASSERT_EQ(ZQ_GIGE_GetStreamChannelDestinationAddress(handle, nChannel, &server.nAddress), 0u);
            ASSERT_EQ(ZQ_GIGE_GetStreamChannelDestinationPort(handle, nChannel, &server.nPort), 0u);
            reader.Results(nChannel).SetDestination(server);
        }
        const auto onTriggerMessage = [](GVMP_TRIGGER_INFO* pTrigger, void* pUser) {
            auto& self = *static_cast<ResultChannel*>(pUser);
            if (self.onTrigger)
                self.onTrigger(*pTrigger);
            ++self.nTriggers;
        };
        ASSERT_EQ(ZQ_GIGE_RegisterTriggerCallback(handle, onTriggerMessage, this), 0u);
        ASSERT_EQ(ZQ_GIGE_SetImageNodeNum(handle, kNodes), 0u);
        ASSERT_EQ(ZQ_GIGE_StartAcquisition(handle, &kStart), 0u);
    }

    static sim::Result Numbered(uint32_t nFrame, size_t nImageSize = 5000)
    {
        return {.nFrame = nFrame, .codes = {{"4711"}}, .image = sim::Pattern(nImageSize, nFrame)};
    }

    Frame Lend(uint32_t nChannel = 0, uint32_t nTimeoutMs = kPatienceMs)
    {
        Frame frame;
        frame.nStatus = ZQ_GIGE_MSC_GetImageBuffer(handle, &frame.pBuffer, &frame.info, nChannel, nTimeoutMs);
        return frame;
    }

    /// Expects the result as the channel's next frame, and gives that back.
    void ExpectNext(const sim::Result& result, uint32_t nChannel = 0)
    {
        const Frame frame = Lend(nChannel);
        ASSERT_EQ(frame.nStatus, 0u);
        EXPECT_EQ(frame.info.nFrameNum, result.nFrame);
        EXPECT_TRUE(frame.Image() == result.image);
        EXPECT_TRUE(frame.Result() == sim::EncodeBody(result));
        EXPECT_EQ(ZQ_GIGE_MSC_FreeImageBuffer(handle, frame.pBuffer, nChannel), 0u);
    }

    /// Returns once the host has dealt with all that was sent on the channel: a trigger goes behind it.
    void Settle(uint32_t nChannel = 0)
    {
        const int nBefore = nTriggers;
        ASSERT_TRUE(reader.Results(nChannel).Send(sim::Trigger{}));
        ASSERT_TRUE(Eventually([&] { return nTriggers > nBefore; }));
    }

    /// Set it before the channel's first message.
    std::function<void(const GVMP_TRIGGER_INFO&)> onTrigger;
    std::atomic<int> nTriggers = 0;
};
