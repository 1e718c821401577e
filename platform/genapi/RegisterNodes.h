#pragma once

#include "genapi/Node.h"

#include <span>

namespace GenApi_3_0 {

/// The last known bytes of a register. The entries of one StructReg share theirs.
struct RegisterImage
{
    uint64_t nAddress = 0;
    std::vector<uint8_t> bytes;
    bool bCurrent = false;

    bool Holds(uint64_t nAt, size_t nLength) const { return bCurrent && nAt == nAddress && nLength == bytes.size(); }
};

class CPortNode final : public CNode, public IPort
{
public:
    using CNode::CNode;

    void SetProperty(const Element& property) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIPort; }
    void Read(void* pBuffer, int64_t nAddress, int64_t nLength) override;
    /// Registers may overlap without naming each other, so this drops every image that the write touches.
    void Write(const void* pBuffer, int64_t nAddress, int64_t nLength) override;

    /// False for an event or chunk port, whose data never comes from the device's address space.
    bool Connect(IPort* pPort);
    void Watch(RegisterImage& image) { m_images.push_back(&image); }
    /// Of a register that cannot be read. All masked nodes at one address share them.
    uint64_t& WrittenBits(int64_t nAddress) { return m_writtenBits[nAddress]; }

private:
    EAccessMode ValueAccessMode() const override { return m_pPort ? m_pPort->GetAccessMode() : NA; }

    IPort* m_pPort = nullptr;
    bool m_bConnectable = true;
    std::vector<RegisterImage*> m_images;
    std::map<int64_t, uint64_t> m_writtenBits;
};

class CRegister : public CValueNode, public IRegister
{
public:
    using CValueNode::CValueNode;

    void SetProperty(const Element& property) override;
    void Finish() override;
    void ShareImageOf(CRegister& sibling) { m_pImage = sibling.m_pImage; }
    void DropCache() final { m_pImage->bCurrent = false; }

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIRegister; }
    void Get(uint8_t* pBuffer, int64_t nLength, bool bIgnoreCache) final;
    void Set(const uint8_t* pBuffer, int64_t nLength) final;
    int64_t GetAddress() final;
    int64_t GetLength() final;
    gcstring ToString(bool bVerify, bool bIgnoreCache) override;
    void FromString(const gcstring& text) override;

protected:
    EAccessMode ValueAccessMode() const final { return Combine(m_accessMode, m_pPort->GetAccessMode()); }

    /// Zeroes, as many as the register has bytes.
    std::vector<uint8_t> WholeBuffer();

    // The whole register as a number of at most 8 bytes, in its byte order. These check no access mode.
    uint64_t FetchBits(size_t nLength, bool bIgnoreCache);
    void StoreBits(size_t nLength, uint64_t nBits);
    /// What a partial write must keep: the device's bits, or the last ones written if it cannot be asked.
    uint64_t BitsToKeep(size_t nLength);
    void ForgetBits(uint64_t nMask);

    bool m_bBigEndian = false;

private:
    struct Index
    {
        CNode* pIndex;
        std::optional<Operand> stride;  ///< By default, the register's length.
    };

    void AddIndex(const Element& property);
    void RequireLength(int64_t nLength);
    void Fetch(std::span<uint8_t> bytes, bool bIgnoreCache);
    void Store(std::span<const uint8_t> bytes);
    void Remember(uint64_t nAddress, std::span<const uint8_t> bytes);
    uint64_t ToBits(std::span<const uint8_t> bytes) const;

    CPortNode* m_pPort = nullptr;
    uint64_t m_nAddress = 0;
    std::vector<CNode*> m_addressNodes;
    std::vector<Index> m_indices;
    Operand m_length;
    EAccessMode m_accessMode = RO;
    bool m_bDeviceReadable = false;  ///< Also for a write-only entry of a readable StructReg.
    RegisterImage m_ownImage;
    RegisterImage* m_pImage = &m_ownImage;
};

/// An integer in all bits of a register, or in some.
class CIntRegister : public CRegister
{
public:
    using CRegister::CRegister;

    void SetProperty(const Element& property) override;
    void ForgetWrite() override;

protected:
    Number DoRead(bool bIgnoreCache) override;
    void DoWrite(Number value) override;
    Number DoMin() override;
    Number DoMax() override;

private:
    struct Field
    {
        size_t nLength;  ///< Of the register, in bytes.
        int nShift;
        int nWidth;

        uint64_t Mask() const { return ~uint64_t{0} >> (64 - nWidth); }
    };

    Field Locate();

    std::optional<int64_t> m_lsb;
    std::optional<int64_t> m_msb;
    bool m_bSigned = false;
};

class CFloatRegister : public CRegister
{
public:
    using CRegister::CRegister;

    bool IsSinglePrecision() override;

protected:
    Number DoRead(bool bIgnoreCache) override;
    void DoWrite(Number value) override;
    Number DoMin() override { return -CFloatRegister::DoMax(); }
    Number DoMax() override { return IsSinglePrecision() ? std::numeric_limits<float>::max() : kMaxFloat; }
};

/// A text that fills the register needs no terminator.
class CStringRegister final : public CRegister, public IString
{
public:
    using CRegister::CRegister;

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIString; }
    gcstring GetValue(bool bVerify, bool bIgnoreCache) override;
    void SetValue(const gcstring& text) override;
    int64_t GetMaxLength() override { return GetLength(); }
    gcstring ToString(bool bVerify, bool bIgnoreCache) override { return GetValue(bVerify, bIgnoreCache); }
    void FromString(const gcstring& text) override { SetValue(text); }
};

}  // namespace GenApi_3_0
