#pragma once

#include <cstdint>
#include <span>

/// The size of the file that WriteBmp makes.
uint64_t BmpFileSize(uint32_t nWidth, uint32_t nHeight, uint32_t nBytesPerPixel);

/// Writes a picture of grey (1 byte a pixel) or of blue, green and red (3 bytes), whose rows follow one another from
/// the top, as a BMP file. False, with nothing written, when the output is too small.
bool WriteBmp(const uint8_t* pPixels, uint32_t nWidth, uint32_t nHeight, uint32_t nBytesPerPixel,
              std::span<uint8_t> output);
