// Between interleaved channels and separate planes. An interleaved plane's width counts pixels, its step elements.
#pragma once

#include "Modules/Algorithm/WaybillEngine/Primitives/Plane.h"

namespace nsWaybill {

/// N planes that share one step.
template <typename T, size_t N>
struct Planes
{
    // The planes are not owned, and their size is not stored: it comes with each call, from the
    // interleaved side in ZQB_Split and ZQB_Merge.
    std::array<T*, N> pData;
    int32_t nStep;

    Plane<T> Channel(size_t i, Size size) const { return {pData[i], nStep, size.nWidth, size.nHeight}; }
};

template <typename T>
uint32_t ZQB_CheckImageC2(Plane<T> image)
{
    return CheckPlane(image, 2);
}

template <typename T>
uint32_t ZQB_CheckImageC3(Plane<T> image)
{
    return CheckPlane(image, 3);
}

template <typename T, size_t N>
uint32_t ZQB_CheckPlanes(const Planes<T, N>& planes, Size size)
{
    // Step and size are common to the planes, so checking the first one covers the others once
    // none is null.
    return std::ranges::count(planes.pData, nullptr) != 0 ? ZQB_E_NULL : CheckPlane(planes.Channel(0, size));
}

/// Luma, then two chroma planes of half its width and height.
inline uint32_t ZQB_CheckPlanes420(const std::array<const uint8_t*, 3>& pData, const std::array<int32_t, 3>& nSteps,
                                   Size size)
{
    // The order decides which error is reported when several apply. An image of 640 x 480 needs a
    // luma step of at least 640 and chroma steps of at least 320.
    return FirstFailure(
        {Require(std::ranges::count(pData, nullptr) == 0, ZQB_E_NULL),
         Require(!size.Empty() && size.nWidth % 2 == 0 && size.nHeight % 2 == 0, ZQB_E_PLANE_SIZE),
         Require(nSteps[0] >= size.nWidth && std::min(nSteps[1], nSteps[2]) >= size.nWidth / 2, ZQB_E_PLANE_STEP)});
}

/// Calls move(interleaved element, planar element) for each channel of each pixel.
template <typename I, typename P, size_t N, typename Move>
void ForEachChannel(Plane<I> interleaved, const Planes<P, N>& planes, Move move)
{
    for (size_t i = 0; i < N; ++i)
    {
        const Plane<P> channel = planes.Channel(i, interleaved.GetSize());
        for (int32_t y = 0; y < channel.nHeight; ++y)
        {
            // Channel i of pixel x is element N * x + i of the row: with three channels, channel 1
            // of pixel 2 is element 7.
            for (int32_t x = 0; x < channel.nWidth; ++x)
                move(interleaved.Row(y)[N * x + i], channel.Row(y)[x]);
        }
    }
}

template <typename T, size_t N>
uint32_t ZQB_Split(Plane<const T> src, const Planes<T, N>& dst)
{
    // Both sides are checked before the first element moves, so a failure leaves the destination
    // untouched.
    if (const uint32_t nRet = FirstFailure({CheckPlane(src, N), ZQB_CheckPlanes(dst, src.GetSize())}))
        return nRet;
    ForEachChannel(src, dst, [](T interleaved, T& planar) { planar = interleaved; });
    return ZQB_OK;
}

template <typename T, size_t N>
uint32_t ZQB_Merge(const Planes<const T, N>& src, Plane<T> dst)
{
    if (const uint32_t nRet = FirstFailure({ZQB_CheckPlanes(src, dst.GetSize()), CheckPlane(dst, N)}))
        return nRet;
    // The interleaved side goes first here too, although it is now the destination.
    ForEachChannel(dst, src, [](T& interleaved, T planar) { interleaved = planar; });
    return ZQB_OK;
}

// These are pointers to instances with a fixed channel count, so the caller names T instead of
// having it deduced.
template <typename T>
inline constexpr auto ZQB_CheckPlanes2 = ZQB_CheckPlanes<T, 2>;
template <typename T>
inline constexpr auto ZQB_CheckPlanes3 = ZQB_CheckPlanes<T, 3>;
template <typename T>
inline constexpr auto ZQB_SplitC3 = ZQB_Split<T, 3>;
template <typename T>
inline constexpr auto ZQB_MergeC3 = ZQB_Merge<T, 3>;
inline constexpr auto ZQB_SplitC2 = ZQB_Split<uint8_t, 2>;
inline constexpr auto ZQB_MergeC2 = ZQB_Merge<uint8_t, 2>;

}  // namespace nsWaybill
