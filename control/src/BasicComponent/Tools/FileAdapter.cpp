/*
 * Opens a device file and moves its bytes by raw register writes. attach looks up the nodes and
 * works out where each feature's bytes lie inside the two register blocks. open then fills the
 * operation block in one write, and read or write hands MovePieces a small function that moves one
 * piece through the data window. attach has to succeed before open, and open has to set the
 * matching mode before a transfer, because the later steps use the stored pointers and fields
 * without testing them.
 */
#include "BasicComponent/Tools/FileAdapter.h"

#include <algorithm>

using namespace GenApi_3_0;

namespace {

// Write spreads a value over 32 bits, so a field longer than four bytes would need a negative
// shift.
constexpr int64_t kMaxFieldLength = 4;
constexpr int64_t kMaxBlockLength = 0x100000;

}  // namespace

// Takes the first register among the nodes the feature writes to. With the block at 0x1000 and
// that register at 0x1004, the offset is 4. A feature without such a register gives an empty
// field.
FileAdapter::Field FileAdapter::Block::Locate(const INode& feature) const
{
    for (INode* pChild : feature.GetChildren(ctWritingChildren))
        if (const CPointer<IRegister> pField{pChild})
            return {static_cast<uint32_t>(pField->GetAddress()) - static_cast<uint32_t>(nAddress), pField->GetLength()};
    return {};
}

/// The layout comes from the device's description file.
bool FileAdapter::Block::Holds(const Field& field) const
{
    // A register below the block wraps to a huge offset and fails here: 0x0FFC against a block at
    // 0x1000 gives 0xFFFFFFFC. The sum is made in 64 bits, so it cannot wrap back into range.
    return nLength > 0 && nLength <= kMaxBlockLength && field.nLength <= kMaxFieldLength &&
           field.nOffset + field.nLength <= nLength;
}

/// A field takes the first bytes of its value as a big-endian 32-bit number.
void FileAdapter::Block::Write(std::initializer_list<std::pair<Field, int64_t>> values) const
{
    // The block starts zeroed and is sent whole, so bytes that belong to none of the given fields
    // are written as 0.
    std::vector<uint8_t> bytes(static_cast<size_t>(nLength));
    // The shifts for a four-byte field are 24, 16, 8 and 0, so 0x12345678 is stored as 12 34 56
    // 78.
    for (const auto& [field, nValue] : values)
        for (int64_t i = 0; i < field.nLength; ++i)
            bytes.at(field.nOffset + i) = static_cast<uint8_t>(nValue >> 8 * (kMaxFieldLength - 1 - i));
    pRegister->Set(bytes.data(), nLength);
}

bool FileAdapter::attach(INodeMap* pNodeMap)
{
    if (!pNodeMap)
        throw RuntimeException("Called FileAdapter::attach with m_ptr == NULL");

    const CPointer<IRegister> pOperationBlock(pNodeMap->GetNode("ScFileOperation"));
    const CPointer<IRegister> pSeekBlock(pNodeMap->GetNode("ScFileSeek"));
    const CPointer<IInteger> pLength(pNodeMap->GetNode("ScFileAccessLength"));
    m_pSelector = pNodeMap->GetNode("ScFileSelector");
    m_pOperation = pNodeMap->GetNode("ScFileOperationSelector");
    m_pSize = pNodeMap->GetNode("ScFileSize");
    m_pOffset = pNodeMap->GetNode("ScFileAccessOffset");
    m_pWindow = pNodeMap->GetNode("ScFileAccessBuffer");
    if (!(pOperationBlock && pSeekBlock && pLength && m_pSelector && m_pOperation && m_pSize && m_pOffset && m_pWindow))
        return false;

    m_operationBlock = {pOperationBlock, pOperationBlock->GetAddress(), pOperationBlock->GetLength()};
    m_selectorField = m_operationBlock.Locate(*m_pSelector);
    m_operationField = m_operationBlock.Locate(*m_pOperation);
    m_sizeField = m_operationBlock.Locate(*m_pSize);

    m_seekBlock = {pSeekBlock, pSeekBlock->GetAddress(), pSeekBlock->GetLength()};
    m_offsetField = m_seekBlock.Locate(*m_pOffset);
    m_lengthField = m_seekBlock.Locate(*pLength);
    return true;
}

bool FileAdapter::open(const char* pFileName, Mode mode, uint32_t nFileLength)
{
    // Tested before the file is looked up, since Write would otherwise throw from bytes.at or
    // allocate a block of unchecked length.
    for (const Field& field : {m_selectorField, m_operationField, m_sizeField})
        if (!m_operationBlock.Holds(field))
            return false;
    const IEnumEntry* pFile = m_pSelector->GetEntryByName(pFileName);
    if (!pFile)
        return false;

    m_operationBlock.Write(
        {{m_selectorField, pFile->GetValue()}, {m_operationField, OperationValue(mode)}, {m_sizeField, nFileLength}});
    // Set after the write, so a write that throws leaves the former mode in force.
    m_mode = mode;
    // The size was changed through the block and not through its own node, so a cached value has
    // to be dropped before size() reads it.
    m_pSize->InvalidateNode();
    return true;
}

int64_t FileAdapter::OperationValue(Mode mode) const
{
    if (mode != OM_Read && mode != OM_Write && mode != OM_Delete)
        throw GenericException("File Operation Mode Not Support");

    const std::string name = mode == OM_Read ? "Read" : mode == OM_Write ? "Write" : "Delete";
    const IEnumEntry* pEntry = m_pOperation->GetEntryByName(name);
    if (!pEntry)
        throw GenericException("OM_" + name + " IEnumEntry Node Pointer is null");
    return pEntry->GetValue();
}

template <typename Move>
uint32_t FileAdapter::MovePieces(const std::string& direction, int64_t nOffset, int64_t nLength, Move move)
{
    if (!m_seekBlock.Holds(m_offsetField) || !m_seekBlock.Holds(m_lengthField))
        throw GenericException(direction + " Operation Error, Seek Register is bigger than 8");
    const int64_t nWindow = m_pWindow->GetLength();
    // A window of 0 would make each piece 0 bytes long, and the loop below would not advance.
    if (nWindow == 0)
        throw GenericException(direction + " Operation Error, the data window is empty");

    int64_t nDone = 0;
    // With a window of 512, 1200 bytes go as 512, 512 and 176. The offset is tested at the start
    // of a piece, not at its end.
    while (nDone < nLength && nOffset + nDone <= m_pOffset->GetMax())
    {
        const int64_t nPiece = std::min(nLength - nDone, nWindow);
        // The piece is announced before it is moved, because the window carries no offset or
        // length of its own.
        m_seekBlock.Write({{m_offsetField, nOffset + nDone}, {m_lengthField, nPiece}});
        move(nDone, nPiece);
        nDone += nPiece;
    }
    return static_cast<uint32_t>(nDone);
}

uint32_t FileAdapter::write(const uint8_t* pData, int64_t nOffset, int64_t nLength)
{
    if (m_mode != OM_Write)
        throw GenericException("Write Operation Error, OpenMode is Not Write");
    return MovePieces("Write", nOffset, nLength,
                      [&](int64_t nAt, int64_t nPiece) { m_pWindow->Set(pData + nAt, nPiece); });
}

uint32_t FileAdapter::read(uint8_t* pData, int64_t nOffset, int64_t nLength)
{
    if (m_mode != OM_Read)
        throw GenericException("Read Operation Error, OpenMode is Not Read");
    return MovePieces("Read", nOffset, nLength,
                      [&](int64_t nAt, int64_t nPiece) { m_pWindow->Get(pData + nAt, nPiece, true); });
}
