#pragma once

#include <stdexcept>

namespace GenICam_3_0 {

/// No value access raises this class itself: callers take it for an absent feature.
struct GenericException : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/// A text that is no value of the node's type, or a number that is no entry of the enumeration.
struct InvalidArgumentException : GenericException
{
    using GenericException::GenericException;
};

struct OutOfRangeException : GenericException
{
    using GenericException::GenericException;
};

/// The description gives a node something that cannot be used.
struct PropertyException : GenericException
{
    using GenericException::GenericException;
};

struct RuntimeException : GenericException
{
    using GenericException::GenericException;
};

struct LogicalErrorException : GenericException
{
    using GenericException::GenericException;
};

/// Not readable, not writable or not available at present.
struct AccessException : GenericException
{
    using GenericException::GenericException;
};

struct TimeoutException : GenericException
{
    using GenericException::GenericException;
};

/// The description refers to a node of a type that cannot serve.
struct DynamicCastException : GenericException
{
    using GenericException::GenericException;
};

}  // namespace GenICam_3_0

namespace GenApi_3_0 {
using namespace GenICam_3_0;
}
