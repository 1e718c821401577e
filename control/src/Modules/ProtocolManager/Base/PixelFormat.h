// What a GigE Vision pixel-format code says about a frame.
#pragma once

#include <cstdint>

namespace nsZqLynsor {

/// One of the devices' own variants of a standard format: its code with bit 31 added.
bool IsCustomPixelFormat(uint32_t nFormat);

/// A colour format other than 3-byte RGB or BGR.
bool IsRgbConversionFormat(uint32_t nFormat);

bool IsMonoHighBitFormat(uint32_t nFormat);
bool IsBayerFormat(uint32_t nFormat);

/// An unknown format counts three bytes for each pixel.
uint64_t GetFrameSize(uint32_t nFormat, uint32_t nWidth, uint32_t nHeight);

}  // namespace nsZqLynsor
