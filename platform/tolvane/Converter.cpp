/*
 * Turns a frame of a listed pixel type into gapless rows of grey or BGR bytes. Convert looks up
 * the type, checks the data length, and then runs up to two stages: KeepTopBits cuts deeper
 * samples to 8 bits, and ToBgr makes colour out of them. The depth stage must come first, since
 * the colour functions read one byte per sample. Each stage has its own buffer and is skipped when
 * not needed, so Mono8 and BGR8 frames pass through without a copy.
 */
#include "tolvane/Converter.h"

#include "ZqLynsor.h"
#include "tolvane/PixelTypes.h"

namespace tolvane {
namespace {

// Null for an unknown type and also for a listed one that holds no picture, so both end as
// unsupported.
const MediaPixelType* FindType(int32_t nMediaType)
{
    for (const MediaPixelType& type : kMediaPixelTypes)
    {
        if (type.nMediaType == nMediaType && type.layout != Layout::NoPicture)
            return &type;
    }
    return nullptr;
}

size_t SamplesPerPixel(Layout layout)
{
    switch (layout)
    {
    // Two pixels share one U and one V: four bytes for two pixels, hence two for each.
    case Layout::Uyvy:
    case Layout::Yuyv:
        return 2;
    case Layout::Rgb:
    case Layout::Bgr:
    case Layout::RgbPlanes:
        return 3;
    case Layout::Rgba:
    case Layout::Bgra:
        return 4;
    default:
        return 1;
    }
}

size_t StoredSize(Depth depth, size_t nSamples)
{
    // Rounds down for an odd count: 3 samples need 4 bytes, and KeepTopBits reads the third one
    // from byte 3, the last of them.
    if (depth == Depth::Packed)
        return nSamples * 3 / 2;
    return depth == Depth::Bits8 ? nSamples : nSamples * 2;
}

void KeepTopBits(const uint8_t* pSource, Depth depth, std::span<uint8_t> samples)
{
    if (depth == Depth::Packed)
    {
        // Samples 0, 1, 2 and 3 come from bytes 0, 2, 3 and 5. The middle byte of each three holds
        // only low bits and is skipped, which is why 10-bit and 12-bit packing need no
        // distinction.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = pSource[i / 2 * 3 + i % 2 * 2];
        return;
    }
    // The shift brings the largest sample to 255: 1023 >> 2, 4095 >> 4 and 65535 >> 8. The cap
    // below matters when a word has bits set above its depth, which would otherwise wrap in the
    // cast.
    const int nShift = depth == Depth::Bits10 ? 2 : depth == Depth::Bits12 ? 4 : 8;
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint8_t>(std::min((pSource[2 * i] | pSource[2 * i + 1] << 8) >> nShift, 255));
}

// Returns the position after the pixel, so that callers can write on from there. The clamp is
// needed because the YUV sums can leave the range of a byte.
uint8_t* PutBgr(uint8_t* pOut, int nBlue, int nGreen, int nRed)
{
    for (const int nValue : {nBlue, nGreen, nRed})
        *pOut++ = static_cast<uint8_t>(std::clamp(nValue, 0, 255));
    return pOut;
}

/// The neighbours of a position. At an edge the inner one counts twice, which keeps the colour pattern.
std::pair<size_t, size_t> Neighbours(size_t nPosition, size_t nSize)
{
    // In a row of 4, position 0 gets 1 twice and position 3 gets 2 twice. With a size of 1 the
    // position is its own neighbour; a size of 0 would wrap and must not get here.
    const size_t nBefore = nPosition > 0 ? nPosition - 1 : std::min<size_t>(1, nSize - 1);
    return {nBefore, nPosition + 1 < nSize ? nPosition + 1 : nBefore};
}

/// Red lies in the columns and rows of the given parities, blue in the others.
void InterpolateBayer(const uint8_t* pSamples, size_t nWidth, size_t nHeight, size_t nRedX, size_t nRedY, uint8_t* pOut)
{
    for (size_t y = 0; y < nHeight; ++y)
    {
        const auto [nUp, nDown] = Neighbours(y, nHeight);
        const uint8_t* pUp = pSamples + nUp * nWidth;
        const uint8_t* pRow = pSamples + y * nWidth;
        const uint8_t* pDown = pSamples + nDown * nWidth;
        const bool bRedRow = y % 2 == nRedY;
        for (size_t x = 0; x < nWidth; ++x)
        {
            const auto [nLeft, nRight] = Neighbours(x, nWidth);
            const int nAcross = pRow[nLeft] + pRow[nRight];
            const int nAlong = pUp[x] + pDown[x];
            const int nCorners = pUp[nLeft] + pUp[nRight] + pDown[nLeft] + pDown[nRight];

            // Green is where exactly one of column and row has red's parity. With red at 0,0 the
            // pixel at 1,0 is green and the one at 1,1 is blue.
            const bool bGreenSite = (x % 2 == nRedX) != bRedRow;
            const int nGreen = bGreenSite ? pRow[x] : (nAcross + nAlong + 2) / 4;
            // The row colour is red in red rows and blue in the others. Beside a green pixel it
            // lies left and right, and the other colour above and below; at a red or blue pixel
            // the other colour lies on the four corners. The added 1 or 2 rounds the mean.
            const int nRowColour = bGreenSite ? (nAcross + 1) / 2 : pRow[x];
            const int nOtherColour = bGreenSite ? (nAlong + 1) / 2 : (nCorners + 2) / 4;
            pOut = PutBgr(pOut, bRedRow ? nOtherColour : nRowColour, nGreen, bRedRow ? nRowColour : nOtherColour);
        }
    }
}

/// BT.601 over the full range of values, in 16-bit fixed point.
void ConvertYuv(const uint8_t* pSamples, size_t nPixels, size_t nLumaOffset, uint8_t* pOut)
{
    // Chroma takes the bytes that luma leaves: it starts at byte 1 when luma starts at 0, and the
    // other way round.
    const uint8_t* pChroma = pSamples + 1 - nLumaOffset;
    // Lives outside the loop so that an unpaired last pixel reuses the V of the pair before it; a
    // single pixel keeps the neutral 0.
    int nV = 0;
    for (size_t i = 0; i < nPixels; ++i)
    {
        const size_t nPair = i - i % 2;
        const int nU = pChroma[2 * nPair] - 128;
        if (nPair + 1 < nPixels)  // A last pixel without a partner has no V of its own.
            nV = pChroma[2 * nPair + 2] - 128;
        // The added 0x8000 is one half, so the shifts round. A Y of 100 with a V byte of 138 gives
        // a red of 114.
        const int nY = (pSamples[2 * i + nLumaOffset] << 16) + 0x8000;
        pOut = PutBgr(pOut, (nY + 116130 * nU) >> 16, (nY - 22554 * nU - 46802 * nV) >> 16, (nY + 91881 * nV) >> 16);
    }
}

// One pointer per colour and a common step cover both interleaved pixels and planes. A step of 4
// passes over alpha.
void Reorder(const uint8_t* pBlue, const uint8_t* pGreen, const uint8_t* pRed, size_t nStep, size_t nPixels,
             uint8_t* pOut)
{
    for (size_t i = 0; i < nPixels; ++i)
        pOut = PutBgr(pOut, pBlue[i * nStep], pGreen[i * nStep], pRed[i * nStep]);
}

void ToBgr(const uint8_t* pSamples, Layout layout, size_t nWidth, size_t nHeight, uint8_t* pOut)
{
    const size_t nPixels = nWidth * nHeight;
    switch (layout)
    {
    case Layout::BayerRG:
        return InterpolateBayer(pSamples, nWidth, nHeight, 0, 0, pOut);
    case Layout::BayerGR:
        return InterpolateBayer(pSamples, nWidth, nHeight, 1, 0, pOut);
    case Layout::BayerGB:
        return InterpolateBayer(pSamples, nWidth, nHeight, 0, 1, pOut);
    case Layout::BayerBG:
        return InterpolateBayer(pSamples, nWidth, nHeight, 1, 1, pOut);
    case Layout::Yuyv:
        return ConvertYuv(pSamples, nPixels, 0, pOut);
    case Layout::Uyvy:
        return ConvertYuv(pSamples, nPixels, 1, pOut);
    case Layout::RgbPlanes:
        // The planes follow each other as red, green and blue, each nPixels long.
        return Reorder(pSamples + 2 * nPixels, pSamples + nPixels, pSamples, 1, nPixels, pOut);
    case Layout::Rgb:
    case Layout::Rgba:
        return Reorder(pSamples + 2, pSamples + 1, pSamples, SamplesPerPixel(layout), nPixels, pOut);
    // Convert keeps grey and BGR away from here, so this serves BGRA.
    default:
        return Reorder(pSamples, pSamples + 1, pSamples + 2, SamplesPerPixel(layout), nPixels, pOut);
    }
}

}  // namespace

uint32_t CConverter::Convert(const ZQ_QRN_SAVE_PARAM& source, Picture& picture)
{
    const MediaPixelType* pType = FindType(source.enPixelType);
    if (!pType)
        return ZQ_LYNSOR_E_SUPPORT;

    // Every pixel takes a byte at least, so the first test keeps the products below from wrapping.
    const size_t nPixels = size_t{source.nWidth} * source.nHeight;
    if (!source.pData || nPixels == 0 || nPixels > source.nDataLen)
        return ZQ_LYNSOR_E_PARAMETER;
    const size_t nSamples = nPixels * SamplesPerPixel(pType->layout);
    if (StoredSize(pType->depth, nSamples) > source.nDataLen)
        return ZQ_LYNSOR_E_PARAMETER;

    // Starts at the source; each stage below reads from pPixels and then points it at its own
    // output.
    picture = {source.pData, source.nWidth, source.nHeight, pType->layout == Layout::Grey ? 1u : 3u};
    if (pType->depth != Depth::Bits8)
    {
        if (!m_samples.Reserve(nSamples))
            return ZQ_LYNSOR_E_RESOURCE;
        KeepTopBits(picture.pPixels, pType->depth, m_samples.Bytes().first(nSamples));
        picture.pPixels = m_samples.Data();
    }
    if (pType->layout != Layout::Grey && pType->layout != Layout::Bgr)
    {
        if (!m_colour.Reserve(nPixels * 3))
            return ZQ_LYNSOR_E_RESOURCE;
        // The output needs a buffer apart from the samples: it can be three times as large, and
        // Bayer interpolation still reads rows above the current one.
        ToBgr(picture.pPixels, pType->layout, source.nWidth, source.nHeight, m_colour.Data());
        picture.pPixels = m_colour.Data();
    }
    return ZQ_LYNSOR_OK;
}

}  // namespace tolvane
