#pragma once

#include <cstdint>
#include <string>

/// An exception out of a node operation, as a status and as words for the log.
struct NodeFailure
{
    enum class Source
    {
        NodeMap,
        Status,  ///< Thrown as an integer, as the ports do.
        Unknown,
    };

    /// Describes the exception that is being handled.
    static NodeFailure Current();

    /// The kind of exception with its text, the status in hexadecimal, or that it is unknown.
    std::string Describe() const;

    /// A thrown status as it is, and ZQ_LYNSOR_E_GC_GENERIC for everything else.
    uint32_t CoarseStatus() const;

    Source source;
    uint32_t nStatus;  ///< ZQ_LYNSOR_E_GC_GENERIC for an unknown exception.
    const char* pKind = "";
    std::string text;
};

/// How the operations on a whole description or tree report the exception that is being handled: an unknown one gives
/// ZQ_LYNSOR_E_PARAMETER, and unless bByKind all of the node map's give ZQ_LYNSOR_E_GC_GENERIC.
uint32_t LogTreeFailure(const char* pOperation, const char* pDevID, bool bByKind);
