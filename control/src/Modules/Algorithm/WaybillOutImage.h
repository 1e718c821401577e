#pragma once

#include "common/AlignedBuffer.h"

#include <array>
#include <cstddef>
#include <cstdint>

/// The delivered image of one waybill entry. Its buffer only grows.
struct WaybillOutImage
{
    CAlignedBuffer buffer;
    uint32_t nDataLen = 0;
};

constexpr size_t kMaxWaybillImages = 50;

/// Slot i belongs to entry i of a frame's waybill list.
using WaybillOutImages = std::array<WaybillOutImage, kMaxWaybillImages>;
