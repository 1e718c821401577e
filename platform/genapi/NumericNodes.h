#pragma once

// The integer and the float face, each put over a node that says where its number comes from.

#include "genapi/Node.h"

#include <algorithm>
#include <cmath>

namespace GenApi_3_0 {

template <typename Source>
class CIntegerNode final : public Source, public IInteger
{
public:
    using Source::Source;

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIInteger; }
    int64_t GetValue(bool bVerify, bool bIgnoreCache) override
    {
        return ToInteger(this->ReadChecked(bVerify, bIgnoreCache));
    }
    void SetValue(int64_t nValue) override { this->Write(nValue); }
    int64_t GetMin() override { return ToInteger(this->Min()); }
    int64_t GetMax() override { return ToInteger(this->Max()); }
    int64_t GetInc() override { return std::max<int64_t>(ToInteger(this->Inc()), 1); }

    gcstring ToString(bool bVerify, bool bIgnoreCache) override
    {
        return FormatInteger(GetValue(bVerify, bIgnoreCache), m_representation);
    }

    void FromString(const gcstring& text) override { SetValue(this->Understood(ParseFormattedInteger(text), text)); }

    void SetProperty(const Element& property) override
    {
        if (property.tag != Tag::Representation)
            Source::SetProperty(property);
        else if (property.text == "HexNumber")
            m_representation = Representation::HexNumber;
        else if (property.text == "IPV4Address")
            m_representation = Representation::IPV4Address;
        else if (property.text == "MACAddress")
            m_representation = Representation::MACAddress;
    }

private:
    Number DoRead(bool bIgnoreCache) override { return ToInteger(Source::DoRead(bIgnoreCache)); }
    Number Admit(Number value) override { return this->AdmitInteger(value); }
    Number DoMin() override { return ToInteger(std::ceil(Source::DoMin())); }
    Number DoMax() override { return ToInteger(std::floor(Source::DoMax())); }

    Representation m_representation = Representation::Decimal;
};

template <typename Source>
class CFloatNode final : public Source, public IFloat
{
public:
    using Source::Source;

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIFloat; }
    double GetValue(bool bVerify, bool bIgnoreCache) override
    {
        return static_cast<double>(this->ReadChecked(bVerify, bIgnoreCache));
    }
    void SetValue(double fValue) override { this->Write(fValue); }
    double GetMin() override { return static_cast<double>(this->Min()); }
    double GetMax() override { return static_cast<double>(this->Max()); }

    gcstring ToString(bool bVerify, bool bIgnoreCache) override
    {
        const double fValue = GetValue(bVerify, bIgnoreCache);
        return this->IsSinglePrecision() ? FormatFloat(static_cast<float>(fValue)) : FormatFloat(fValue);
    }

    void FromString(const gcstring& text) override { this->Write(this->Understood(ParseMagnitude(text), text)); }

private:
    Number Admit(Number value) override { return this->AdmitFloat(value); }
    Number DoMin() override { return std::max<Number>(Source::DoMin(), -kMaxFloat); }
    Number DoMax() override { return std::min<Number>(Source::DoMax(), kMaxFloat); }
};

}  // namespace GenApi_3_0
