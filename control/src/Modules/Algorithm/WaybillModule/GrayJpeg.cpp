#include "Modules/Algorithm/WaybillModule/GrayJpeg.h"

#include "ZqLynsor.h"

#include <memory>
#include <turbojpeg.h>
#include <vector>

using nsWaybill::Size;

namespace {

using Codec = std::unique_ptr<void, decltype(&tjDestroy)>;

std::optional<Size> ReadHeader(const Codec& codec, std::span<const uint8_t> jpeg)
{
    Size size{};
    int nSubsampling = 0, nColourSpace = 0;
    const int nRet = tjDecompressHeader3(codec.get(), jpeg.data(), jpeg.size(), &size.nWidth, &size.nHeight,
                                         &nSubsampling, &nColourSpace);
    // A stream of tables alone succeeds without a size.
    return nRet == 0 && !size.Empty() ? std::optional(size) : std::nullopt;
}

}  // namespace

std::optional<Size> ReadJpgSize(std::span<const uint8_t> jpeg)
{
    const Codec codec(tjInitDecompress(), tjDestroy);
    return codec ? ReadHeader(codec, jpeg) : std::nullopt;
}

uint32_t DecodeJpgToGray(std::span<const uint8_t> jpeg, Size size, std::span<uint8_t> gray)
{
    const Codec codec(tjInitDecompress(), tjDestroy);
    if (!codec)
        return ZQ_LYNSOR_E_RESOURCE;
    if (ReadHeader(codec, jpeg) != size || size.Area() > gray.size())
        return ZQ_LYNSOR_E_PARAMETER;

    // A warning fails the call in any case; the flag only spares the rest of the work.
    if (tjDecompress2(codec.get(), jpeg.data(), jpeg.size(), gray.data(), size.nWidth, 0, size.nHeight, TJPF_GRAY,
                      TJFLAG_STOPONWARNING) != 0)
        return ZQ_LYNSOR_E_PARAMETER;
    return ZQ_LYNSOR_OK;
}

bool DecodesToGray(std::span<const uint8_t> jpeg, Size size)
{
    const Codec codec(tjInitDecompress(), tjDestroy);
    if (!codec || ReadHeader(codec, jpeg) != size)
        return false;

    // The whole stream is read whatever the scale, so a damaged or short one fails here as it would at full size.
    constexpr tjscalingfactor kEighth = {1, 8};
    const Size small = {TJSCALED(size.nWidth, kEighth), TJSCALED(size.nHeight, kEighth)};
    std::vector<uint8_t> gray(small.Area());
    return tjDecompress2(codec.get(), jpeg.data(), jpeg.size(), gray.data(), small.nWidth, 0, small.nHeight, TJPF_GRAY,
                         TJFLAG_STOPONWARNING) == 0;
}

uint64_t GrayJpgBound(Size size)
{
    return tjBufSize(size.nWidth, size.nHeight, TJSAMP_GRAY);
}

uint32_t EncodeGrayToJpg(nsWaybill::ConstPlane8u gray, int32_t nQuality, std::span<uint8_t> jpeg, size_t& nLength)
{
    if (nQuality < 1 || nQuality > 100 || jpeg.size() < GrayJpgBound(gray.GetSize()))
        return ZQ_LYNSOR_E_PARAMETER;
    const Codec codec(tjInitCompress(), tjDestroy);
    if (!codec)
        return ZQ_LYNSOR_E_RESOURCE;

    uint8_t* pOut = jpeg.data();
    unsigned long nSize = jpeg.size();
    if (tjCompress2(codec.get(), gray.pData, gray.nWidth, gray.nStep, gray.nHeight, TJPF_GRAY, &pOut, &nSize,
                    TJSAMP_GRAY, nQuality, TJFLAG_NOREALLOC) != 0)
        return ZQ_LYNSOR_E_PARAMETER;
    nLength = nSize;
    return ZQ_LYNSOR_OK;
}
