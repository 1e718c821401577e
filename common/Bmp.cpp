/*
 * Lays out an uncompressed BMP in the caller's buffer: file header, info header, a palette for
 * one-byte pixels, then the rows. The size calculation and the writer share their helpers, so both
 * agree on the layout.
 */
#include "common/Bmp.h"

#include "common/ByteWriter.h"

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

uint32_t PaletteEntries(uint32_t nBytesPerPixel)
{
    return nBytesPerPixel == 1 ? 256 : 0;
}

uint32_t PixelOffset(uint32_t nBytesPerPixel)
{
    return kFileHeaderSize + kInfoHeaderSize + 4 * PaletteEntries(nBytesPerPixel);
}

uint64_t PaddedRowSize(uint32_t nWidth, uint32_t nBytesPerPixel)
{
    // Rounds up to a multiple of 4, as BMP rows require: 5 pixels of 3 bytes take 15 bytes, and
    // (15 + 3) / 4 * 4 is 16.
    return (uint64_t{nWidth} * nBytesPerPixel + 3) / 4 * 4;
}

}  // namespace

uint64_t BmpFileSize(uint32_t nWidth, uint32_t nHeight, uint32_t nBytesPerPixel)
{
    return PixelOffset(nBytesPerPixel) + PaddedRowSize(nWidth, nBytesPerPixel) * nHeight;
}

bool WriteBmp(const uint8_t* pPixels, uint32_t nWidth, uint32_t nHeight, uint32_t nBytesPerPixel,
              std::span<uint8_t> output)
{
    const uint64_t nFileSize = BmpFileSize(nWidth, nHeight, nBytesPerPixel);
    // The header holds the file size in 32 bits.
    if (nFileSize > output.size() || nFileSize > UINT32_MAX)
        return false;

    ByteWriter out(output);
    out.Text("BM", 2).U32Le(static_cast<uint32_t>(nFileSize)).Zeros(4).U32Le(PixelOffset(nBytesPerPixel));
    out.U32Le(kInfoHeaderSize).U32Le(nWidth).U32Le(nHeight).U16Le(1).U16Le(static_cast<uint16_t>(8 * nBytesPerPixel));
    out.Zeros(24);  // No compression; image size, resolution and colour counts are left to the reader.
    // Entry 0x80 becomes 0x808080, with blue, green and red equal.
    for (uint32_t nGrey = 0; nGrey < PaletteEntries(nBytesPerPixel); ++nGrey)
        out.U32Le(nGrey * 0x010101);

    const size_t nRowSize = size_t{nWidth} * nBytesPerPixel;
    const size_t nPadding = PaddedRowSize(nWidth, nBytesPerPixel) - nRowSize;
    // A positive height means bottom-up rows, so the last source row goes first.
    for (size_t nRow = nHeight; nRow-- > 0;)
        out.Bytes({pPixels + nRow * nRowSize, nRowSize}).Zeros(nPadding);
    return true;
}
