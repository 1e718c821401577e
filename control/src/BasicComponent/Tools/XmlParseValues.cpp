// Features by name and type. A read fills the caller's record only after everything in it has been read.

#include "BasicComponent/Tools/NodeFailure.h"
#include "BasicComponent/Tools/XmlParse.h"
#include "common/Log.h"
#include "common/Text.h"
#include "genapi/Interfaces.h"

#include <algorithm>
#include <tuple>

using namespace GenApi_3_0;

namespace {

// Fills either enumeration record, since both have the members used here. The current value and
// the symbolics are read first; each symbolic is then looked up by name for its number, so
// nSupportedValue[i] belongs to the i-th symbolic. It runs inside WithFeature, which turns
// whatever a node throws here into a status.
template <typename Record>
void ReadEnumeration(IEnumeration& node, bool bIgnoreCache, Record& record)
{
    const int64_t nValue = node.GetIntValue(false, bIgnoreCache);
    const gcstring_vector symbolics = node.GetSymbolics();

    record.nCurValue = static_cast<uint32_t>(nValue);
    // The record's own array caps the count. With the 256 places of ZQ_LYNSOR_ENUM_VALUE_EX, 300
    // symbolics give nSupportedNum 256, and the last 44 are left out without an error.
    record.nSupportedNum = static_cast<uint32_t>(std::min(symbolics.size(), std::size(record.nSupportedValue)));
    for (uint32_t i = 0; i < record.nSupportedNum; ++i)
        record.nSupportedValue[i] = static_cast<uint32_t>(node.GetEntryByName(symbolics[i])->GetValue());
}

}  // namespace

/// Hands the node to a function that returns a status or nothing, and turns what that throws into a status.
template <typename Interface, typename Access>
uint32_t XmlParse::WithFeature(const char* pOperation, const char* pName, bool bArgumentsValid, Access access)
{
    // Arguments are judged before the node map, so a bad one gives ZQ_LYNSOR_E_PARAMETER even when
    // there is no map. Most getters pass their output pointer as bArgumentsValid, where null
    // becomes false; access may therefore dereference it unchecked.
    if (!pName || !bArgumentsValid)
        return ZQ_LYNSOR_E_PARAMETER;
    if (!m_pNodeMapRef)
        return ZQ_LYNSOR_E_CALLORDER;

    // CPointer casts the node to Interface, so a node of another type comes out null and is
    // reported just like a missing one.
    const CPointer<Interface> pNode(NodeMap().GetNode(pName));
    if (!pNode)
    {
        ZQ_LOG_AS(kLogError, pOperation, m_chDevID, "Get Node Value, Node does not exist, NodeName[%s]", pName);
        return ZQ_LYNSOR_E_GC_GENERIC;
    }

    try
    {
        // Decided at compile time. An access that returns nothing has succeeded once it reaches
        // its end; one that returns a status has the last word, and a failure it returns is not
        // logged again here.
        if constexpr (std::is_void_v<decltype(access(*pNode))>)
            access(*pNode);
        else
            return access(*pNode);
        return ZQ_LYNSOR_OK;
    }
    catch (...)
    {
        // The line begins as the operation's name does, with Get or Set.
        const NodeFailure failure = NodeFailure::Current();
        ZQ_LOG_AS(kLogError, pOperation, m_chDevID, "%.3s Node Value, NodeName[%s], %s", pOperation, pName,
                  failure.Describe().c_str());
        return failure.nStatus;
    }
}

/// For what callers ask in order to learn whether a node exists: a missing one is not worth a line.
template <typename Query>
uint32_t XmlParse::QueryNode(const char* pOperation, const char* pName, bool bArgumentsValid, Query query)
{
    if (!pName || !bArgumentsValid)
        return ZQ_LYNSOR_E_PARAMETER;
    if (!m_pNodeMapRef)
        return ZQ_LYNSOR_E_CALLORDER;
    // The plain INode is enough for these queries, so a node of any type is accepted, unlike in
    // WithFeature.
    const INode* pNode = NodeMap().GetNode(pName);
    if (!pNode)
        return ZQ_LYNSOR_E_GC_GENERIC;

    try
    {
        query(*pNode);
        return ZQ_LYNSOR_OK;
    }
    catch (const GenericException&)
    {
        return LogTreeFailure(pOperation, m_chDevID, true);
    }
    catch (...)  // Here a port's status too.
    {
        ZQ_LOG_AS(kLogError, pOperation, m_chDevID, "Unknow Exception");
        return ZQ_LYNSOR_E_PARAMETER;
    }
}

uint32_t XmlParse::GetIntValue(const char* pName, ZQ_LYNSOR_INT_VALUE* pValue, bool bIgnoreCache)
{
    const auto read = [&](IInteger& node) {
        const int64_t nValue = node.GetValue(false, bIgnoreCache);
        const int64_t nMax = node.GetMax();
        const int64_t nMin = node.GetMin();
        const int64_t nInc = node.GetInc();
        // Compared in 64 bits, before narrowing keeps only the low 32. With limits 0 and 100 a
        // value of -1 is refused here, while narrowed first it would have become 4294967295.
        if (nValue < nMin || nValue > nMax)
        {
            // The operation is spelled out because __func__ inside a lambda names the lambda's
            // operator().
            ZQ_LOG_AS(kLogError, "GetIntValue", m_chDevID,
                      "Node[%s] value error, NodeValue[%#x], MinValue[%#x], MaxValue[%#x]", pName,
                      static_cast<uint32_t>(nValue), static_cast<uint32_t>(nMin), static_cast<uint32_t>(nMax));
            // Leaves before pValue is touched. The catch in WithFeature receives it, logs a line
            // of its own and returns the status.
            throw ZQ_LYNSOR_E_GC_GENERIC;
        }
        pValue->nCurValue = static_cast<uint32_t>(nValue);
        pValue->nMax = static_cast<uint32_t>(nMax);
        pValue->nMin = static_cast<uint32_t>(nMin);
        pValue->nInc = static_cast<uint32_t>(nInc);
    };
    return WithFeature<IInteger>(__func__, pName, pValue, read);
}

uint32_t XmlParse::GetIntValueEx(const char* pName, ZQ_LYNSOR_INT_VALUE_EX* pValue, bool bIgnoreCache)
{
    const auto read = [&](IInteger& node) {
        // The tuple on the right is complete before tie assigns anything, so a getter that throws
        // leaves the record as it was. The braces also fix the order of the reads: the value
        // first, then its limits. Unlike GetIntValue, this does not compare the value with the
        // limits.
        std::tie(pValue->nCurValue, pValue->nMax, pValue->nMin, pValue->nInc) =
            std::tuple{node.GetValue(false, bIgnoreCache), node.GetMax(), node.GetMin(), node.GetInc()};
    };
    return WithFeature<IInteger>(__func__, pName, pValue, read);
}

uint32_t XmlParse::SetIntValue(const char* pName, int64_t nValue)
{
    return WithFeature<IInteger>(__func__, pName, true, [&](IInteger& node) { node.SetValue(nValue); });
}

uint32_t XmlParse::GetFloatValue(const char* pName, ZQ_LYNSOR_FLOAT_VALUE* pValue, bool bIgnoreCache)
{
    const auto read = [&](IFloat& node) {
        std::tie(pValue->fCurValue, pValue->fMax, pValue->fMin) =
            std::tuple{node.GetValue(false, bIgnoreCache), node.GetMax(), node.GetMin()};
    };
    return WithFeature<IFloat>(__func__, pName, pValue, read);
}

uint32_t XmlParse::SetFloatValue(const char* pName, float fValue)
{
    // The node takes a double, so the float is widened with its rounding: 0.1f arrives as about
    // 0.1000000015.
    return WithFeature<IFloat>(__func__, pName, true, [&](IFloat& node) { node.SetValue(fValue); });
}

uint32_t XmlParse::GetEnumValue(const char* pName, ZQ_LYNSOR_ENUM_VALUE* pValue, bool bIgnoreCache)
{
    const auto read = [&](IEnumeration& node) { ReadEnumeration(node, bIgnoreCache, *pValue); };
    return WithFeature<IEnumeration>(__func__, pName, pValue, read);
}

uint32_t XmlParse::GetEnumValueEx(const char* pName, ZQ_LYNSOR_ENUM_VALUE_EX* pValue, bool bIgnoreCache)
{
    const auto read = [&](IEnumeration& node) { ReadEnumeration(node, bIgnoreCache, *pValue); };
    return WithFeature<IEnumeration>(__func__, pName, pValue, read);
}

uint32_t XmlParse::SetEnumValue(const char* pName, uint32_t nValue)
{
    // Widened from unsigned, so 0xFFFFFFFF reaches the node as 4294967295 and not as -1.
    return WithFeature<IEnumeration>(__func__, pName, true, [&](IEnumeration& node) { node.SetIntValue(nValue); });
}

uint32_t XmlParse::SetEnumValueByString(const char* pName, const char* pSymbolic)
{
    const auto write = [&](IEnumeration& node) -> uint32_t {
        const IEnumEntry* pEntry = node.GetEntryByName(pSymbolic);
        // An entry that exists but is not available at present is refused in the same way as an
        // unknown symbolic.
        if (!pEntry || !IsAvailable(pEntry->GetAccessMode()))
        {
            ZQ_LOG_AS(kLogError, "SetEnumValueByString", m_chDevID, "Cannot find Value[%s] in Symbolics", pSymbolic);
            return ZQ_LYNSOR_E_PARAMETER;
        }
        // The write goes through the entry's number, as in SetEnumValue.
        node.SetIntValue(pEntry->GetValue());
        return ZQ_LYNSOR_OK;
    };
    // An empty symbolic is refused along with a null one, before the node is looked up.
    return WithFeature<IEnumeration>(__func__, pName, pSymbolic && *pSymbolic, write);
}

uint32_t XmlParse::GetEnumEntrySymbolic(const char* pName, ZQ_LYNSOR_ENUM_ENTRY* pEntry)
{
    const auto read = [&](IEnumeration& node) -> uint32_t {
        // The number to look up comes in through the same record that takes the symbolic, so the
        // caller must set nValue beforehand.
        const IEnumEntry* pFound = node.GetEntry(pEntry->nValue);
        if (!pFound)
        {
            ZQ_LOG_AS(kLogError, "GetEnumEntrySymbolic", m_chDevID, "Get Entry, Entry does not exist, NodeName[%s]",
                      pName);
            return ZQ_LYNSOR_E_PARAMETER;
        }
        CopyText(pEntry->chSymbolic, pFound->GetSymbolic());
        return ZQ_LYNSOR_OK;
    };
    return WithFeature<IEnumeration>(__func__, pName, pEntry, read);
}

uint32_t XmlParse::GetBooleanValue(const char* pName, uint8_t* pValue, bool bIgnoreCache)
{
    const auto read = [&](IBoolean& node) { *pValue = node.GetValue(false, bIgnoreCache); };
    return WithFeature<IBoolean>(__func__, pName, pValue, read);
}

uint32_t XmlParse::SetBooleanValue(const char* pName, bool bValue)
{
    return WithFeature<IBoolean>(__func__, pName, true, [&](IBoolean& node) { node.SetValue(bValue); });
}

uint32_t XmlParse::GetStringValue(const char* pName, ZQ_LYNSOR_STRING_VALUE* pValue, bool bIgnoreCache)
{
    const auto read = [&](IString& node) -> uint32_t {
        const gcstring text = node.GetValue(false, bIgnoreCache);
        // The terminator needs a place too, so a text exactly as long as the array is already too
        // long. Nothing has been written to the record at this point.
        if (text.size() >= sizeof pValue->chCurValue)
        {
            ZQ_LOG_AS(kLogError, "GetStringValue", m_chDevID, "Get Node Value, Buf is over");
            return ZQ_LYNSOR_E_BUFOVER;
        }
        pValue->nMaxLength = node.GetMaxLength();
        // The extra byte copies the terminator.
        std::memcpy(pValue->chCurValue, text.c_str(), text.size() + 1);
        return ZQ_LYNSOR_OK;
    };
    return WithFeature<IString>(__func__, pName, pValue, read);
}

uint32_t XmlParse::GetStringValueEx(const char* pName, ZQ_LYNSOR_STRING_VALUE_EX* pValue, bool bIgnoreCache)
{
    const auto read = [&](IString& node) -> uint32_t {
        const gcstring text = node.GetValue(false, bIgnoreCache);
        // Set ahead of the length check, so the caller gets the maximum length even when the
        // buffer turns out too small.
        pValue->nMaxLength = node.GetMaxLength();
        // With nBufferSize 16, a text of 15 characters fits with its terminator and one of 16 does
        // not. Unlike GetStringValue, this failure leaves no line in the log.
        if (text.size() >= pValue->nBufferSize)
            return ZQ_LYNSOR_E_BUFSMALL;
        std::memcpy(pValue->pBuffer, text.c_str(), text.size() + 1);
        return ZQ_LYNSOR_OK;
    };
    // The && keeps a null pValue from being dereferenced for its buffer.
    return WithFeature<IString>(__func__, pName, pValue && pValue->pBuffer, read);
}

uint32_t XmlParse::SetStringValue(const char* pName, const char* pText)
{
    // Only a null text is refused; an empty one is passed on to the node.
    return WithFeature<IString>(__func__, pName, pText, [&](IString& node) { node.SetValue(pText); });
}

uint32_t XmlParse::SetCommandValue(const char* pName)
{
    // Success means that the command was issued. Nothing here waits for it to finish.
    return WithFeature<ICommand>(__func__, pName, true, [](ICommand& node) { node.Execute(); });
}

uint32_t XmlParse::GetNodeAccessMode(const char* pName, uint32_t* pAccessMode)
{
    // A missing node returns ZQ_LYNSOR_E_GC_GENERIC and leaves *pAccessMode unchanged, so the
    // caller must look at the status first.
    return QueryNode(__func__, pName, pAccessMode, [&](const INode& node) { *pAccessMode = node.GetAccessMode(); });
}

uint32_t XmlParse::GetNodeInterfaceType(const char* pName, int32_t* pInterfaceType)
{
    const auto query = [&](const INode& node) { *pInterfaceType = node.GetPrincipalInterfaceType(); };
    return QueryNode(__func__, pName, pInterfaceType, query);
}
