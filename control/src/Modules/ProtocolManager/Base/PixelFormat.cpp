#include "Modules/ProtocolManager/Base/PixelFormat.h"

namespace nsZqLynsor {
namespace {

constexpr uint32_t kCustomBit = 0x80000000;

enum class Family
{
    Other,
    MonoHighBit,
    Bayer,
    Yuv,
    Rgba,
};

/// A run of consecutive codes.
struct Formats
{
    uint32_t nFirst;
    uint32_t nLast;
    uint32_t nBitsPerPixel;
    Family family = Family::Other;
    bool bHasCustomVariant = false;
};

constexpr uint32_t kDefaultBitsPerPixel = 24;

constexpr Formats kFormats[] = {
    {0x01080001, 0x01080001, 8, Family::Other, true},
    {0x01080008, 0x0108000B, 8, Family::Bayer, true},
    {0x01080046, 0x01080046, 8, Family::Bayer, true},
    {0x010C0004, 0x010C0004, 12, Family::MonoHighBit, true},
    {0x010C0006, 0x010C0006, 12, Family::MonoHighBit, true},
    {0x010C0026, 0x010C002D, 12, Family::Bayer, true},
    {0x01100003, 0x01100003, 16, Family::MonoHighBit, true},
    {0x01100005, 0x01100005, 16, Family::MonoHighBit, true},
    {0x01100007, 0x01100007, 16, Family::MonoHighBit, true},
    {0x0110000C, 0x01100013, 16, Family::Bayer, true},
    {0x0110002E, 0x01100031, 16, Family::Bayer},
    {0x012000BD, 0x012000BD, 32},
    {0x012000BF, 0x012000BF, 32},
    {0x0210001F, 0x0210001F, 16, Family::Yuv, true},
    {0x02100032, 0x02100032, 16, Family::Yuv, true},
    {0x02180014, 0x02180015, 24, Family::Other, true},
    {0x02200016, 0x02200017, 32, Family::Rgba, true},
    {0x022800C2, 0x022800C2, 64},
    {0x02300033, 0x02300033, kDefaultBitsPerPixel, Family::Other, true},
    {0x0230004B, 0x0230004B, kDefaultBitsPerPixel, Family::Other, true},
    {0x023000B9, 0x023000B9, 48},
    {0x02400051, 0x02400051, 64, Family::Other, true},
    {0x02400064, 0x02400064, 64, Family::Other, true},
    {0x026000C0, 0x026000C0, 96},
    {0x81203005, 0x81203006, 32},
    {0x82403002, 0x82403004, 64},
    {0x82603001, 0x82603001, 96},
};

Formats Find(uint32_t nFormat)
{
    for (const Formats& formats : kFormats)
        if (nFormat >= formats.nFirst && nFormat <= formats.nLast)
            return formats;
    return {nFormat, nFormat, kDefaultBitsPerPixel};
}

}  // namespace

bool IsCustomPixelFormat(uint32_t nFormat)
{
    return (nFormat & kCustomBit) != 0 && Find(nFormat & ~kCustomBit).bHasCustomVariant;
}

bool IsRgbConversionFormat(uint32_t nFormat)
{
    const Family family = Find(nFormat).family;
    return family == Family::Bayer || family == Family::Yuv || family == Family::Rgba;
}

bool IsMonoHighBitFormat(uint32_t nFormat)
{
    return Find(nFormat).family == Family::MonoHighBit;
}

bool IsBayerFormat(uint32_t nFormat)
{
    return Find(nFormat).family == Family::Bayer;
}

uint64_t GetFrameSize(uint32_t nFormat, uint32_t nWidth, uint32_t nHeight)
{
    const uint32_t nStandardFormat = IsCustomPixelFormat(nFormat) ? nFormat & ~kCustomBit : nFormat;
    return uint64_t{nWidth} * nHeight * Find(nStandardFormat).nBitsPerPixel / 8;
}

}  // namespace nsZqLynsor
