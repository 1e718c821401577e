// The waybill algorithm, from JPEG in to JPEG label out, against decoding the frame alone.
#include "Report.h"
#include "support/OfflineHandle.h"
#include "support/ParcelFrame.h"

#include <cmath>
#include <turbojpeg.h>

namespace {

constexpr int kRounds = 31;
constexpr double kTarget = 1.5;

void Measure(const sim::Parcel& parcel, uint32_t nEventId, const std::string& name)
{
    const OfflineHandle handle;
    ParcelFrame frame(parcel, nEventId);
    // A copy of the list before the first run. Each round puts it back, so that none starts from
    // what the round before left in it.
    const ZQ_LYNSOR_CODEREADER_WAYBILL_LIST asSent = frame.list;
    const auto extract = [&] {
        frame.list = asSent;
        bench::Require(frame.RunAlgorithm(handle) == ZQ_LYNSOR_OK, "the algorithm");
        // The label's width may be off by less than 15 percent: for one 1000 wide, between 850 and
        // 1150 passes. The check runs in every round, so a fast run that finds the wrong area
        // gives no figure.
        bench::Require(std::abs(frame.Entry().fWidth / parcel.label.fWidth - 1) < 0.15, "finding the label");
    };

    // Created once, outside the timed work, and destroyed by the pointer.
    const std::unique_ptr<void, decltype(&tjDestroy)> decoder(tjInitDecompress(), tjDestroy);
    sim::Bytes grey(parcel.pixels.size());
    const auto decode = [&] {
        // Zeros for width, pitch and height mean the JPEG's own size with rows packed tightly, so
        // grey needs one byte per pixel.
        bench::Require(tjDecompress2(decoder.get(), parcel.jpeg.data(), parcel.jpeg.size(), grey.data(), 0, 0, 0,
                                     TJPF_GRAY, 0) == 0,
                       "decoding");
    };

    const bench::Pair times = bench::Compare(kRounds, extract, decode);
    bench::Report("Waybill " + name + ", " + std::to_string(parcel.nWidth) + " x " + std::to_string(parcel.nHeight) +
                      " / decode",
                  times.fMeasured * 1e3, times.fFloor * 1e3, "ms", kTarget);
}

}  // namespace

int main()
{
    for (const auto& [nWidth, nHeight] : {std::pair(3072, 2048), {5472, 3648}})
    {
        // Drawn once per size and outside the timing. Both measurements use the same parcel and
        // differ in the event id alone, so their rows can be compared directly.
        const sim::Parcel parcel = sim::DrawParcel({.fAngle = 17,
                                                    .nImageWidth = nWidth,
                                                    .nImageHeight = nHeight,
                                                    .nLabelWidth = 1000,
                                                    .nLabelHeight = 700,
                                                    .nNoise = 6});
        Measure(parcel, ZQ_LYNSOR_RESULT_CODES, "located from its code");
        Measure(parcel, ZQ_LYNSOR_RESULT_CODES_WAYBILL, "cut from the device's box");
    }
}
