#pragma once

#include "Modules/Algorithm/WaybillEngine/Primitives/Status.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace nsWaybill {

struct Size
{
    int32_t nWidth;
    int32_t nHeight;

    bool Empty() const { return nWidth <= 0 || nHeight <= 0; }
    uint64_t Area() const { return static_cast<uint64_t>(nWidth) * static_cast<uint64_t>(nHeight); }
    bool operator==(const Size&) const = default;
};

/// An upright rectangle of pixels.
struct Box
{
    int32_t nX;
    int32_t nY;
    int32_t nWidth;
    int32_t nHeight;

    bool Empty() const { return nWidth <= 0 || nHeight <= 0; }
    bool operator==(const Box&) const = default;
};

/**
 * A view of one plane of pixels. The step counts elements.
 *
 * An operation from one plane to another works on the size of its source. Those that return no status trust their
 * arguments. None allocates or keeps state.
 */
template <typename T>
struct Plane
{
    T* pData;
    int32_t nStep;
    int32_t nWidth;
    int32_t nHeight;

    Size GetSize() const { return {nWidth, nHeight}; }
    T* Row(int32_t y) const { return pData + static_cast<ptrdiff_t>(y) * nStep; }
    bool Contains(int64_t x, int64_t y) const { return x >= 0 && x < nWidth && y >= 0 && y < nHeight; }
    Plane Part(const Box& box) const { return {Row(box.nY) + box.nX, nStep, box.nWidth, box.nHeight}; }
    Plane WithSize(Size size) const { return {pData, nStep, size.nWidth, size.nHeight}; }
    operator Plane<const T>() const { return {pData, nStep, nWidth, nHeight}; }
};

using Plane8u = Plane<uint8_t>;
using ConstPlane8u = Plane<const uint8_t>;

/// A plane whose rows follow one another with no gap.
template <typename T>
Plane<T> Packed(T* pData, Size size)
{
    return {pData, size.nWidth, size.nWidth, size.nHeight};
}

/// Calls visit with the elements that the planes hold at each position, in raster order over the first plane.
template <typename Visit, typename First, typename... Rest>
void ForEachPixel(Visit visit, Plane<First> first, Plane<Rest>... rest)
{
    const auto visitRow = [&visit, nWidth = first.nWidth](auto*... pRow) {
        for (int32_t x = 0; x < nWidth; ++x)
            visit(pRow[x]...);
    };
    for (int32_t y = 0; y < first.nHeight; ++y)
        visitRow(first.Row(y), rest.Row(y)...);
}

/// The first failure among checks that have no side effects.
inline uint32_t FirstFailure(std::initializer_list<uint32_t> statuses)
{
    const auto* pFailure = std::ranges::find_if(statuses, [](uint32_t nStatus) { return nStatus != ZQB_OK; });
    return pFailure == statuses.end() ? ZQB_OK : *pFailure;
}

constexpr uint32_t Require(bool bHolds, uint32_t nFailure = ZQB_E_ARGUMENT)
{
    return bHolds ? ZQB_OK : nFailure;
}

/// Pointer, then size, then step, for a plane that interleaves nChannels elements in each pixel.
template <typename T>
uint32_t CheckPlane(Plane<T> plane, int64_t nChannels = 1)
{
    return FirstFailure({ZQB_CheckPointer(plane.pData), Require(!plane.GetSize().Empty(), ZQB_E_PLANE_SIZE),
                         Require(plane.nStep >= nChannels * plane.nWidth, ZQB_E_PLANE_STEP)});
}

inline uint32_t ZQB_CheckImage8u(ConstPlane8u plane)
{
    return CheckPlane(plane);
}

template <typename S, typename D>
uint32_t CheckSourceAndDestination(Plane<S> src, Plane<D> dst)
{
    return FirstFailure({CheckPlane(src), CheckPlane(dst.WithSize(src.GetSize()))});
}

/// The unchecked copy. A plane may be copied onto itself.
template <typename T>
void CopyPlane(Plane<const T> src, Plane<T> dst)
{
    if (src.pData == dst.pData)
        return;
    for (int32_t y = 0; y < src.nHeight; ++y)
        std::copy_n(src.Row(y), src.nWidth, dst.Row(y));
}

template <typename T>
uint32_t ZQB_Copy(Plane<const T> src, Plane<T> dst)
{
    if (const uint32_t nRet = CheckSourceAndDestination(src, dst))
        return nRet;
    CopyPlane(src, dst);
    return ZQB_OK;
}

inline constexpr auto ZQB_Copy8u = ZQB_Copy<uint8_t>;
inline constexpr auto ZQB_Copy16 = ZQB_Copy<uint16_t>;
inline constexpr auto ZQB_Copy32 = ZQB_Copy<uint32_t>;
inline constexpr auto ZQB_Copy64 = ZQB_Copy<uint64_t>;
inline constexpr auto ZQB_Copy128 = ZQB_Copy<std::array<uint64_t, 2>>;

template <typename T>
void ZQB_Fill(Plane<T> plane, std::type_identity_t<T> value)
{
    for (int32_t y = 0; y < plane.nHeight; ++y)
        std::fill_n(plane.Row(y), plane.nWidth, value);
}

/// Truncates toward zero, within 0..255.
inline uint8_t SaturateToByte(double fValue)
{
    return static_cast<uint8_t>(std::min(255.0, std::max(0.0, fValue)));
}

}  // namespace nsWaybill
