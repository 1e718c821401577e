#pragma once

#include "common/ByteReader.h"
#include "common/Descriptor.h"

#include <string>

/// Writes a file whole or not at all: until Commit succeeds, whatever was at the path stays as it was.
class CReplacementFile
{
public:
    CReplacementFile() = default;
    ~CReplacementFile() { Discard(); }

    /// False when the path cannot be written.
    bool Open(const char* pPath);
    bool Commit(ByteView content);
    /// False when the unfinished file is left behind.
    bool Discard();

private:
    CDescriptor m_file;
    std::string m_path;
    std::string m_temporaryPath;  ///< Empty for a device or a pipe, which is written in place.
};
