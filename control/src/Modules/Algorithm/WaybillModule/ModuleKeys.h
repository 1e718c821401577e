// The keys that the waybill module keeps itself. The others stand for parameters of the engine.
#pragma once

#include <string_view>

namespace nsWaybill {

constexpr std::string_view kKeyAbility = "WAYBILL_Ability";
constexpr std::string_view kKeyMaxFrameWidth = "WAYBILL_Max_Width";
constexpr std::string_view kKeyMaxFrameHeight = "WAYBILL_Max_Height";
constexpr std::string_view kKeyJpgQuality = "WAYBILL_JpgQuality";
constexpr std::string_view kKeyOutputImageType = "WAYBILL_OutputImageType";
constexpr std::string_view kKeyEnhanceEnable = "WAYBILL_EnhanceEnable";

}  // namespace nsWaybill
