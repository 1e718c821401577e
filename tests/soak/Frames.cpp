/*
 * Makes test frames that can be checked without a record of what was sent. The image follows from
 * the reader and parcel numbers alone, and the code carries both, the channel and a checksum.
 * Judging parses the code, compares the checksum and, if that differs, rebuilds the image to tell
 * missing data from wrong data.
 */
#include "soak/Frames.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <zlib.h>

namespace soak {
namespace {

constexpr uint16_t kWidth = 256;
// Serves both printing and scanning. Scanning takes at most two digits for the reader, so its
// number must stay below 100.
constexpr const char* kCodeFormat = "R%02u C%u P%010u S%08lx.";

sim::Bytes MakeImage(unsigned nReader, uint32_t nParcel)
{
    // Seeds differ between readers numbered below 16. Judge() relies on equal arguments giving an
    // equal image.
    std::minstd_rand random(nParcel * 16 + nReader + 1);
    random.discard(2);
    const size_t nRows = nParcel % 100 == 99 ? 10'000 : 40 + random() % 800;  // Now and then beyond every buffer.
    sim::Bytes image(nRows * kWidth);
    for (size_t nRow = 0; nRow < nRows; ++nRow)
        std::fill_n(image.begin() + nRow * kWidth, kWidth, 1 + random() % 255);
    return image;
}

unsigned long Checksum(sim::ByteView image)
{
    return crc32_z(0, image.data(), image.size());
}

bool DiffersOnlyByZeros(sim::ByteView received, sim::ByteView sent)
{
    // Ranges of different length are unequal, so a shortened image does not pass as holed.
    return std::ranges::equal(received, sent, [](uint8_t nGot, uint8_t nSent) { return nGot == 0 || nGot == nSent; });
}

}  // namespace

sim::Result MakeFrame(unsigned nReader, unsigned nChannel, uint32_t nParcel)
{
    sim::Result result{.nChannel = static_cast<uint16_t>(nChannel), .nFrame = nParcel, .nWidth = kWidth};
    result.image = MakeImage(nReader, nParcel);
    result.nHeight = static_cast<uint16_t>(result.image.size() / kWidth);
    char code[64];
    std::snprintf(code, sizeof code, kCodeFormat, nReader, nChannel, nParcel, Checksum(result.image));
    result.codes = {{code}};
    return result;
}

Judgement Judge(unsigned nReader, const uint8_t* pImage, const ZQ_LYNSOR_CODEREADER_FRAME_INFO& frame)
{
    const ZQ_LYNSOR_CODE_INFO& first = frame.pstCodeList->stCode[0];
    // The explicit length keeps zero bytes in the string, where the search below finds them. A
    // code count other than one leaves it empty.
    const std::string code(first.chCode, frame.pstCodeList->nCodeNum == 1 ? first.nLen : 0);
    if (code.empty() || code.find('\0') != std::string::npos)
        return {Verdict::Holed, 0};

    unsigned nNamedReader = 0;
    unsigned nChannel = 0;
    uint32_t nParcel = 0;
    unsigned long nChecksum = 0;
    if (std::sscanf(code.c_str(), kCodeFormat, &nNamedReader, &nChannel, &nParcel, &nChecksum) != 4 ||
        nNamedReader != nReader || nChannel != frame.nChannelID)
        return {Verdict::Wrong, nParcel};

    const sim::ByteView image(pImage, frame.nFrameLen);
    if (Checksum(image) == nChecksum)
        return {Verdict::Whole, nParcel};
    return {DiffersOnlyByZeros(image, MakeImage(nReader, nParcel)) ? Verdict::Holed : Verdict::Wrong, nParcel};
}

}  // namespace soak
