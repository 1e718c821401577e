// The input is everything that a device sends on one result connection.
#include "GvmpModule/GvmpReader.h"
#include "common/ByteReader.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

class CInputSource final : public IGvmpSource
{
public:
    explicit CInputSource(ByteView input) : m_in(input) {}

    int Read(std::span<uint8_t> buffer) override
    {
        // Each read is filled whole or fails with -1, never a short count.
        std::ranges::copy(m_in.Bytes(buffer.size()), buffer.begin());
        return m_in.Overrun() ? -1 : static_cast<int>(buffer.size());
    }

private:
    ByteReader m_in;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CInputSource source({pData, nSize});
    const GvmpImageSize imageSize;
    CGvmpReader reader(source, imageSize, "");
    // A payload longer than the entire input can't be complete, so the loop stops there. This also
    // bounds the allocation below: 100 bytes of input never ask for more than 100.
    for (GVMP_FRAME_INFO info; reader.NextHeader(info) && info.nPayloadTotalLen <= nSize;)
    {
        if (GVMP_TRIGGER_INFO trigger; info.nHeaderType == kGvmpTriggerMagic)
        {
            reader.ReadTrigger(info, trigger);
            continue;
        }

        const auto pFrame = std::make_unique<uint8_t[]>(info.nPayloadTotalLen);
        // After a successful read, image and chunk together must fit in the payload. The sum is
        // 64-bit so that large lengths can't wrap round and pass.
        if (reader.ReadFrame(info, {pFrame.get(), info.nPayloadTotalLen}) == 0 &&
            uint64_t{info.nFrameLen} + info.stChunk.nChunkLen > info.nPayloadTotalLen)
            std::abort();
    }
    return 0;
}
