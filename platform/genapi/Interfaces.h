#pragma once

// What callers see of a node map. A map has no lock: one thread at a time may use it. Different maps share nothing.
//
// Every write is checked against the node's access mode and limits before anything is written. A read with bVerify
// checks the value against the limits too; with bIgnoreCache it fetches the value's registers from the device.

#include "genapi/Exception.h"
#include "genapi/Port.h"
#include "genapi/Types.h"

#include <optional>
#include <string_view>

namespace GenApi_3_0 {

/// The numbers reach applications.
enum EInterfaceType
{
    intfIValue,
    intfIBase,
    intfIInteger,
    intfIBoolean,
    intfICommand,
    intfIFloat,
    intfIString,
    intfIRegister,
    intfICategory,
    intfIEnumeration,
    intfIEnumEntry,
    intfIPort,
};

enum EVisibility
{
    Beginner,
    Expert,
    Guru,
    Invisible,
};

enum ELinkType
{
    ctReadingChildren = 1,   ///< What a read may consult; of a category, its features.
    ctWritingChildren,       ///< What a write is passed on to.
    ctInvalidatingChildren,  ///< What makes the node stale by changing.
};

struct INode;
struct IValue;
using NodeList_t = std::vector<INode*>;
using FeatureList_t = std::vector<IValue*>;

struct INode : virtual IBase
{
    virtual const gcstring& GetName() const = 0;
    virtual const gcstring& GetDisplayName() const = 0;
    virtual const gcstring& GetToolTip() const = 0;
    virtual EVisibility GetVisibility() const = 0;
    virtual EInterfaceType GetPrincipalInterfaceType() const = 0;
    /// Whether a category lists it.
    virtual bool IsFeature() const = 0;
    virtual bool IsStreamable() const = 0;
    virtual NodeList_t GetChildren(ELinkType type) const = 0;
    /// Offers "pInvalidator" (the names between tabs, perhaps none) and, where the node has one, "pValue".
    virtual std::optional<gcstring> GetProperty(std::string_view name) const = 0;
    /// Drops what is cached for this node, for the registers beneath it and for all that depends on it.
    virtual void InvalidateNode() = 0;
};

struct ISelector : virtual INode
{
    virtual bool IsSelector() const = 0;
    virtual FeatureList_t GetSelectedFeatures() const = 0;
    virtual FeatureList_t GetSelectingFeatures() const = 0;
};

/// The texts do not depend on the locale, and FromString takes whatever ToString gives.
struct IValue : ISelector
{
    virtual gcstring ToString(bool bVerify = false, bool bIgnoreCache = false) = 0;
    virtual void FromString(const gcstring& text) = 0;
};

struct IInteger : virtual IValue
{
    virtual int64_t GetValue(bool bVerify = false, bool bIgnoreCache = false) = 0;
    virtual void SetValue(int64_t nValue) = 0;
    virtual int64_t GetMin() = 0;
    virtual int64_t GetMax() = 0;
    virtual int64_t GetInc() = 0;
};

struct IFloat : virtual IValue
{
    virtual double GetValue(bool bVerify = false, bool bIgnoreCache = false) = 0;
    /// A value beyond a limit that equals the limit in single precision counts as that limit.
    virtual void SetValue(double fValue) = 0;
    virtual double GetMin() = 0;
    virtual double GetMax() = 0;
};

struct IBoolean : virtual IValue
{
    virtual bool GetValue(bool bVerify = false, bool bIgnoreCache = false) = 0;
    virtual void SetValue(bool bValue) = 0;
};

struct IString : virtual IValue
{
    virtual gcstring GetValue(bool bVerify = false, bool bIgnoreCache = false) = 0;
    virtual void SetValue(const gcstring& text) = 0;
    virtual int64_t GetMaxLength() = 0;
};

struct ICommand : virtual IValue
{
    virtual void Execute() = 0;
    /// Asks the device. A command that cannot be read back is done at once.
    virtual bool IsDone() = 0;
};

struct IEnumEntry : virtual INode
{
    virtual int64_t GetValue() const = 0;
    virtual const gcstring& GetSymbolic() const = 0;
};

struct IEnumeration : virtual IValue
{
    /// Only of the entries that are implemented and available.
    virtual gcstring_vector GetSymbolics() = 0;
    /// These three give null when there is no such entry.
    virtual IEnumEntry* GetEntryByName(std::string_view symbolic) = 0;
    virtual IEnumEntry* GetEntry(int64_t nValue) = 0;
    virtual IEnumEntry* GetCurrentEntry(bool bIgnoreCache = false) = 0;
    virtual int64_t GetIntValue(bool bVerify = false, bool bIgnoreCache = false) = 0;
    virtual void SetIntValue(int64_t nValue) = 0;
};

/// Get and Set move the register's first nLength bytes with one port call, on the caller's own buffer.
struct IRegister : virtual IValue
{
    virtual void Get(uint8_t* pBuffer, int64_t nLength, bool bIgnoreCache = false) = 0;
    virtual void Set(const uint8_t* pBuffer, int64_t nLength) = 0;
    virtual int64_t GetAddress() = 0;
    virtual int64_t GetLength() = 0;
};

struct Version_t
{
    uint16_t Major = 0;
    uint16_t Minor = 0;
    uint16_t SubMinor = 0;
};

struct IDeviceInfo
{
    virtual gcstring GetVendorName() const = 0;
    virtual gcstring GetModelName() const = 0;
    virtual gcstring GetToolTip() const = 0;
    virtual Version_t GetDeviceVersion() const = 0;
    virtual gcstring GetProductGuid() const = 0;
    virtual gcstring GetVersionGuid() const = 0;
    virtual ~IDeviceInfo() = default;
};

struct INodeMap : IDeviceInfo
{
    virtual const gcstring& GetDeviceName() const = 0;
    /// Null when there is none of that name.
    virtual INode* GetNode(std::string_view name) const = 0;
    /// In the description's order.
    virtual NodeList_t GetNodes() const = 0;
    virtual void InvalidateNodes() = 0;
    /// The port is borrowed. False when the description has no such port.
    virtual bool Connect(IPort* pPort, std::string_view portName) = 0;
};

/// A node seen through one of its interfaces. It is empty when the node is null or lacks that interface.
template <typename Interface>
class CPointer
{
public:
    CPointer(IBase* pNode = nullptr) : m_pNode(dynamic_cast<Interface*>(pNode)) {}

    explicit operator bool() const { return m_pNode != nullptr; }
    Interface& operator*() const { return *operator->(); }
    Interface* operator->() const
    {
        if (!m_pNode)
            throw LogicalErrorException("NULL pointer dereferenced");
        return m_pNode;
    }

private:
    Interface* m_pNode;
};

}  // namespace GenApi_3_0
