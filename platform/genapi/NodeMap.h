#pragma once

#include "genapi/Interfaces.h"

#include <memory>

namespace GenApi_3_0 {

enum EContentType
{
    ContentType_Xml,
    ContentType_ZippedXml,
};

class CNodeMapFactory
{
public:
    /// The data is borrowed, and a map keeps no pointer into it.
    CNodeMapFactory(EContentType type, const void* pData, size_t nSize)
        : m_type(type), m_data(static_cast<const char*>(pData), nSize)
    {}

    /// Raises a GenericException for a broken archive, broken XML or a reference to a missing node.
    /// A node that is malformed or of an unknown kind loads as not implemented. Of two with one name, the first holds.
    std::unique_ptr<INodeMap> CreateNodeMap(const gcstring& deviceName) const;

private:
    EContentType m_type;
    std::string_view m_data;
};

/// Owns a device's node map.
class CNodeMapRef
{
public:
    explicit CNodeMapRef(gcstring deviceName) : m_deviceName(std::move(deviceName)) {}

    void Load(const CNodeMapFactory& factory);

    /// Both raise AccessException before a load.
    INodeMap& operator*() const;
    INodeMap* operator->() const { return &**this; }

private:
    gcstring m_deviceName;
    std::unique_ptr<INodeMap> m_pNodeMap;
};

}  // namespace GenApi_3_0
