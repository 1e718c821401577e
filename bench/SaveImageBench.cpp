/*
 * Times the library's JPEG saving of one grey frame beside TurboJPEG compressing the same pixels
 * at the same quality. Both write to buffers allocated beforehand, so no allocation made here
 * enters the figures. The two run in turns, and the row passes if the library needs at most 1.1
 * times as long.
 */
#include "Report.h"
#include "support/OfflineHandle.h"

#include <random>
#include <turbojpeg.h>

int main()
{
    constexpr int kWidth = 3072;
    constexpr int kHeight = 2048;
    constexpr int kQuality = 80;

    std::vector<uint8_t> frame(kWidth * kHeight);
    std::minstd_rand random;
    // A ramp across the width plus noise from 0 to 15. The largest value is 3071 / 16 + 15 = 206,
    // so nothing wraps in the byte.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i % kWidth / 16 + random() % 16);
    std::vector<uint8_t> file(frame.size());  // Less than the worst case, as callers size it.
    std::vector<uint8_t> worstCase(tjBufSize(kWidth, kHeight, TJSAMP_GRAY));

    const OfflineHandle handle;
    ZQ_LYNSOR_SAVE_IMAGE_PARAM param{
        .pData = frame.data(),
        .nDataLen = kWidth * kHeight,
        .enPixelType = ZQ_LYNSOR_PIXEL_MONO8,
        .nWidth = kWidth,
        .nHeight = kHeight,
        .pImageBuffer = file.data(),
        .nBufferSize = kWidth * kHeight,
        .nImageType = ZQ_LYNSOR_IMAGE_JPEG,
        .nJpgQuality = kQuality,
    };
    const auto save = [&] { bench::Require(ZQ_LYNSOR_SaveImage(handle, &param) == ZQ_LYNSOR_OK, "save"); };

    tjhandle encoder = tjInitCompress();
    const auto encode = [&] {
        // The call reads and overwrites both variables, so each round sets them anew.
        // TJFLAG_NOREALLOC forbids it to grow the buffer, which is why that has the size from
        // tjBufSize.
        uint8_t* pOutput = worstCase.data();
        unsigned long nLength = worstCase.size();
        bench::Require(tjCompress2(encoder, frame.data(), kWidth, 0, kHeight, TJPF_GRAY, &pOutput, &nLength,
                                   TJSAMP_GRAY, kQuality, TJFLAG_NOREALLOC) == 0,
                       "encode");
    };

    const auto [fSave, fEncode] = bench::Compare(41, save, encode);
    tjDestroy(encoder);
    bench::Report("Save 3072 x 2048 Mono8 as JPEG / TurboJPEG alone", fSave * 1e3, fEncode * 1e3, "ms", 1.1);
}
