#pragma once

#include "genapi/Interfaces.h"

namespace GenApi_3_0 {

/// Reaches a device's files through the standard file features. Whatever does not complete throws.
class FileProtocolAdapter
{
public:
    enum class OpenMode
    {
        Read,
        Write,  ///< Empties the file.
    };

    /// The time-out bounds each operation; a device may be writing its flash memory.
    explicit FileProtocolAdapter(int64_t nTimeoutMs = 10'000) : m_nTimeoutMs(nTimeoutMs) {}

    /// False when a file feature is missing.
    bool attach(INodeMap& nodeMap);
    /// False when the device has no such file or refuses it.
    bool openFile(const char* pFileName, OpenMode mode);
    void read(uint8_t* pData, int64_t nOffset, int64_t nLength, const char* pFileName);
    void write(const uint8_t* pData, int64_t nOffset, int64_t nLength, const char* pFileName);
    void closeFile(const char* pFileName);

private:
    void Select(const char* pFileName, const char* pOperation);
    /// Returns how much of nWanted fits the next operation.
    int64_t Seek(int64_t nOffset, int64_t nWanted);
    bool Execute();
    void ExecuteTransfer(int64_t nLength);

    int64_t m_nTimeoutMs;
    CPointer<IEnumeration> m_pSelector;
    CPointer<IEnumeration> m_pOperation;
    CPointer<ICommand> m_pExecute;
    CPointer<IEnumeration> m_pOpenMode;
    CPointer<IRegister> m_pBuffer;
    CPointer<IInteger> m_pOffset;
    CPointer<IInteger> m_pLength;
    CPointer<IEnumeration> m_pStatus;
    CPointer<IInteger> m_pResult;
};

}  // namespace GenApi_3_0
