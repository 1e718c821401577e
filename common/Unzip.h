#pragma once

#include "common/ByteReader.h"

enum class UnzipStatus
{
    Done,
    BadArchive,
    EmptyEntry,
    OutputTooSmall,
    BadData,  ///< The entry does not unpack to its announced size and checksum.
};

struct UnzipResult
{
    UnzipStatus status;
    uint64_t nSize;  ///< Of the unpacked entry, as the archive announces it: bound it before allocating.
};

/// Unpacks the first entry of an archive in memory. An empty output asks for the size alone.
UnzipResult UnzipFirstEntry(ByteView archive, std::span<uint8_t> output);

/// When the text starts with a byte-order mark and an XML declaration, moves the rest to the front and returns the
/// number of bytes cut. One separator behind the declaration goes too, and the freed end is cleared.
size_t CutXmlDeclaration(std::span<uint8_t> text);
