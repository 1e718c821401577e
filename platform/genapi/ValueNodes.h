/*
 * Declares the nodes that hold a number or a text. The number classes share CValueHolder, which
 * works on one operand of its own or on one picked by an index, while the string class stands
 * apart. Typed getters and setters turn their values into a Number and go through Read,
 * ReadChecked or Write, and the classes shape what is stored or reported by overriding the
 * protected methods. An enumeration also resolves numbers to entry nodes, which carry a symbolic
 * text and an optional second, numeric value.
 */
#pragma once

#include "genapi/Node.h"

namespace GenApi_3_0 {

/// A number that is kept on the host or in another node, perhaps chosen among several by an index.
class CValueHolder : public CValueNode
{
public:
    using CValueNode::CValueNode;

    void SetProperty(const Element& property) override;
    bool IsSinglePrecision() override;
    void ForgetWrite() override;

protected:
    EAccessMode ValueAccessMode() const override;
    Number DoRead(bool bIgnoreCache) override;
    void DoWrite(Number value) override;
    void CheckBeneath(Number value) override;
    Number DoMin() override;
    Number DoMax() override;
    Number DoInc() override;

    const Operand& Current() const;

    Operand m_value;  ///< With an index, the default.

private:
    /// A float over an enumeration stands for the entries' numeric values.
    class CEnumeration* NumericEntries(const Operand& value) const;

    // Null when the value depends on no index; m_value then serves alone.
    CNode* m_pIndex = nullptr;
    // Keyed by the index value. An index that is not listed here falls back to m_value.
    std::map<int64_t, Operand> m_indexed;
    std::vector<CNode*> m_copies;
    // A limit may be absent, and an empty optional is not the same as a limit of 0.
    std::optional<Operand> m_min;
    std::optional<Operand> m_max;
    std::optional<Operand> m_inc;
};

/// To other nodes it is 1 or 0.
class CBoolean final : public CValueHolder, public IBoolean
{
public:
    using CValueHolder::CValueHolder;

    void SetProperty(const Element& property) override;
    void Finish() override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIBoolean; }
    bool GetValue(bool, bool bIgnoreCache) override { return Read(bIgnoreCache) != 0; }
    void SetValue(bool bValue) override { Write(bValue); }
    gcstring ToString(bool bVerify, bool bIgnoreCache) override { return GetValue(bVerify, bIgnoreCache) ? "1" : "0"; }
    // The text is parsed first, and only what Understood returns reaches SetValue.
    void FromString(const gcstring& text) override { SetValue(Understood(ParseBoolean(text), text)); }

private:
    Number DoRead(bool bIgnoreCache) override;
    // Write carries the outward 1 or 0, and the stored number replaces it only at this step. With
    // an on value of 5 and an off value of 2, SetValue(true) writes 1 and the holder receives 5.
    void DoWrite(Number value) override { CValueHolder::DoWrite(Stored(value)); }
    // The check must see the number that DoWrite will pass on, otherwise it would judge 1 where 5
    // is about to be stored.
    void CheckBeneath(Number value) override { CValueHolder::CheckBeneath(Stored(value)); }
    // The limits describe the outward 0 and 1, so they do not depend on the on and off values or
    // on the holder's operands.
    Number DoMin() override { return 0; }
    Number DoMax() override { return 1; }
    Number DoInc() override { return 1; }
    Number Stored(Number value) const { return value != 0 ? m_onValue : m_offValue; }

    Number m_onValue = 1;
    Number m_offValue = 0;
};

class CCommand final : public CValueHolder, public ICommand
{
public:
    using CValueHolder::CValueHolder;

    void SetProperty(const Element& property) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfICommand; }
    // The operand is read at each execution instead of being kept as a number, so a value held
    // elsewhere counts as it stands at that moment.
    void Execute() override { Write(m_commandValue.Read()); }
    bool IsDone() override;
    // The text is the reverse of IsDone: "1" while the command is pending, "0" once it is done.
    gcstring ToString(bool, bool) override { return IsDone() ? "0" : "1"; }
    void FromString(const gcstring& text) override;

private:
    void DoWrite(Number value) override;

    Operand m_commandValue{1};
};

class CEnumEntry final : public CNode, public IEnumEntry
{
public:
    CEnumEntry(NodeContext& context, std::string name, std::string_view symbolic)
        : CNode(context, std::move(name)), m_symbolic(symbolic)
    {}

    void SetProperty(const Element& property) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumEntry; }
    int64_t GetValue() const override { return m_nValue; }
    const gcstring& GetSymbolic() const override { return m_symbolic; }
    // Without a numeric value the integer value stands in for it. A numeric value of 0 is still
    // used, because the optional tells it from a missing one.
    Number NumericValue() const { return m_numericValue.value_or(m_nValue); }
    bool IsSelfClearing() const { return m_bSelfClearing; }

private:
    // An entry's value is a plain member, so there is no cache to bypass.
    Number DoRead(bool) override { return m_nValue; }

    gcstring m_symbolic;
    int64_t m_nValue = 0;
    std::optional<Number> m_numericValue;
    bool m_bSelfClearing = false;
};

class CEnumeration final : public CValueHolder, public IEnumeration
{
public:
    using CValueHolder::CValueHolder;

    void SetProperty(const Element& property) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumeration; }
    gcstring_vector GetSymbolics() override;
    CEnumEntry* GetEntryByName(std::string_view symbolic) override;
    CEnumEntry* GetEntry(int64_t nValue) override;
    CEnumEntry* GetCurrentEntry(bool bIgnoreCache) override { return GetEntry(GetIntValue(false, bIgnoreCache)); }
    int64_t GetIntValue(bool bVerify, bool bIgnoreCache) override
    {
        return ToInteger(ReadChecked(bVerify, bIgnoreCache));
    }
    void SetIntValue(int64_t nValue) override { Write(nValue); }
    gcstring ToString(bool bVerify, bool bIgnoreCache) override;
    void FromString(const gcstring& text) override;

    Number NumericValueOf(Number value);
    /// The value of the available entry whose numeric value is nearest.
    Number ValueNearest(Number numericValue);

private:
    Number Admit(Number value) override;
    Number DoMin() override;
    Number DoMax() override;
    Number DoInc() override { return 1; }
    // Returns a reference, so callers have no null to handle, unlike with GetEntry.
    CEnumEntry& RequireEntry(Number value);

    // Plain pointers: destroying the enumeration does not destroy its entries.
    std::vector<CEnumEntry*> m_entries;
};

/// A text that is kept on the host or in another string node.
class CString final : public CValueNode, public IString
{
public:
    using CValueNode::CValueNode;

    void SetProperty(const Element& property) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIString; }
    gcstring GetValue(bool bVerify, bool bIgnoreCache) override;
    void SetValue(const gcstring& text) override;
    int64_t GetMaxLength() override;
    gcstring ToString(bool bVerify, bool bIgnoreCache) override { return GetValue(bVerify, bIgnoreCache); }
    void FromString(const gcstring& text) override { SetValue(text); }

private:
    // With a target node its access mode decides; a text held here can always be read and written.
    EAccessMode ValueAccessMode() const override { return m_pValue ? m_pValue->GetAccessMode() : RW; }
    IString& Target() const;

    gcstring m_text;
    CNode* m_pValue = nullptr;
};

}  // namespace GenApi_3_0
