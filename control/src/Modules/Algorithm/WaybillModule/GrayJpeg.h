// Grey JPEG through TurboJPEG. Statuses are ZQ_LYNSOR_E_* values.
#pragma once

#include "Modules/Algorithm/WaybillEngine/Primitives/Plane.h"

#include <optional>
#include <span>

/// The size that the JPEG's own header gives, if it has one.
std::optional<nsWaybill::Size> ReadJpgSize(std::span<const uint8_t> jpeg);

/// Decodes into packed rows. A JPEG of any other size than the given one, or damaged anywhere, is a failure.
uint32_t DecodeJpgToGray(std::span<const uint8_t> jpeg, nsWaybill::Size size, std::span<uint8_t> gray);

/// Whether DecodeJpgToGray would succeed, learnt from a decode at an eighth of the size, so that a frame can be checked
/// before room is made for it.
bool DecodesToGray(std::span<const uint8_t> jpeg, nsWaybill::Size size);

/// The room that EncodeGrayToJpg asks for.
uint64_t GrayJpgBound(nsWaybill::Size size);

uint32_t EncodeGrayToJpg(nsWaybill::ConstPlane8u gray, int32_t nQuality, std::span<uint8_t> jpeg, size_t& nLength);
