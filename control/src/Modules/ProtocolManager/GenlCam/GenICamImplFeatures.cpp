// CGenICam: features by name and type.
#include "Modules/ProtocolManager/GenlCam/GenICamImpl.h"

#include "common/Clock.h"
#include "common/Log.h"
#include "common/Text.h"

#include <cstdlib>

namespace nsZqLynsor {
namespace {

constexpr const char* kNullValue = "Property[%s], Value[null], Ret[0x%x]";
constexpr const char* kNullValueLowerCase = "Property[%s], value[null], Ret[0x%x]";

constexpr std::string_view kAlgorithmAbility = "AlgorithmAbility";
constexpr size_t kAlgorithmAbilitySize = 32;

constexpr std::string_view kQuickTrigger = "QuickSoftwareTrigger";
constexpr int64_t kRegQuickTrigger = 0x50130;
constexpr int64_t kQuickTriggerCount = 16;

/// What the placeholder of a setter's line takes.
template <typename Value>
auto Printable(Value value)
{
    if constexpr (std::is_integral_v<Value>)
        return static_cast<int>(value);
    else
        return value;
}

}  // namespace

bool CGenICam::HasArguments(const char* pCaller, const char* pName, bool bHasValue, const char* pNullValueLine)
{
    if (!pName)
        ZQ_LOG_AS(kLogError, pCaller, m_deviceId, "Property[null], Ret[0x%x]", ZQ_LYNSOR_E_PARAMETER);
    else if (!bHasValue)
        ZQ_LOG_AS(kLogError, pCaller, m_deviceId, pNullValueLine, pName, ZQ_LYNSOR_E_PARAMETER);
    return pName && bHasValue;
}

uint32_t CGenICam::LogPropertyFailure(const char* pCaller, const char* pName, uint32_t nRet)
{
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_AS(kLogError, pCaller, m_deviceId, "Property[%s], Ret[0x%x]", pName, nRet);
    return nRet;
}

template <typename Record, typename Operation>
uint32_t CGenICam::GetFeature(const char* pCaller, const char* pNullValueLine, Operation operation, const char* pName,
                              Record* pRecord, bool bIgnoreCache)
{
    if (!HasArguments(pCaller, pName, pRecord != nullptr, pNullValueLine))
        return ZQ_LYNSOR_E_PARAMETER;
    return LogPropertyFailure(pCaller, pName, WithNodes(operation, pName, pRecord, bIgnoreCache || m_bIgnoreCache));
}

/// Both lines take the name and the value; the failure's takes the status too.
template <typename Value, typename Operation>
uint32_t CGenICam::SetFeature(const char* pCaller, Operation operation, const char* pName, Value value,
                              const char* pFailureLine, const char* pSuccessLine)
{
    if (!HasArguments(pCaller, pName))
        return ZQ_LYNSOR_E_PARAMETER;

    const uint32_t nRet = WithNodes(operation, pName, value);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_AS(kLogError, pCaller, m_deviceId, pFailureLine, pName, Printable(value), nRet);
    else
        ZQ_LOG_AS(kLogTrace, pCaller, m_deviceId, pSuccessLine, pName, Printable(value));
    return nRet;
}

uint32_t CGenICam::GetIntValue(const char* pName, ZQ_LYNSOR_INT_VALUE* pValue)
{
    return GetFeature(__func__, kNullValue, &XmlParse::GetIntValue, pName, pValue);
}

uint32_t CGenICam::GetIntValueEx(const char* pName, ZQ_LYNSOR_INT_VALUE_EX* pValue)
{
    if (const uint32_t nRet = GetFeature(__func__, kNullValue, &XmlParse::GetIntValueEx, pName, pValue))
        return nRet;
    ZQ_LOG_TRACE(m_deviceId, "Get Int Value success! Property[%s] , Vlaue[%d]", pName, Printable(pValue->nCurValue));
    return ZQ_LYNSOR_OK;
}

uint32_t CGenICam::SetIntValue(const char* pName, int64_t nValue)
{
    return SetFeature(__func__, &XmlParse::SetIntValue, pName, nValue, "Property[%s], Vlaue[%d], Ret[0x%x]",
                      "Set Int Value success! Property[%s], Value[%d]");
}

uint32_t CGenICam::GetEnumValue(const char* pName, ZQ_LYNSOR_ENUM_VALUE* pValue, bool bIgnoreCache)
{
    if (const uint32_t nRet = GetFeature(__func__, kNullValue, &XmlParse::GetEnumValue, pName, pValue, bIgnoreCache))
        return nRet;
    ZQ_LOG_TRACE(m_deviceId, "Get Enum Value success! Property[%s] Value[%d]", pName, pValue->nCurValue);
    return ZQ_LYNSOR_OK;
}

uint32_t CGenICam::GetEnumValueEx(const char* pName, ZQ_LYNSOR_ENUM_VALUE_EX* pValue, bool bIgnoreCache)
{
    if (const uint32_t nRet = GetFeature(__func__, kNullValue, &XmlParse::GetEnumValueEx, pName, pValue, bIgnoreCache))
        return nRet;
    ZQ_LOG_TRACE(m_deviceId, "Get EnumEx Value success! Property[%s] Value[%d]", pName, pValue->nCurValue);
    return ZQ_LYNSOR_OK;
}

uint32_t CGenICam::SetEnumValue(const char* pName, uint32_t nValue)
{
    return SetFeature(__func__, &XmlParse::SetEnumValue, pName, nValue, "Property[%s], Value[%d], Ret[0x%x]",
                      "Set Enum Value success!Property[%s], Value[%d]");
}

uint32_t CGenICam::SetEnumValueByString(const char* pName, const char* pSymbolic)
{
    if (!HasArguments(__func__, pName, pSymbolic != nullptr, kNullValue))
        return ZQ_LYNSOR_E_PARAMETER;
    return SetFeature(__func__, &XmlParse::SetEnumValueByString, pName, pSymbolic, "Property[%s], Value[%s], Ret[0x%x]",
                      "Set Enum Value success!Property[%s], Value[%s]");
}

uint32_t CGenICam::GetEnumEntrySymbolic(const char* pName, ZQ_LYNSOR_ENUM_ENTRY* pEntry)
{
    if (!HasArguments(__func__, pName, pEntry != nullptr, "Property[%s], Entry[null], Ret[0x%x]"))
        return ZQ_LYNSOR_E_PARAMETER;
    if (const uint32_t nRet = WithNodes(&XmlParse::GetEnumEntrySymbolic, pName, pEntry))
        return LogPropertyFailure(__func__, pName, nRet);
    ZQ_LOG_TRACE(m_deviceId, "Get Enum Value success!Property[%s]", pName);
    return ZQ_LYNSOR_OK;
}

uint32_t CGenICam::GetFloatValue(const char* pName, ZQ_LYNSOR_FLOAT_VALUE* pValue, bool bIgnoreCache)
{
    if (const uint32_t nRet =
            GetFeature(__func__, kNullValueLowerCase, &XmlParse::GetFloatValue, pName, pValue, bIgnoreCache))
        return nRet;
    ZQ_LOG_TRACE(m_deviceId, "Get Float Value success!Property[%s] Value[%f]", pName, pValue->fCurValue);
    return ZQ_LYNSOR_OK;
}

uint32_t CGenICam::SetFloatValue(const char* pName, float fValue)
{
    return SetFeature(__func__, &XmlParse::SetFloatValue, pName, fValue,
                      IsLoaded() ? "Property[%s],  Value[%f], Ret[0x%x]" : "Property[%s], Value[%f], Ret[0x%x]",
                      "Set Float Value success!Property[%s], Value[%f]");
}

uint32_t CGenICam::GetBoolValue(const char* pName, bool* pbValue)
{
    auto* pByte = reinterpret_cast<uint8_t*>(pbValue);  // It receives 0 or 1.
    if (const uint32_t nRet = GetFeature(__func__, kNullValueLowerCase, &XmlParse::GetBooleanValue, pName, pByte))
        return nRet;
    ZQ_LOG_TRACE(m_deviceId, "Get Bool Value success!Property[%s], Value[%d]", pName, *pbValue);
    return ZQ_LYNSOR_OK;
}

uint32_t CGenICam::SetBoolValue(const char* pName, bool bValue)
{
    return SetFeature(__func__, &XmlParse::SetBooleanValue, pName, bValue, "Property[%s], Value[%d], Ret[0x%x]",
                      "Set Bool Value success!Property[%s], Value[%d]");
}

uint32_t CGenICam::GetStringValue(const char* pName, ZQ_LYNSOR_STRING_VALUE* pValue)
{
    const uint32_t nRet =
        pValue && TextOrEmpty(pName).starts_with(kAlgorithmAbility)
            ? ReadAlgorithmAbility(__func__, pValue->chCurValue, sizeof pValue->chCurValue, pValue->nMaxLength)
            : GetFeature(__func__, kNullValueLowerCase, &XmlParse::GetStringValue, pName, pValue);
    if (nRet == ZQ_LYNSOR_OK)
        ZQ_LOG_TRACE(m_deviceId, "Get String Value success!Property[%s]", pName);
    return nRet;
}

uint32_t CGenICam::GetStringValueEx(const char* pName, ZQ_LYNSOR_STRING_VALUE_EX* pValue)
{
    const uint32_t nRet = pValue && TextOrEmpty(pName).starts_with(kAlgorithmAbility)
                              ? ReadAlgorithmAbility(__func__, pValue->pBuffer, pValue->nBufferSize, pValue->nMaxLength)
                              : GetFeature(__func__, kNullValueLowerCase, &XmlParse::GetStringValueEx, pName, pValue);
    if (nRet == ZQ_LYNSOR_OK)
        ZQ_LOG_TRACE(m_deviceId, "Get String Value success!Property[%s]", pName);
    return nRet;
}

/// A terminator follows the block where there is room. A buffer of the very length that BUFSMALL asks for must
/// succeed, and gets the whole block: the last byte is the device's and may matter.
uint32_t CGenICam::ReadAlgorithmAbility(const char* pCaller, char* pBuffer, size_t nBufferSize, int64_t& nLength)
{
    const std::lock_guard lock(m_mutex);
    if (!m_pNodes)
        return LogPropertyFailure(pCaller, kAlgorithmAbility.data(), ZQ_LYNSOR_E_CALLORDER);
    if (!pBuffer)
    {
        ZQ_LOG_AS(kLogError, pCaller, m_deviceId, "pValueBuf is Null, Ret[0x%x]", ZQ_LYNSOR_E_PARAMETER);
        return ZQ_LYNSOR_E_PARAMETER;
    }

    ZQ_LYNSOR_INT_VALUE_EX address{};
    if (const uint32_t nRet = m_pNodes->GetIntValueEx("AlgorithmAbility_RegAddr", &address))
    {
        ZQ_LOG_AS(kLogError, pCaller, m_deviceId, "Get Property[AlgorithmAbility_RegAddr], Ret[0x%x]", nRet);
        return nRet;
    }
    if (nBufferSize < kAlgorithmAbilitySize)
    {
        nLength = kAlgorithmAbilitySize;
        return ZQ_LYNSOR_E_BUFSMALL;
    }
    if (const uint32_t nRet = m_pPort->PortRead(pBuffer, address.nCurValue, kAlgorithmAbilitySize))
    {
        ZQ_LOG_AS(kLogError, pCaller, m_deviceId, "ReadMemory AlgorithmAbility_RegAddr  failed, Ret[0x%x]", nRet);
        return nRet;
    }

    if (nBufferSize > kAlgorithmAbilitySize)
        pBuffer[kAlgorithmAbilitySize] = '\0';
    nLength = kAlgorithmAbilitySize;
    return ZQ_LYNSOR_OK;
}

uint32_t CGenICam::SetStringValue(const char* pName, const char* pText)
{
    if (!HasArguments(__func__, pName, pText != nullptr, kNullValueLowerCase))
        return ZQ_LYNSOR_E_PARAMETER;
    return SetFeature(__func__, &XmlParse::SetStringValue, pName, pText, "Property[%s], Value[%s], Ret[0x%x]",
                      "Set String Value success! Property[%s], Value[%s]");
}

uint32_t CGenICam::SetCommandValue(const char* pName)
{
    if (!HasArguments(__func__, pName))
        return ZQ_LYNSOR_E_PARAMETER;

    const std::string_view name = pName;
    const double fStartMs = GetMonotonicMillis();
    const uint32_t nRet = WithNodes([&](XmlParse& nodes) {
        return name.find(kQuickTrigger) != name.npos ? QuickSoftwareTrigger(name) : nodes.SetCommandValue(pName);
    });
    if (nRet != ZQ_LYNSOR_OK)
        return LogPropertyFailure(__func__, pName, nRet);

    if (name == "TriggerSoftware" || name == "AcquisitionStart")
        ZQ_LOG_INFO(m_deviceId, "Set Command Value success! CommandTime[%f], Property[%s]",
                    GetMonotonicMillis() - fStartMs, pName);
    else
        ZQ_LOG_TRACE(m_deviceId, "Set Command Value success! Property[%s]", pName);
    return ZQ_LYNSOR_OK;
}

/// A name without a number is trigger 0.
uint32_t CGenICam::QuickSoftwareTrigger(std::string_view name)
{
    constexpr size_t kMaxDigits = 20;
    const std::string digits(name.substr(kQuickTrigger.size(), kMaxDigits));
    const int64_t nTrigger = std::strtoll(digits.c_str(), nullptr, 10);
    if (nTrigger < 0 || nTrigger >= kQuickTriggerCount)
        return ZQ_LYNSOR_E_PARAMETER;

    ZQ_LOG_AS(kLogTrace, "SetCommandValue", m_deviceId, "QuickSoftwareTrigger[%d] once", Printable(nTrigger));
    const uint32_t nZero = 0;
    return m_pPort->PortWrite(&nZero, kRegQuickTrigger + nTrigger * sizeof nZero, sizeof nZero);
}

uint32_t CGenICam::CheckNodeQuery(const char* pCaller, const char* pName)
{
    if (IsLoaded())
        return ZQ_LYNSOR_OK;
    ZQ_LOG_AS(kLogError, pCaller, m_deviceId, "strName[%s], Ret[0x%x]", pName, ZQ_LYNSOR_E_CALLORDER);
    return ZQ_LYNSOR_E_CALLORDER;
}

uint32_t CGenICam::XML_GetNodeAccessMode(const char* pName, uint32_t* pnMode)
{
    if (!pName || !pnMode)
    {
        ZQ_LOG_ERROR(m_deviceId, "strName[null] or AccessMode[null], Ret[0x%x]", ZQ_LYNSOR_E_PARAMETER);
        return ZQ_LYNSOR_E_PARAMETER;
    }
    if (const uint32_t nRet = CheckNodeQuery(__func__, pName))
        return nRet;

    const uint32_t nRet = WithNodes(&XmlParse::GetNodeAccessMode, pName, pnMode);
    if (nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_deviceId, "PropertyName[%s], Ret[0x%x]", pName, nRet);
    return nRet;
}

uint32_t CGenICam::XML_GetNodeInterfaceType(const char* pName, uint32_t* pnType)
{
    if (!pName || !pnType)
    {
        ZQ_LOG_ERROR(m_deviceId, "strName[null] or penInterfaceType[null], Ret[0x%x]", ZQ_LYNSOR_E_PARAMETER);
        return ZQ_LYNSOR_E_PARAMETER;
    }
    if (const uint32_t nRet = CheckNodeQuery(__func__, pName))
        return nRet;

    int32_t nType = 0;
    if (const uint32_t nRet = WithNodes(&XmlParse::GetNodeInterfaceType, pName, &nType))
    {
        ZQ_LOG_ERROR(m_deviceId, "PropertyName[%s], Ret[0x%x]", pName, nRet);
        return nRet;
    }
    *pnType = nType;
    ZQ_LOG_DEBUG(m_deviceId, "Get Node Interface Type success! PropertyName[%s], InterfaceType[%d]", pName, nType);
    return ZQ_LYNSOR_OK;
}

uint32_t CGenICam::ReadInt(const char* pName, int64_t& nValue)
{
    ZQ_LYNSOR_INT_VALUE_EX record{.nCurValue = nValue};
    const uint32_t nRet = GetIntValueEx(pName, &record);
    nValue = record.nCurValue;
    return nRet;
}

uint32_t CGenICam::ReadEnum(const char* pName, uint32_t& nValue, bool bIgnoreCache)
{
    ZQ_LYNSOR_ENUM_VALUE record{.nCurValue = nValue};
    const uint32_t nRet = GetEnumValue(pName, &record, bIgnoreCache);
    nValue = record.nCurValue;
    return nRet;
}

uint32_t CGenICam::ReadFloat(const char* pName, float& fValue)
{
    ZQ_LYNSOR_FLOAT_VALUE record{.fCurValue = fValue};
    const uint32_t nRet = GetFloatValue(pName, &record);
    fValue = record.fCurValue;
    return nRet;
}

uint32_t CGenICam::ReadString(const char* pName, std::string& text)
{
    ZQ_LYNSOR_STRING_VALUE record{};
    const uint32_t nRet = GetStringValue(pName, &record);
    if (nRet == ZQ_LYNSOR_OK)
        text = FieldText(record.chCurValue);
    return nRet;
}

bool CGenICam::IsReadable(const char* pName)
{
    uint32_t nMode = ZQ_LYNSOR_NODE_ACCESS_NI;
    XML_GetNodeAccessMode(pName, &nMode);
    return nMode == ZQ_LYNSOR_NODE_ACCESS_RO || nMode == ZQ_LYNSOR_NODE_ACCESS_RW;
}

}  // namespace nsZqLynsor
