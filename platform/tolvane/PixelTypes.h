// The media library's pixel types, and the GigE Vision pixel formats that they stand for.
#pragma once

#include <cstdint>

namespace tolvane {

/// How one sample is stored.
enum class Depth
{
    Bits8,
    Bits10,  ///< The low bits of a little-endian 16-bit word, as are the next two.
    Bits12,
    Bits16,
    Packed,  ///< Two samples in three bytes, their low bits in the middle one; pairs run on across rows.
};

/// How samples make pixels.
enum class Layout
{
    Grey,
    BayerGR,
    BayerRG,
    BayerGB,
    BayerBG,
    Uyvy,
    Yuyv,
    Rgb,
    Bgr,
    Rgba,
    Bgra,
    RgbPlanes,
    NoPicture,
};

struct MediaPixelType
{
    uint32_t nPixelFormat;
    int32_t nMediaType;
    Depth depth;
    Layout layout;
};

constexpr int32_t kMediaMono8 = 0;
constexpr int32_t kMediaRgb8 = 27;

inline constexpr MediaPixelType kMediaPixelTypes[] = {
    {0x01080001, 0, Depth::Bits8, Layout::Grey},        // Mono8
    {0x01100003, 1, Depth::Bits10, Layout::Grey},       // Mono10
    {0x01100005, 2, Depth::Bits12, Layout::Grey},       // Mono12
    {0x010C0004, 3, Depth::Packed, Layout::Grey},       // Mono10Packed
    {0x010C0006, 4, Depth::Packed, Layout::Grey},       // Mono12Packed
    {0x01080008, 5, Depth::Bits8, Layout::BayerGR},     // BayerGR8
    {0x01080009, 6, Depth::Bits8, Layout::BayerRG},     // BayerRG8
    {0x0108000A, 7, Depth::Bits8, Layout::BayerGB},     // BayerGB8
    {0x0108000B, 8, Depth::Bits8, Layout::BayerBG},     // BayerBG8
    {0x0110000E, 9, Depth::Bits10, Layout::BayerGB},    // BayerGB10
    {0x010C0028, 10, Depth::Packed, Layout::BayerGB},   // BayerGB10Packed
    {0x0110000F, 11, Depth::Bits10, Layout::BayerBG},   // BayerBG10
    {0x010C0029, 12, Depth::Packed, Layout::BayerBG},   // BayerBG10Packed
    {0x0110000D, 13, Depth::Bits10, Layout::BayerRG},   // BayerRG10
    {0x010C0027, 14, Depth::Packed, Layout::BayerRG},   // BayerRG10Packed
    {0x0110000C, 15, Depth::Bits10, Layout::BayerGR},   // BayerGR10
    {0x010C0026, 16, Depth::Packed, Layout::BayerGR},   // BayerGR10Packed
    {0x01100012, 17, Depth::Bits12, Layout::BayerGB},   // BayerGB12
    {0x010C002C, 18, Depth::Packed, Layout::BayerGB},   // BayerGB12Packed
    {0x01100013, 19, Depth::Bits12, Layout::BayerBG},   // BayerBG12
    {0x010C002D, 20, Depth::Packed, Layout::BayerBG},   // BayerBG12Packed
    {0x01100011, 21, Depth::Bits12, Layout::BayerRG},   // BayerRG12
    {0x010C002B, 22, Depth::Packed, Layout::BayerRG},   // BayerRG12Packed
    {0x01100010, 23, Depth::Bits12, Layout::BayerGR},   // BayerGR12
    {0x010C002A, 24, Depth::Packed, Layout::BayerGR},   // BayerGR12Packed
    {0x0210001F, 25, Depth::Bits8, Layout::Uyvy},       // YUV422Packed
    {0x02100032, 26, Depth::Bits8, Layout::Yuyv},       // YUV422_YUYV_Packed
    {0x02180014, 27, Depth::Bits8, Layout::Rgb},        // RGB8Packed
    {0x02180015, 30, Depth::Bits8, Layout::Bgr},        // BGR8Packed
    {0x02200016, 31, Depth::Bits8, Layout::Rgba},       // RGBA8Packed
    {0x02200017, 32, Depth::Bits8, Layout::Bgra},       // BGRA8Packed
    {0x026000C0, 33, Depth::Bits8, Layout::NoPicture},  // Coord3D_ABC32f
    {0x01100007, 44, Depth::Bits16, Layout::Grey},      // Mono16
    {0x02300033, 45, Depth::Bits16, Layout::Rgb},       // RGB16Packed
    {0x0110002E, 50, Depth::Bits16, Layout::BayerGR},   // BayerGR16
    {0x0110002F, 51, Depth::Bits16, Layout::BayerRG},   // BayerRG16
    {0x01100030, 52, Depth::Bits16, Layout::BayerGB},   // BayerGB16
    {0x01100031, 53, Depth::Bits16, Layout::BayerBG},   // BayerBG16
    {0x02180021, 54, Depth::Bits8, Layout::RgbPlanes},  // RGB8Planar
};

}  // namespace tolvane
