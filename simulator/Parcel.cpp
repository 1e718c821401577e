/*
 * Draws a synthetic grey photograph of a printed label whose true geometry is known, and packs it
 * into the message a reader would send. DrawParcel prints the strokes and the Code 128 symbol on
 * an upright label, optionally sticks that on a box, then asks for each image pixel which point of
 * the sheet it shows. The reported corners go the other way through the same Placement, so picture
 * and truth agree only while its two mappings stay inverse to each other. Errors of the barcode
 * and JPEG libraries surface as exceptions.
 */
#include "simulator/Parcel.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>
#include <turbojpeg.h>
#include <zint.h>

namespace sim {
namespace {

// The bars get a seventh of the label's height, rounded down to whole modules: 520 / 7 = 74
// pixels, which at 3 pixels a module gives 24 modules or 72 pixels.
constexpr int kLabelToBarHeight = 7;

// Half-open: the columns run from x up to but not including x + nWidth, and the rows likewise.
struct Box
{
    int x = 0;
    int y = 0;
    int nWidth = 0;
    int nHeight = 0;
};

// A grey image, stored row by row without padding, so that pixel (x, y) is at y * nWidth + x.
struct Plane
{
    Plane(int nColumns, int nRows, uint8_t nGrey) : nWidth(nColumns), nHeight(nRows), pixels(nColumns * nRows, nGrey) {}

    // Clips to the plane, so a box may hang over an edge or lie wholly outside; an empty one
    // paints nothing.
    void Fill(Box box, uint8_t nGrey)
    {
        for (int y = std::max(box.y, 0); y < std::min(box.y + box.nHeight, nHeight); ++y)
        {
            for (int x = std::max(box.x, 0); x < std::min(box.x + box.nWidth, nWidth); ++x)
                pixels[y * nWidth + x] = nGrey;
        }
    }

    /// Bilinear; pixel centres lie at whole coordinates.
    uint8_t Sample(double x, double y, uint8_t nOutside) const
    {
        // From a full pixel outside the plane no inner pixel has any weight. Nearer than that, the
        // edge blends into nOutside, which keeps turned edges smooth.
        if (x <= -1 || y <= -1 || x >= nWidth || y >= nHeight)
            return nOutside;

        // A cast rounds towards zero, so the shift by one turns it into a floor for the range that
        // is left: -0.3 becomes 0.7, then 0, then -1. A bare cast would give 0 and a negative
        // weight.
        const int nLeft = static_cast<int>(x + 1) - 1;
        const int nTop = static_cast<int>(y + 1) - 1;
        const auto at = [&](int nColumn, int nRow) -> double {
            const bool bInside = nColumn >= 0 && nRow >= 0 && nColumn < nWidth && nRow < nHeight;
            return bInside ? pixels[nRow * nWidth + nColumn] : nOutside;
        };
        const auto along = [&](int nRow) {
            return at(nLeft, nRow) + (x - nLeft) * (at(nLeft + 1, nRow) - at(nLeft, nRow));
        };
        // Adding 0.5 makes the cast round to nearest.
        return static_cast<uint8_t>(along(nTop) + (y - nTop) * (along(nTop + 1) - along(nTop)) + 0.5);
    }

    int nWidth;
    int nHeight;
    Bytes pixels;
};

/// Where the label lies in the image.
struct Placement
{
    explicit Placement(const ParcelConfig& config)
        : fCenterX(config.nImageWidth / 2.0 + config.fOffsetX), fCenterY(config.nImageHeight / 2.0 + config.fOffsetY),
          fHalfWidth(config.nLabelWidth / 2.0), fHalfHeight(config.nLabelHeight / 2.0),
          fCos(std::cos(config.fAngle * std::numbers::pi / 180)), fSin(std::sin(config.fAngle * std::numbers::pi / 180))
    {}

    // From label coordinates, whose origin is the label's top left corner, to the nearest image
    // pixel. As y grows downwards, a positive angle turns clockwise: with the centre at (640,
    // 512), a 760 x 520 label and 90 degrees, the corner (0, 0) lands at (900, 132), on the upper
    // right.
    Point ToImage(double x, double y) const
    {
        x -= fHalfWidth;
        y -= fHalfHeight;
        return {static_cast<int32_t>(std::lround(fCenterX + x * fCos - y * fSin)),
                static_cast<int32_t>(std::lround(fCenterY + x * fSin + y * fCos))};
    }

    // The inverse of ToImage, but unrounded, because Sample needs the fractions. Change both
    // together.
    std::pair<double, double> ToLabel(double x, double y) const
    {
        x -= fCenterX;
        y -= fCenterY;
        return {fHalfWidth + x * fCos + y * fSin, fHalfHeight - x * fSin + y * fCos};
    }

    // The sine and cosine are kept because ToLabel runs for every image pixel.
    double fCenterX, fCenterY, fHalfWidth, fHalfHeight, fCos, fSin;
};

/// Prints the symbol with its text below it, and returns where the bars are.
Box PrintCode(Plane& label, const ParcelConfig& config)
{
    const std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    // Warnings rank below ZINT_ERROR and pass. The symbol frees itself when this throws.
    const auto check = [&](int nResult) {
        if (nResult >= ZINT_ERROR)
            throw std::invalid_argument(std::string("simulator: ") + symbol->errtxt);
    };

    symbol->symbology = BARCODE_CODE128;
    check(ZBarcode_Encode(symbol.get(), View(config.text).data(), static_cast<int>(config.text.size())));
    // The symbol's width in modules is known only after encoding. A symbol of 120 modules on a
    // label of 760 pixels gets 380 / 120 = 3 pixels a module; a long text still gets 1, and may
    // then exceed half the label.
    const int nModule = std::max(config.nModuleWidth > 0 ? config.nModuleWidth : label.nWidth / 2 / symbol->width, 1);
    const int nModulesHigh = std::max(label.nHeight / kLabelToBarHeight / nModule, 1);
    // At scale 1 Zint draws a module two pixels wide, hence the half. Scale and height must be set
    // before the bitmap is made.
    symbol->scale = static_cast<float>(nModule) / 2;
    symbol->height = static_cast<float>(nModulesHigh);
    check(ZBarcode_Buffer(symbol.get(), 0));

    // The bitmap also holds the text below the bars, so the height comes from the modules and not
    // from bitmap_height.
    const Box bars{(label.nWidth - symbol->bitmap_width) / 2, label.nHeight / 2, symbol->bitmap_width,
                   nModulesHigh * nModule};
    for (int y = 0; y < symbol->bitmap_height; ++y)
    {
        for (int x = 0; x < symbol->bitmap_width; ++x)
        {
            // The bitmap has three bytes per pixel, and a black one is 0 in the first. Light
            // pixels are skipped, which leaves the paper as it is.
            if (symbol->bitmap[3 * (y * symbol->bitmap_width + x)] == 0)
                label.Fill({bars.x + x, bars.y + y, 1, 1}, config.nInkGrey);
        }
    }
    return bars;
}

/// The corner square, and strokes that stand for the words of an address.
void PrintAddress(Plane& label, const ParcelConfig& config)
{
    // The layout counts in units of a 52nd of the shorter side, 10 pixels for 760 x 520. The last
    // line ends at unit 17, clear of the bars, which start at half the height.
    const int nUnit = std::max(std::min(label.nWidth, label.nHeight) / 52, 1);
    label.Fill({4 * nUnit, 4 * nUnit, 9 * nUnit, 9 * nUnit}, config.nInkGrey);

    // The engine's sequence is fixed by the standard and used without a distribution, so a seed
    // gives the same strokes everywhere. One more draw anywhere would change all strokes after it.
    std::minstd_rand random(config.nSeed);
    for (const int nLine : {4, 8, 12, 16})
    {
        const int nEnd = label.nWidth - (12 + static_cast<int>(random() % 12)) * nUnit;
        for (int x = 17 * nUnit; x < nEnd;)
        {
            // Words are 2 to 7 units long. The last may overrun nEnd, but the margin of at least
            // 12 units keeps it on the label.
            const int nWord = (2 + static_cast<int>(random() % 6)) * nUnit;
            label.Fill({x, nLine * nUnit, nWord, nUnit}, config.nInkGrey);
            x += nWord + 2 * nUnit;
        }
    }
}

/// What the camera sees turn with the label: the label itself, or the box with the label stuck on it.
struct Sheet
{
    Plane plane;
    double fLabelX = 0;  ///< Where the label's top left corner lies on the plane.
    double fLabelY = 0;
};

Sheet StickOnBox(Plane label, const ParcelConfig& config)
{
    if (config.nBoxWidth <= 0 || config.nBoxHeight <= 0)
        return {std::move(label)};

    Sheet sheet{Plane(config.nBoxWidth, config.nBoxHeight, config.nBoxGrey)};
    // Rounded to whole pixels, and the same values go into fLabelX and fLabelY, so the label is
    // copied without resampling and its reported place stays exact.
    const auto nLeft = static_cast<int>(std::lround((config.nBoxWidth - label.nWidth) / 2.0 + config.fBoxOffsetX));
    const auto nTop = static_cast<int>(std::lround((config.nBoxHeight - label.nHeight) / 2.0 + config.fBoxOffsetY));
    for (int y = 0; y < label.nHeight; ++y)
    {
        for (int x = 0; x < label.nWidth; ++x)
            sheet.plane.Fill({nLeft + x, nTop + y, 1, 1}, label.pixels[y * label.nWidth + x]);
    }

    // Runs after the label is on the box, so that paper and ink darken too. With 7 percent the
    // factor is 1 at the top left, 0.965 in the middle and nearly 0.93 at the bottom right.
    const double fFallOff = config.nUnevenLightPercent / 100.0;
    Plane& box = sheet.plane;
    for (int y = 0; y < box.nHeight; ++y)
    {
        for (int x = 0; x < box.nWidth; ++x)
        {
            const double fShade = 1 - fFallOff * (double(x) / box.nWidth + double(y) / box.nHeight) / 2;
            uint8_t& nPixel = box.pixels[y * box.nWidth + x];
            nPixel = static_cast<uint8_t>(std::lround(nPixel * fShade));
        }
    }
    sheet.fLabelX = nLeft;
    sheet.fLabelY = nTop;
    return sheet;
}

// The buffer starts out as the pattern that supplies the noise, and each byte is replaced by its
// finished pixel once it has been used.
Bytes Photograph(const Sheet& sheet, const Placement& placement, const ParcelConfig& config)
{
    Bytes pixels = Pattern(static_cast<size_t>(config.nImageWidth) * config.nImageHeight, config.nSeed);
    uint8_t* pPixel = pixels.data();
    for (int y = 0; y < config.nImageHeight; ++y)
    {
        for (int x = 0; x < config.nImageWidth; ++x, ++pPixel)
        {
            // A pixel's centre lies half a pixel from its corner, whereas Sample puts centres at
            // whole coordinates; hence 0.5 is added here and taken off again below.
            const auto [u, v] = placement.ToLabel(x + 0.5, y + 0.5);
            // Spreads a byte over -nNoise to nNoise: for 3, byte 0 gives -3 and byte 255 gives 255
            // * 7 / 256 - 3 = 3.
            const int nNoise = *pPixel * (2 * config.nNoise + 1) / 256 - config.nNoise;
            const uint8_t nSeen =
                sheet.plane.Sample(u - 0.5 + sheet.fLabelX, v - 0.5 + sheet.fLabelY, config.nBeltGrey);
            *pPixel = std::clamp(nSeen + nNoise, 0, 255);
        }
    }
    return pixels;
}

Bytes Compress(const Parcel& parcel, int nQuality)
{
    const std::unique_ptr<void, decltype(&tjDestroy)> encoder(tjInitCompress(), tjDestroy);
    // The worst-case size is needed because TJFLAG_NOREALLOC forbids the library to replace a
    // buffer that belongs to Bytes. The call then sets nSize to the length really written.
    Bytes buffer(tjBufSize(parcel.nWidth, parcel.nHeight, TJSAMP_GRAY));
    unsigned char* pOut = buffer.data();
    unsigned long nSize = buffer.size();
    if (tjCompress2(encoder.get(), parcel.pixels.data(), parcel.nWidth, 0, parcel.nHeight, TJPF_GRAY, &pOut, &nSize,
                    TJSAMP_GRAY, nQuality, TJFLAG_NOREALLOC) != 0)
        throw std::runtime_error(std::string("simulator: ") + tjGetErrorStr2(encoder.get()));
    return Copy(Slice(buffer, 0, nSize));
}

}  // namespace

Parcel DrawParcel(const ParcelConfig& config)
{
    Plane label(config.nLabelWidth, config.nLabelHeight, config.nPaperGrey);
    PrintAddress(label, config);
    const Box bars = PrintCode(label, config);

    // Places the label's centre, not the box's, so a box offset shifts the box under the label and
    // leaves the true corners alone.
    const Placement placement(config);
    Parcel parcel{config.nImageWidth, config.nImageHeight,
                  Photograph(StickOnBox(std::move(label), config), placement, config)};
    parcel.jpeg = Compress(parcel, config.nJpegQuality);

    const int nRight = bars.x + bars.nWidth;
    const int nBottom = bars.y + bars.nHeight;
    parcel.code.text = config.text;
    parcel.code.corners = {placement.ToImage(bars.x, bars.y), placement.ToImage(nRight, bars.y),
                           placement.ToImage(nRight, nBottom), placement.ToImage(bars.x, nBottom)};
    // In tenths of a degree, wrapped into 0..3599 for negative angles as well: -5.5 gives -55 and
    // then 3545, and 360 gives 0.
    parcel.code.nAngle = static_cast<int32_t>((std::lround(config.fAngle * 10) % 3600 + 3600) % 3600);
    parcel.label = {placement.fCenterX,        placement.fCenterY,        2 * placement.fHalfWidth,
                    2 * placement.fHalfHeight, parcel.code.nAngle / 10.0, 0.99};
    return parcel;
}

Result ResultFor(const Parcel& parcel, uint16_t nEventId)
{
    Result result{.nEventId = nEventId,
                  .nWidth = static_cast<uint16_t>(parcel.nWidth),
                  .nHeight = static_cast<uint16_t>(parcel.nHeight),
                  .nWholeFlag = 1,
                  .codes = {parcel.code},
                  .image = parcel.jpeg};
    if (nEventId == message::kCodesWithWaybills || nEventId == message::kLongCodesWithOcr)
        result.waybills = {parcel.label};
    return result;
}

}  // namespace sim
