#include "genapi/NodeMap.h"

#include "common/Unzip.h"
#include "genapi/FormulaNodes.h"
#include "genapi/NumericNodes.h"
#include "genapi/RegisterNodes.h"
#include "genapi/ValueNodes.h"

namespace GenApi_3_0 {
namespace {

constexpr size_t kMaxUnzippedLength = 64 << 20;
constexpr size_t kMaxNameLength = 1024;
constexpr size_t kMaxInheritedProperties = 1'000'000;  // Entries times properties: a short file could ask for billions.

std::string Unzip(ByteView archive)
{
    const uint64_t nSize = UnzipFirstEntry(archive, {}).nSize;
    std::string text(nSize <= kMaxUnzippedLength ? nSize : 0, '\0');
    const std::span output(reinterpret_cast<uint8_t*>(text.data()), text.size());
    if (text.empty() || UnzipFirstEntry(archive, output).status != UnzipStatus::Done)
        throw RuntimeException("The zipped description cannot be unpacked");
    return text;
}

class CNodeMap final : public INodeMap
{
public:
    CNodeMap(gcstring deviceName, std::string_view text) : m_deviceName(std::move(deviceName))
    {
        CDescription description(text);
        m_attributes = description.RootAttributes();
        if (const auto major = ParseInteger(Attribute("SchemaMajorVersion")); major && *major != 1)
            throw RuntimeException("The description's schema version is not supported");

        // References point forwards too, so all nodes are made before any is configured.
        description.Root().ForEachChild([this](Element& element) { Make(element); });
        for (const std::string_view name : description.SkippedNames())
            if (Element skipped{.tag = Tag::Node, .key = name}; Add<CNode>(skipped))
                skipped.pNode->Disable("is of an unknown kind");
        description.Root().ForEachChild([this](Element& element) { Configure(element); });
    }

    const gcstring& GetDeviceName() const override { return m_deviceName; }
    gcstring GetVendorName() const override { return Attribute("VendorName"); }
    gcstring GetModelName() const override { return Attribute("ModelName"); }
    gcstring GetToolTip() const override { return Attribute("ToolTip"); }
    gcstring GetProductGuid() const override { return Attribute("ProductGuid"); }
    gcstring GetVersionGuid() const override { return Attribute("VersionGuid"); }

    Version_t GetDeviceVersion() const override
    {
        const auto part = [this](std::string_view name) {
            return static_cast<uint16_t>(ParseInteger(Attribute(name)).value_or(0));
        };
        return {part("MajorVersion"), part("MinorVersion"), part("SubMinorVersion")};
    }

    INode* GetNode(std::string_view name) const override
    {
        const auto it = m_context.nodesByName.find(name);
        return it == m_context.nodesByName.end() ? nullptr : it->second;
    }

    NodeList_t GetNodes() const override
    {
        NodeList_t nodes;
        for (const auto& pNode : m_nodes)
            nodes.push_back(pNode.get());
        return nodes;
    }

    void InvalidateNodes() override
    {
        for (const auto& pNode : m_nodes)
            pNode->DropCache();
    }

    bool Connect(IPort* pPort, std::string_view portName) override
    {
        InvalidateNodes();
        auto* pPortNode = dynamic_cast<CPortNode*>(GetNode(portName));
        return pPortNode && pPortNode->Connect(pPort);
    }

private:
    gcstring Attribute(std::string_view name) const
    {
        const auto it = m_attributes.find(name);
        return it == m_attributes.end() ? gcstring() : it->second;
    }

    void Make(Element& element)
    {
        // clang-format off
        switch (element.tag)
        {
        case Tag::Node:          Add<CNode>(element); break;
        case Tag::Category:      Add<CCategory>(element); break;
        case Tag::Port:          Add<CPortNode>(element); break;
        case Tag::Integer:       Add<CIntegerNode<CValueHolder>>(element); break;
        case Tag::Float:         Add<CFloatNode<CValueHolder>>(element); break;
        case Tag::Boolean:       Add<CBoolean>(element); break;
        case Tag::Command:       Add<CCommand>(element); break;
        case Tag::Enumeration:   Add<CEnumeration>(element); break;
        case Tag::String:        Add<CString>(element); break;
        case Tag::Register:      Add<CRegister>(element); break;
        case Tag::IntReg:
        case Tag::MaskedIntReg:  Add<CIntegerNode<CIntRegister>>(element); break;
        case Tag::FloatReg:      Add<CFloatNode<CFloatRegister>>(element); break;
        case Tag::StringReg:     Add<CStringRegister>(element); break;
        case Tag::IntSwissKnife: Add<CIntegerNode<CSwissKnife>>(element); break;
        case Tag::SwissKnife:    Add<CFloatNode<CSwissKnife>>(element); break;
        case Tag::IntConverter:  Add<CIntegerNode<CConverter>>(element); break;
        case Tag::Converter:     Add<CFloatNode<CConverter>>(element); break;
        case Tag::StructReg:     break;
        default:                 return;
        }
        // clang-format on
        if (element.pNode || element.tag == Tag::StructReg)
            MakeInnerNodes(element);
    }

    void MakeInnerNodes(Element& outer)
    {
        CRegister* pFirstEntry = nullptr;
        outer.ForEachChild([&](Element& inner) {
            if (inner.tag == Tag::IntSwissKnife)
                Emplace<CIntegerNode<CSwissKnife>>(inner, std::string(inner.key));
            else if (inner.tag == Tag::EnumEntry && outer.tag == Tag::Enumeration)
                Emplace<CEnumEntry>(inner, EntryName(outer.key, inner.key), inner.key);
            else if (inner.tag == Tag::StructEntry && outer.tag == Tag::StructReg)
            {
                CRegister* pEntry = Add<CIntegerNode<CIntRegister>>(inner);
                if (!pEntry)
                    return;
                pFirstEntry = pFirstEntry ? pFirstEntry : pEntry;
                pEntry->ShareImageOf(*pFirstEntry);
                MakeInnerNodes(inner);
            }
        });
    }

    static std::string EntryName(std::string_view enumeration, std::string_view entry)
    {
        constexpr std::string_view kPrefix = "EnumEntry_";
        if (entry.starts_with(kPrefix))
            return std::string(entry);
        return std::string(kPrefix).append(enumeration).append("_").append(entry);
    }

    /// Null for a node that nothing could refer to: it has no usable name, or an earlier node has that name.
    template <typename Node>
    Node* Add(Element& element)
    {
        if (element.key.empty() || element.key.size() > kMaxNameLength || GetNode(element.key))
            return nullptr;
        return &Emplace<Node>(element, std::string(element.key));
    }

    /// Entries and inline formulas serve their outer node even where their names clash.
    template <typename Node, typename... Args>
    Node& Emplace(Element& element, Args&&... args)
    {
        auto pNode = std::make_unique<Node>(m_context, std::forward<Args>(args)...);
        Node& node = *pNode;
        m_nodes.push_back(std::move(pNode));
        element.pNode = &node;
        if (!node.GetName().empty())
            m_context.nodesByName.try_emplace(node.GetName(), &node);
        return node;
    }

    void Configure(Element& element)
    {
        if (element.tag == Tag::StructReg)
            Bequeath(element);
        element.ForEachChild([&](Element& inner) {
            if (inner.pNode)
                Configure(inner);
            if (element.pNode)
                element.pNode->SetProperty(inner);
        });
        if (element.pNode)
            element.pNode->Finish();
    }

    /// Gives a structure's properties to its entries, before their own.
    void Bequeath(Element& structure)
    {
        std::vector<const Element*> properties;
        std::vector<CNode*> entries;
        structure.ForEachChild([&](const Element& inner) {
            if (inner.tag != Tag::StructEntry)
                properties.push_back(&inner);
            else if (inner.pNode)
                entries.push_back(inner.pNode);
        });

        m_nInherited += entries.size() * properties.size();
        if (m_nInherited > kMaxInheritedProperties)
            throw PropertyException("The description's structures are too large");
        for (CNode* pEntry : entries)
            for (const Element* pProperty : properties)
                pEntry->SetProperty(*pProperty);
    }

    gcstring m_deviceName;
    CDescription::Attributes m_attributes;
    NodeContext m_context;
    std::vector<std::unique_ptr<CNode>> m_nodes;
    size_t m_nInherited = 0;
};

}  // namespace

std::unique_ptr<INodeMap> CNodeMapFactory::CreateNodeMap(const gcstring& deviceName) const
{
    if (m_type == ContentType_Xml)
        return std::make_unique<CNodeMap>(deviceName, m_data);

    const std::string text = Unzip(AsBytes(m_data));
    return std::make_unique<CNodeMap>(deviceName, text);
}

void CNodeMapRef::Load(const CNodeMapFactory& factory)
{
    if (m_pNodeMap)
        throw RuntimeException("Node map already created");
    m_pNodeMap = factory.CreateNodeMap(m_deviceName);
}

INodeMap& CNodeMapRef::operator*() const
{
    if (!m_pNodeMap)
        throw AccessException("Feature not present (reference not valid)");
    return *m_pNodeMap;
}

}  // namespace GenApi_3_0
