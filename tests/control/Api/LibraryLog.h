#pragma once

#include "simulator/Reader.h"

#include <filesystem>
#include <fstream>
#include <random>

/// A serial number that no other process, nor an earlier run, has given a reader whose lines are in the log.
inline std::string UniqueSerialNumber()
{
    std::random_device random;
    return "LOG" + std::to_string(std::uniform_int_distribution<uint64_t>(1'000'000'000, 9'999'999'999)(random));
}

/// The lines that the control library wrote about one reader, in the files beside the library that every process
/// shares. The reader needs a serial number of its own, such as UniqueSerialNumber gives.
class LibraryLog
{
public:
    explicit LibraryLog(const sim::CReader& reader)
        : m_deviceId("DevID:" + reader.Id().model + "(" + reader.Id().serialNumber + ")")
    {}

    /// The reader's lines that hold the text. The older file is read first, so that a rotation meanwhile can hide a
    /// line from one count but never count it twice.
    size_t Count(std::string_view text) const
    {
        size_t nCount = 0;
        for (const char* pName : {"Lynsor_01.log", "Lynsor_00.log"})
        {
            std::ifstream file(std::filesystem::path(ZQ_LIBRARY_DIR) / "ZqVaskLog" / pName);
            for (std::string line; std::getline(file, line);)
                nCount += line.find(m_deviceId) != std::string::npos && line.find(text) != std::string::npos;
        }
        return nCount;
    }

private:
    std::string m_deviceId;
};
