/*
 * Turns the exception being handled into a status and a log text, so that catch blocks can share
 * one translation. Current rethrows the exception to sort it, Describe words the result, and
 * LogTreeFailure combines both into a log line and a return value.
 */
#include "BasicComponent/Tools/NodeFailure.h"

#include "ZqLynsor.h"
#include "common/Log.h"
#include "genapi/Exception.h"

#include <cstdio>

using namespace GenICam_3_0;

namespace {

// Accepts types derived from Exception as well as Exception itself.
template <typename Exception>
bool Is(const GenericException& exception)
{
    return dynamic_cast<const Exception*>(&exception) != nullptr;
}

// Searched from the top, and the first match wins. A type derived from another one listed here
// therefore has to stand above it.
constexpr struct
{
    bool (*pMatches)(const GenericException&);
    uint32_t nStatus;
    const char* pName;
} kKinds[] = {
    {Is<InvalidArgumentException>, ZQ_LYNSOR_E_GC_ARGUMENT, "InvalidArgumentException"},
    {Is<OutOfRangeException>, ZQ_LYNSOR_E_GC_RANGE, "OutOfRangeException"},
    {Is<PropertyException>, ZQ_LYNSOR_E_GC_PROPERTY, "PropertyException"},
    {Is<RuntimeException>, ZQ_LYNSOR_E_GC_RUNTIME, "RuntimeException"},
    {Is<LogicalErrorException>, ZQ_LYNSOR_E_GC_LOGICAL, "LogicalErrorException"},
    {Is<AccessException>, ZQ_LYNSOR_E_GC_ACCESS, "AccessException"},
    {Is<TimeoutException>, ZQ_LYNSOR_E_GC_TIMEOUT, "TimeoutException"},
    {Is<DynamicCastException>, ZQ_LYNSOR_E_GC_DYNAMICCAST, "DynamicCastException"},
};

}  // namespace

NodeFailure NodeFailure::Current()
{
    try
    {
        // Needs an exception in flight: outside a catch block this ends the program through
        // std::terminate.
        throw;
    }
    catch (const GenericException& exception)
    {
        for (const auto& kind : kKinds)
            if (kind.pMatches(exception))
                return {Source::NodeMap, kind.nStatus, kind.pName, exception.what()};
        return {Source::NodeMap, ZQ_LYNSOR_E_GC_GENERIC, "GenericException", exception.what()};
    }
    catch (uint32_t nThrown)
    {
        // Handlers do not convert between integer types, so signed and unsigned statuses need one
        // each. A thrown int32_t of -1 becomes 0xFFFFFFFF.
        return {Source::Status, nThrown};
    }
    catch (int32_t nThrown)
    {
        return {Source::Status, static_cast<uint32_t>(nThrown)};
    }
    catch (...)
    {
        return {Source::Unknown, ZQ_LYNSOR_E_GC_GENERIC};
    }
}

std::string NodeFailure::Describe() const
{
    if (source == Source::NodeMap)
        return pKind + ("[" + text + "]");
    if (source == Source::Unknown)
        return "Unknow Exception";

    // The longest text is "ErrCode[0xffffffff]", 19 characters and a terminator.
    char chText[32];
    std::snprintf(chText, sizeof chText, "ErrCode[0x%x]", nStatus);
    return chText;
}

uint32_t NodeFailure::CoarseStatus() const
{
    return source == Source::Status ? nStatus : ZQ_LYNSOR_E_GC_GENERIC;
}

uint32_t LogTreeFailure(const char* pOperation, const char* pDevID, bool bByKind)
{
    const NodeFailure failure = NodeFailure::Current();
    if (failure.source == NodeFailure::Source::Status)
    {
        ZQ_LOG_AS(kLogError, pOperation, pDevID, "ErrCode[%d]", static_cast<int32_t>(failure.nStatus));
        return failure.nStatus;
    }
    if (failure.source == NodeFailure::Source::NodeMap && !bByKind)
    {
        ZQ_LOG_AS(kLogError, pOperation, pDevID, "Exception[%s]", failure.text.c_str());
        return ZQ_LYNSOR_E_GC_GENERIC;
    }
    ZQ_LOG_AS(kLogError, pOperation, pDevID, "%s", failure.Describe().c_str());
    // A node map failure gets here when bByKind is set, and then returns the status of its kind.
    return failure.source == NodeFailure::Source::Unknown ? ZQ_LYNSOR_E_PARAMETER : failure.nStatus;
}
