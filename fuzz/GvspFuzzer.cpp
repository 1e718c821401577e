// Stream packets, from the header to the chunk walk. Beyond the sanitizers, it checks that no frame shows bytes
// which its buffer held before.
//
// Input: a byte of settings, then steps. A step is an action byte, a length byte and a datagram of that length.

#include "GvspModule/GigEVisionGVSP.h"
#include "common/ByteReader.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint8_t kStale = 0xEE;
constexpr size_t kBufferSize = 256;

enum Action : uint8_t
{
    kWaitMask = 0x3F,  // Milliseconds that pass before the datagram.
    kTakeFrame = 0x40,
    kGrowBuffers = 0x80,
};

CAlignedBuffer StaleBuffer(size_t nSize)
{
    CAlignedBuffer buffer;
    if (!buffer.Allocate(nSize))
        std::abort();
    std::ranges::fill(buffer.Bytes(), kStale);
    return buffer;
}

void TakeFrame(CGigEVisionGVSP& receiver)
{
    GVSP_FRAME_STORAGE* pFrame = nullptr;
    if (receiver.GetImageBuffer(pFrame) != 0)
        return;
    const auto data = pFrame->buffer.Bytes().first(pFrame->stFrameInfo.nDataLen);
    if (std::ranges::count(data, kStale) != 0)
        std::abort();

    ZQ_GIGE_CHUNK_ENTRY chunks[2];
    uint32_t nChunks = 0;
    ParseChunkData(data, pFrame->stFrameInfo, chunks, nChunks);
    std::ranges::fill(pFrame->buffer.Bytes(), kStale);
    receiver.FreeImageBuffer(pFrame->buffer.Data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    ByteReader in(AsBytes(pData, nSize));
    const uint8_t nSettings = in.U8();

    GVSP_FRAME_STORAGE storage[4];
    for (GVSP_FRAME_STORAGE& each : storage)
        each.buffer = StaleBuffer(kBufferSize);
    CGigEVisionGVSP receiver;
    receiver.Init("fuzzer");
    receiver.SetPacketSize(36);
    receiver.SetCompressMode(nSettings & 1);
    receiver.SetResendParam(nSettings & 2, nSettings >> 2, 50);
    receiver.SetInterEventSwitch({true, true});
    receiver.SetLostPacketCallback([](const GVSP_RESEND_REQUEST*, void*) {}, nullptr);
    receiver.SetBufferNode({std::span(storage).first(3), &storage[3]});

    for (uint64_t nNow = 0; in.Remaining() != 0;)
    {
        const uint8_t nAction = in.U8();
        const ByteView bytes = in.Bytes(in.U8());
        std::vector<uint8_t> datagram(bytes.begin(), bytes.end());
        std::ranges::replace(datagram, kStale, 0);

        nNow += nAction & kWaitMask;
        receiver.ProcessTimeouts(nNow);
        receiver.ResendLostPackets(nNow);
        receiver.ParseGvspPacket(datagram, nNow);
        if (nAction & kTakeFrame)
            TakeFrame(receiver);
        if (nAction & kGrowBuffers)
        {
            CAlignedBuffer larger = StaleBuffer(2 * kBufferSize);
            receiver.RemapNodeBuffer(storage[nNow % 4], larger);
        }
    }
    return 0;
}
