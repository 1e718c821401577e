#pragma once

#include <cstdint>

namespace GenApi_3_0 {

/// The numbers reach applications.
enum EAccessMode
{
    NI,  ///< Not implemented.
    NA,  ///< Not available at present.
    WO,
    RO,
    RW,
};

constexpr bool IsReadable(EAccessMode mode)
{
    return mode == RO || mode == RW;
}

constexpr bool IsWritable(EAccessMode mode)
{
    return mode == WO || mode == RW;
}

constexpr bool IsAvailable(EAccessMode mode)
{
    return mode != NI && mode != NA;
}

struct IBase
{
    virtual EAccessMode GetAccessMode() const = 0;
    virtual ~IBase() = default;
};

/// A device's address space. An access completes or throws, and whatever it throws reaches the node's caller unchanged.
struct IPort : virtual IBase
{
    virtual void Read(void* pBuffer, int64_t nAddress, int64_t nLength) = 0;
    virtual void Write(const void* pBuffer, int64_t nAddress, int64_t nLength) = 0;
};

}  // namespace GenApi_3_0
