#pragma once

#include "simulator/Messages.h"

namespace sim {

/// A label on a dark belt, alone or stuck on a box. The defaults keep the label within the waybill step's default
/// ratios to its code.
struct ParcelConfig
{
    std::string text = "ZQ0123456789";  ///< Encoded as Code 128.
    double fAngle = 0;                  ///< Degrees, clockwise as the image shows it.
    int nImageWidth = 1280;
    int nImageHeight = 1024;
    double fOffsetX = 0;  ///< Of the label's centre from the image's.
    double fOffsetY = 0;
    int nLabelWidth = 760;
    int nLabelHeight = 520;
    int nModuleWidth = 0;  ///< Of the thinnest bar; 0: as wide as leaves the code under half the label's width.

    uint8_t nBeltGrey = 25;
    uint8_t nInkGrey = 50;
    uint8_t nPaperGrey = 225;

    /// The box turns with its label; without a width and a height there is none, and the label lies on the belt.
    int nBoxWidth = 0;
    int nBoxHeight = 0;
    double fBoxOffsetX = 0;  ///< Of the label's centre from the box's, along the label's sides.
    double fBoxOffsetY = 0;
    uint8_t nBoxGrey = 140;
    /// The light falls off by this much across the box, from its top left corner to its bottom right one.
    int nUnevenLightPercent = 7;

    int nNoise = 3;  ///< Each pixel is off by up to this much.
    uint32_t nSeed = 1;
    int nJpegQuality = 85;
};

struct Parcel
{
    int nWidth = 0;
    int nHeight = 0;
    Bytes pixels;  ///< 8-bit grey, before compression.
    Bytes jpeg;
    Code code;      ///< The true corners, clockwise from the upright symbol's top left, and the angle in 0..3599.
    Waybill label;  ///< The true box.
};

/// The upright label has a solid square in its top left corner, by which a test can tell how a cut-out is turned.
Parcel DrawParcel(const ParcelConfig& config = {});

/// The message that a reader sends for the parcel; the label's box is in it if the event has room for one.
Result ResultFor(const Parcel& parcel, uint16_t nEventId = message::kCodes);

}  // namespace sim
