#pragma once

#include "genapi/Interfaces.h"

/// Reaches a device's files through its ScFile registers, for the length of one transfer.
///
/// One write of the operation block opens a file. Each piece is then announced in the seek block and moved through the
/// data window. There is no close. The features inside the blocks only tell where their fields lie.
class FileAdapter
{
public:
    enum Mode : int32_t
    {
        OM_Closed = -1,
        OM_Read = 0,
        OM_Write = 1,
        OM_Delete = 3,
    };

    /// False when one of the eight nodes is missing.
    bool attach(GenApi_3_0::INodeMap* pNodeMap);
    /// False, without touching the device, for an unknown file or an operation block that cannot be filled.
    bool open(const char* pFileName, Mode mode, uint32_t nFileLength);

    // Both return the bytes moved, which fall short where the device's largest offset is passed.
    uint32_t write(const uint8_t* pData, int64_t nOffset, int64_t nLength);
    uint32_t read(uint8_t* pData, int64_t nOffset, int64_t nLength);

    /// Of the file that is open for reading.
    uint32_t size() { return static_cast<uint32_t>(m_pSize->GetValue()); }

private:
    struct Field
    {
        uint32_t nOffset = 0;
        int64_t nLength = 0;
    };

    struct Block
    {
        Field Locate(const GenApi_3_0::INode& feature) const;
        bool Holds(const Field& field) const;
        void Write(std::initializer_list<std::pair<Field, int64_t>> values) const;

        GenApi_3_0::CPointer<GenApi_3_0::IRegister> pRegister;
        int64_t nAddress = 0;
        int64_t nLength = 0;
    };

    int64_t OperationValue(Mode mode) const;
    template <typename Move>
    uint32_t MovePieces(const std::string& direction, int64_t nOffset, int64_t nLength, Move move);

    Block m_operationBlock;
    Field m_selectorField;
    Field m_operationField;
    Field m_sizeField;
    Block m_seekBlock;
    Field m_offsetField;
    Field m_lengthField;
    GenApi_3_0::CPointer<GenApi_3_0::IEnumeration> m_pSelector;
    GenApi_3_0::CPointer<GenApi_3_0::IEnumeration> m_pOperation;
    GenApi_3_0::CPointer<GenApi_3_0::IInteger> m_pSize;
    GenApi_3_0::CPointer<GenApi_3_0::IInteger> m_pOffset;
    GenApi_3_0::CPointer<GenApi_3_0::IRegister> m_pWindow;
    Mode m_mode = OM_Closed;
};
