// Element-wise arithmetic for every pixel type, complex ones included. To work in place, pass the same plane twice.
#pragma once

#include "Modules/Algorithm/WaybillEngine/Primitives/Plane.h"

#include <cmath>
#include <complex>
#include <functional>
#include <limits>

namespace nsWaybill {

/// A sum or difference as a D: integers of up to 16 bits saturate, those of 32 bits wrap.
template <typename D, typename Operation, typename A, typename B>
D Combine(Operation operation, A a, B b)
{
    // The operands are widened first, so a sum of two 32-bit values is exact before it is cut:
    // INT32_MAX + 1 gives INT32_MIN, while 200 + 100 as uint8_t is clamped to 255.
    if constexpr (!std::is_integral_v<D>)
        return operation(a, b);
    else if constexpr (sizeof(D) >= sizeof(int32_t))
        return static_cast<D>(operation(int64_t{a}, int64_t{b}));
    else
        return static_cast<D>(std::clamp<int64_t>(operation(int64_t{a}, int64_t{b}), std::numeric_limits<D>::min(),
                                                  std::numeric_limits<D>::max()));
}

// The constant takes the source's pixel type before the sum: for uint8_t pixels 300 arrives as 44.
template <typename S, typename D>
void ZQB_AddConst(Plane<S> src, std::type_identity_t<S> value, Plane<D> dst)
{
    ForEachPixel([=](S in, D& out) { out = Combine<D>(std::plus(), in, value); }, src, dst);
}

// Whether a negative difference survives depends on the destination: 5 - 10 gives 0 in uint8_t but
// -5 in int16_t.
template <typename S, typename D>
void ZQB_SubConst(Plane<S> src, std::type_identity_t<S> value, Plane<D> dst)
{
    ForEachPixel([=](S in, D& out) { out = Combine<D>(std::minus(), in, value); }, src, dst);
}

template <typename A, typename B, typename D>
void ZQB_Add(Plane<A> a, Plane<B> b, Plane<D> dst)
{
    ForEachPixel([](A first, B second, D& out) { out = Combine<D>(std::plus(), first, second); }, a, b, dst);
}

template <typename A, typename B, typename D>
void ZQB_Sub(Plane<A> a, Plane<B> b, Plane<D> dst)
{
    ForEachPixel([](A first, B second, D& out) { out = Combine<D>(std::minus(), first, second); }, a, b, dst);
}

/// Integers of every width wrap.
template <typename D, typename A, typename B>
D Multiply(A a, B b)
{
    // Unsigned 64-bit products wrap by definition, and their low bits are right for signed types
    // too: -2 * 3 gives -6 in int16_t, and 20 * 20 gives 144 in uint8_t.
    if constexpr (std::is_integral_v<D>)
        return static_cast<D>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
    else if constexpr (std::is_floating_point_v<D>)
        return static_cast<D>(a) * static_cast<D>(b);
    else
        return {std::fma(a.real(), b.real(), -a.imag() * b.imag()), std::fma(a.real(), b.imag(), a.imag() * b.real())};
}

template <typename S, typename D>
void ZQB_MulConst(Plane<S> src, std::type_identity_t<S> factor, Plane<D> dst)
{
    // The order of the arguments matters for complex pixels: it decides which product of the
    // imaginary part std::fma leaves unrounded.
    ForEachPixel([=](S in, D& out) { out = Multiply<D>(factor, in); }, src, dst);
}

template <typename T, typename Factor>
void ZQB_MulConstInPlace(Plane<T> plane, Factor factor)
{
    // The factor keeps its own type until Multiply: on an integer plane 2.5 acts as 2, and a
    // complex plane needs a complex factor.
    ForEachPixel([=](T& value) { value = Multiply<T>(factor, value); }, plane);
}

/// Pixels outside the mask become 0.
inline void ZQB_CopyMasked8u(ConstPlane8u src, ConstPlane8u mask, Plane8u dst)
{
    ForEachPixel([](uint8_t nIn, uint8_t nMask, uint8_t& nOut) { nOut = nMask != 0 ? nIn : 0; }, src, mask, dst);
}

}  // namespace nsWaybill
