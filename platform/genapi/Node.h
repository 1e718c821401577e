#pragma once

// The inside of a node map.
//
// Only registers cache. All else is computed from them on demand, so that nothing but a register can be stale.

#include "genapi/Description.h"
#include "genapi/Interfaces.h"

#include <memory>
#include <unordered_map>

namespace GenApi_3_0 {

/// What the nodes of one map share.
struct NodeContext
{
    std::unordered_map<std::string_view, CNode*> nodesByName;
    uint64_t nEpoch = 0;  ///< Changes with each caller's access and each write. An access mode holds for one epoch.
    uint64_t nWalk = 0;   ///< Numbers the walks over the graph, which mark the nodes that they have met.
    int nDepth = 0;
    int nSteps = 0;
};

EAccessMode Combine(EAccessMode first, EAccessMode second);

class CNode : public virtual INode
{
public:
    CNode(NodeContext& context, std::string name) : m_context(context), m_name(std::move(name)) {}

    /// Takes one child element of the node's description, after all nodes have been made. A later one overrides.
    virtual void SetProperty(const Element& property);
    /// Follows the last property.
    virtual void Finish() {}
    /// For a node whose description cannot be used. It counts as not implemented, and the others work without it.
    void Disable(const std::string& reason);
    bool IsDisabled() const { return m_pDisabledFor != nullptr; }

    EAccessMode GetAccessMode() const final;
    const gcstring& GetName() const final { return m_name; }
    const gcstring& GetDisplayName() const final { return m_displayName.empty() ? m_name : m_displayName; }
    const gcstring& GetToolTip() const final { return m_toolTip; }
    EVisibility GetVisibility() const final { return m_visibility; }
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIBase; }
    bool IsFeature() const final { return m_bFeature; }
    bool IsStreamable() const final { return m_bStreamable; }
    NodeList_t GetChildren(ELinkType type) const final;
    std::optional<gcstring> GetProperty(std::string_view name) const final;
    void InvalidateNode() final;

    // The node as a number, which is how other nodes use it.
    Number Read(bool bIgnoreCache = false);
    void Write(Number value);
    /// Raises what Write would raise before writing, and returns the value that it would write.
    Number CheckWrite(Number value);
    Number Min();
    Number Max();
    Number Inc();
    virtual bool IsSinglePrecision() { return false; }

    virtual void DropCache() {}
    /// Tells the register beneath a command that the device clears what was just written.
    virtual void ForgetWrite() {}

protected:
    /// Brackets each step from one node to another. It ends an access that a cycle or a web of references would
    /// keep going, and tells where a caller's access begins.
    class Step
    {
    public:
        explicit Step(const CNode& node);
        ~Step() { --m_context.nDepth; }
        Step(const Step&) = delete;

    private:
        NodeContext& m_context;
    };

    /// What another node is to this one.
    enum class Role : uint8_t
    {
        Value,        ///< Holds the value.
        Copy,         ///< Is written along with the value.
        Input,        ///< Goes into the value or its limits.
        Condition,    ///< Decides whether and where the value is.
        Invalidator,  ///< Changes the value inside the device.
        Selector,     ///< Does so too, by choosing among several.
        Feature,      ///< Is listed by this category.
    };

    struct Link
    {
        CNode* pNode;
        Role role;
    };

    /// A literal, or the node that gives the number.
    struct Operand
    {
        Number literal = 0;
        CNode* pNode = nullptr;

        Number Read(bool bIgnoreCache = false) const { return pNode ? pNode->Read(bIgnoreCache) : literal; }
    };

    CNode* Find(std::string_view name) const;
    CNode* LinkTo(CNode* pNode, Role role);
    CNode* LinkTo(std::string_view name, Role role) { return LinkTo(Find(name), role); }
    Operand Reference(std::string_view name, Role role) { return {0, LinkTo(name, role)}; }

    // A malformed property disables the node.
    Number Literal(std::string_view text) { return Parsed(ParseNumber(text), text); }
    EAccessMode ParseAccessMode(std::string_view text);

    template <typename Value>
    Value Parsed(const std::optional<Value>& value, std::string_view text)
    {
        if (!value)
            Disable("has the malformed property '" + std::string(text) + "'");
        return value.value_or(Value{});
    }

    template <typename Exception>
    [[noreturn]] void Raise(const std::string& what) const
    {
        throw Exception("Node '" + m_name + "' " + what);
    }

    void RequireEnabled() const;
    void RequireReadable() const;
    void RequireWritable() const;
    bool IsVolatile() const { return m_bPolled || m_caching == Caching::NoCache; }

    /// Runs a write and then invalidates. A write that failed may have reached the device all the same.
    template <typename Work>
    void Change(Work work)
    {
        try
        {
            work();
        }
        catch (...)
        {
            InvalidateDependents();
            throw;
        }
        InvalidateDependents();
        CheckError();
    }

    /// Drops the caches of the registers that hold this node's value and limits.
    void DropBeneath();

    /// The mode that the node's value allows, before its conditions.
    virtual EAccessMode ValueAccessMode() const { return RO; }
    virtual Number DoRead(bool bIgnoreCache);
    virtual void DoWrite(Number value);
    /// Raises unless the node can take the value; returns it as the node would hold it.
    virtual Number Admit(Number value) { return value; }
    /// Raises unless the nodes beneath can take the admitted value.
    virtual void CheckBeneath(Number) {}
    virtual Number DoMin() { return -kMaxFloat; }
    virtual Number DoMax() { return kMaxFloat; }
    virtual Number DoInc() { return 1; }

    enum class Caching : uint8_t
    {
        WriteThrough,
        WriteAround,
        NoCache,
    };

    Caching m_caching = Caching::WriteThrough;
    bool m_bPolled = false;  ///< The device changes the value by itself.
    std::vector<Link> m_links;
    std::vector<Link> m_backLinks;  ///< The nodes that link to this one, with the role that it has for them.

private:
    EAccessMode ComputeAccessMode() const;
    void CheckError();
    void InvalidateDependents();
    void DropBeneath(uint64_t nWalk);

    NodeContext& m_context;
    std::string m_name;
    std::string m_displayName;
    std::string m_toolTip;
    std::unique_ptr<std::string> m_pDisabledFor;
    CNode* m_pIsImplemented = nullptr;
    CNode* m_pIsAvailable = nullptr;
    CNode* m_pIsLocked = nullptr;
    CNode* m_pError = nullptr;
    EAccessMode m_imposedMode = RW;
    EVisibility m_visibility = Beginner;
    bool m_bFeature = false;
    bool m_bStreamable = false;

    mutable EAccessMode m_mode = RW;
    mutable uint64_t m_nModeEpoch = 0;
    uint64_t m_nInvalidatedInWalk = 0;
    uint64_t m_nDroppedInWalk = 0;
};

class CCategory : public CNode
{
public:
    using CNode::CNode;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfICategory; }
};

class CValueNode : public CNode, public virtual IValue
{
public:
    using CNode::CNode;

    bool IsSelector() const final { return !GetSelectedFeatures().empty(); }
    FeatureList_t GetSelectedFeatures() const final { return SelectorLinks(m_backLinks); }
    FeatureList_t GetSelectingFeatures() const final { return SelectorLinks(m_links); }

protected:
    Number ReadChecked(bool bVerify, bool bIgnoreCache);

    /// For FromString.
    template <typename Value>
    Value Understood(const std::optional<Value>& value, const gcstring& text) const
    {
        if (!value)
            Raise<InvalidArgumentException>("cannot take the text '" + text + "'");
        return *value;
    }

    Number AdmitInteger(Number value);
    Number AdmitFloat(Number value);

private:
    static FeatureList_t SelectorLinks(const std::vector<Link>& links);
    [[noreturn]] void RaiseOutside(Number value, Number min, Number max) const;
};

}  // namespace GenApi_3_0
