/*
 * Checks that a drawn parcel's code lies where its reported corners say. The parcel's JPEG is
 * decoded, a brightness profile is sampled between the corners, and ZBar must read the expected
 * text from that profile alone.
 */
#include "simulator/Parcel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <zbar.h>

namespace sim {
namespace {

Bytes Decompress(const Parcel& parcel)
{
    Bytes pixels(parcel.pixels.size());
    const tjhandle decoder = tjInitDecompress();
    tjDecompress2(decoder, parcel.jpeg.data(), parcel.jpeg.size(), pixels.data(), parcel.nWidth, 0, parcel.nHeight,
                  TJPF_GRAY, 0);
    tjDestroy(decoder);
    return pixels;
}

/// Scans the profile along the code's corners, averaged over the bars' height, with a margin at both ends.
std::string ScanBetweenCorners(const Parcel& parcel)
{
    const auto& [a, b, c, d] = parcel.code.corners;
    const Bytes pixels = Decompress(parcel);
    constexpr int kColumns = 450;
    constexpr int kRows = 32;
    Bytes rows(kColumns * kRows);
    for (int i = 0; i < kColumns; ++i)
    {
        // Runs from -0.15 to about 1.15, so the scan includes the quiet zone on both sides of the
        // bars. The corners go round the code: a to b is one long edge and d to c the opposite
        // one.
        const double u = 1.3 * i / kColumns - 0.15;
        int nSum = 0;
        for (int j = 0; j < kRows; ++j)
        {
            const double v = (j + 0.5) / kRows;
            const auto x = static_cast<int>(std::lerp(std::lerp(a.x, b.x, u), std::lerp(d.x, c.x, u), v));
            const auto y = static_cast<int>(std::lerp(std::lerp(a.y, b.y, u), std::lerp(d.y, c.y, u), v));
            nSum += pixels.at(y * parcel.nWidth + x);
        }
        // ZBar scans an image, so the one averaged profile is repeated in all rows.
        for (int j = 0; j < kRows; ++j)
            rows[j * kColumns + i] = nSum / kRows;
    }

    zbar::Image image(kColumns, kRows, "Y800", rows.data(), rows.size());
    // The count is tested first, because without a symbol there is nothing for symbol_begin() to
    // point at.
    if (zbar::ImageScanner().scan(image) != 1 || image.symbol_begin()->get_type() != zbar::ZBAR_CODE128)
        return {};
    return image.symbol_begin()->get_data();
}

TEST(Parcel, CodeScansWhereItsCornersSay)
{
    for (const double fAngle : {0, 17, 90, 200})
        EXPECT_EQ(ScanBetweenCorners(DrawParcel({.text = "ZQ4711", .fAngle = fAngle, .fOffsetX = 60})), "ZQ4711")
            << fAngle;
}

}  // namespace
}  // namespace sim
