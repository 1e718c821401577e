#include "BasicComponent/Tools/XmlParse.h"

namespace {

constexpr uint32_t kAutoOff = 0;
constexpr uint32_t kExposureTimed = 0;

}  // namespace

// Many devices lack the switches of these seven, so the status of the switch is dropped.

uint32_t XmlParse::SetGamma(float fValue)
{
    SetBooleanValue("GammaEnable", true);
    return SetFloatValue("Gamma", fValue);
}

uint32_t XmlParse::SetSharpness(uint32_t nValue)
{
    SetBooleanValue("SharpnessEnable", true);
    return SetIntValue("Sharpness", nValue);
}

uint32_t XmlParse::SetHue(uint32_t nValue)
{
    SetBooleanValue("HueEnable", true);
    return SetIntValue("Hue", nValue);
}

uint32_t XmlParse::SetSaturation(uint32_t nValue)
{
    SetBooleanValue("SaturationEnable", true);
    return SetIntValue("Saturation", nValue);
}

uint32_t XmlParse::SetGain(float fValue)
{
    SetEnumValue("GainAuto", kAutoOff);
    return SetFloatValue("Gain", fValue);
}

uint32_t XmlParse::SetExposureTime(float fValue)
{
    SetEnumValue("ExposureAuto", kAutoOff);
    return SetFloatValue("ExposureTime", fValue);
}

uint32_t XmlParse::SetExposureAuto(uint32_t nValue)
{
    SetEnumValue("ExposureMode", kExposureTimed);
    return SetEnumValue("ExposureAuto", nValue);
}

uint32_t XmlParse::SetAcquisitionFrameRate(float fValue)
{
    if (const uint32_t nRet = SetBooleanValue("AcquisitionFrameRateEnable", true))
        return nRet;
    return SetFloatValue("AcquisitionFrameRate", fValue);
}

uint32_t XmlParse::SetBalanceRatio(uint32_t nChannel, uint32_t nValue)
{
    if (const uint32_t nRet = SetEnumValue("BalanceWhiteAuto", kAutoOff))
        return nRet;
    if (const uint32_t nRet = SetEnumValue("BalanceRatioSelector", nChannel))
        return nRet;
    return SetIntValue("BalanceRatio", nValue);
}

/// Reads while the enumeration has the value, and puts the enumeration back however the read ends.
template <typename Read>
uint32_t XmlParse::ReadWithEnumAt(const char* pName, uint32_t nValue, Read read)
{
    ZQ_LYNSOR_ENUM_VALUE before{};
    if (const uint32_t nRet = GetEnumValue(pName, &before))
        return nRet;
    if (before.nCurValue == nValue)
        return read();

    if (const uint32_t nRet = SetEnumValue(pName, nValue))
        return nRet;
    const uint32_t nRead = read();
    const uint32_t nRestored = SetEnumValue(pName, before.nCurValue);
    return nRead != ZQ_LYNSOR_OK ? nRead : nRestored;
}

uint32_t XmlParse::GetBalanceRatio(uint32_t nChannel, ZQ_LYNSOR_INT_VALUE* pValue)
{
    const auto readRatio = [&] { return GetIntValue("BalanceRatio", pValue); };
    const auto readChannel = [&] { return ReadWithEnumAt("BalanceRatioSelector", nChannel, readRatio); };
    return ReadWithEnumAt("BalanceWhiteAuto", kAutoOff, readChannel);
}

uint32_t XmlParse::GetExposureAuto(ZQ_LYNSOR_ENUM_VALUE* pValue)
{
    return ReadWithEnumAt("ExposureMode", kExposureTimed, [&] { return GetEnumValue("ExposureAuto", pValue); });
}

uint32_t XmlParse::GetFrameRate(ZQ_LYNSOR_FLOAT_VALUE* pValue)
{
    if (!pValue)
        return ZQ_LYNSOR_E_PARAMETER;

    ZQ_LYNSOR_FLOAT_VALUE rate{};
    if (const uint32_t nRet = GetAcquisitionFrameRate(&rate))
        return nRet;
    pValue->fMax = rate.fMax;
    pValue->fMin = rate.fMin;

    if (const uint32_t nRet = GetFloatValue("ResultingFrameRate", &rate))
        return nRet;
    pValue->fCurValue = rate.fCurValue;
    return ZQ_LYNSOR_OK;
}

uint32_t XmlParse::GetCurrentInt(const char* pName, int32_t* pValue)
{
    if (!pValue)
        return ZQ_LYNSOR_E_PARAMETER;

    ZQ_LYNSOR_INT_VALUE value{};
    if (const uint32_t nRet = GetIntValue(pName, &value))
        return nRet;
    *pValue = static_cast<int32_t>(value.nCurValue);
    return ZQ_LYNSOR_OK;
}
