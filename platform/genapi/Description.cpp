/*
 * Turns the XML text of a device description into one flat array of elements. The constructor cuts
 * the text to its document and hands it to a Parser, whose expat callbacks append an element for
 * each known tag but Group, unless it lies inside an unknown one. The end tag then fills in the
 * text and the number of descendants, by which a reader steps over whole subtrees. Kept strings
 * are copied into the description's own storage, so they outlive the input and expat's buffers. An
 * exception raised in a callback is stored, and rethrown once expat has returned.
 */
#include "genapi/Description.h"

#include "genapi/Exception.h"

#include <expat.h>

#include <exception>
#include <memory>
#include <unordered_map>

namespace GenApi_3_0 {
namespace {

// 268,435,456 bytes, which fits the int that expat takes as a length.
constexpr size_t kMaxTextLength = 256 << 20;
constexpr size_t kMaxNesting = 256;
constexpr size_t kMaxEntities = 256;     // Expat resolves nested entities by recursion.
constexpr size_t kBytesPerElement = 24;  // Few files are denser, and room that stays untouched costs nothing.

std::optional<Tag> FindTag(std::string_view name)
{
#define GENAPI_TAG_ROW(name) {#name, Tag::name},
    // Never destroyed: a thread may be loading while the process exits.
    static const auto& tags = *new std::unordered_map<std::string_view, Tag>{GENAPI_TAGS(GENAPI_TAG_ROW)};
#undef GENAPI_TAG_ROW
    const auto it = tags.find(name);
    return it == tags.end() ? std::nullopt : std::optional(it->second);
}

/// Without the padding that devices put around it.
std::string_view Document(std::string_view text)
{
    // In UTF-16 an ASCII character has a zero byte, so only a zero pair at an even offset ends the
    // text: FF FE 3C 00 00 00 keeps four bytes. The mark stays, for expat to detect the byte
    // order.
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
    {
        size_t nLength = 0;
        while (nLength + 1 < text.size() && (text[nLength] || text[nLength + 1]))
            nLength += 2;
        return text.substr(0, nLength);
    }
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return Trim(text.substr(0, text.find('\0')));
}

}  // namespace

class CDescription::Parser
{
public:
    /// A null encoding is the one that the text declares.
    Parser(CDescription& description, const char* pEncoding)
        : m_description(description), m_pExpat(XML_ParserCreate(pEncoding), XML_ParserFree)
    {
        if (!m_pExpat)
            throw std::bad_alloc();
        // With no handler for them, external entities are never loaded.
        XML_SetUserData(m_pExpat.get(), this);
        XML_SetElementHandler(m_pExpat.get(), Handler<&Parser::OnStart>, Handler<&Parser::OnEnd>);
        XML_SetCharacterDataHandler(m_pExpat.get(), Handler<&Parser::OnText>);
        XML_SetEntityDeclHandler(m_pExpat.get(), Handler<&Parser::OnEntity>);
    }

    XML_Error Parse(std::string_view text)
    {
        m_description.m_elements.clear();
        m_description.m_skippedNames.clear();
        m_description.m_elements.reserve(text.size() / kBytesPerElement);
        XML_Parse(m_pExpat.get(), text.data(), static_cast<int>(text.size()), XML_TRUE);
        // Comes before the error code, as a stopped parser reports no more than that it was
        // aborted.
        if (m_pFailure)
            std::rethrow_exception(m_pFailure);
        return XML_GetErrorCode(m_pExpat.get());
    }

    std::string ErrorText() const
    {
        return "Bad description in line " + std::to_string(XML_GetCurrentLineNumber(m_pExpat.get())) + ": " +
               XML_ErrorString(XML_GetErrorCode(m_pExpat.get()));
    }

private:
    // Marks a group in m_open, which has no element to index.
    static constexpr size_t kGroup = SIZE_MAX;

    /// Keeps exceptions out of expat's frames.
    template <auto Member, typename... Args>
    static void Handler(void* pUser, Args... args)
    {
        auto& self = *static_cast<Parser*>(pUser);
        // Expat may still deliver a few callbacks after it was told to stop. They must neither
        // touch the half-built state nor replace the first exception.
        if (self.m_pFailure)
            return;
        try
        {
            (self.*Member)(args...);
        }
        catch (...)
        {
            self.m_pFailure = std::current_exception();
            XML_StopParser(self.m_pExpat.get(), XML_FALSE);
        }
    }

    void OnStart(std::string_view name, const char** ppAttributes)
    {
        // Known elements, groups and skipped ones add up to the true depth: level 256 passes,
        // level 257 throws.
        if (m_open.size() + m_nSkipped >= kMaxNesting)
            throw RuntimeException("The description is nested too deeply");
        if (m_open.empty())
            ReadRoot(name, ppAttributes);

        if (name.starts_with(m_prefix))
            name.remove_prefix(m_prefix.size());
        const auto tag = m_nSkipped == 0 ? FindTag(name) : std::nullopt;
        if (!tag)
            Skip(ppAttributes);
        else if (*tag == Tag::Group)
            m_open.push_back(kGroup);
        else
            Open(*tag, ppAttributes);
    }

    void ReadRoot(std::string_view name, const char** ppAttributes)
    {
        // Without a colon, find gives npos and the sum wraps to 0, so the prefix is empty;
        // "a:RegisterDescription" gives "a:".
        m_prefix = name.substr(0, name.find(':') + 1);
        if (FindTag(name.substr(m_prefix.size())) != Tag::RegisterDescription)
            throw RuntimeException("The file is no register description");
        for (; *ppAttributes; ppAttributes += 2)
            m_description.m_rootAttributes[ppAttributes[0]] = ppAttributes[1];
    }

    void Skip(const char** ppAttributes)
    {
        // Only the outermost unknown element leaves its name; from then on m_nSkipped counts the
        // depth until OnEnd has unwound it.
        for (; m_nSkipped == 0 && *ppAttributes; ppAttributes += 2)
            if (std::string_view(ppAttributes[0]) == "Name")
                m_description.m_skippedNames.push_back(Keep(ppAttributes[1]));
        ++m_nSkipped;
    }

    void Open(Tag tag, const char** ppAttributes)
    {
        // Taken before the append, the size is the index that the new element gets. An index
        // survives the growth of the array, a pointer would not.
        m_open.push_back(m_description.m_elements.size());
        Element& element = m_description.m_elements.emplace_back(Element{tag});
        for (; *ppAttributes; ppAttributes += 2)
        {
            const std::string_view name = ppAttributes[0];
            if (name != "Name" && name != "Index" && name != "Offset" && name != "pOffset")
                continue;
            element.key = Keep(ppAttributes[1]);
            element.bKeyIsNode = name == "pOffset";
        }
        // A known child takes over the text buffer, so its parent ends without a text; a skipped
        // child leaves the parent's text as it is.
        m_text.clear();
        m_bInLeaf = true;
    }

    void OnText(const char* pText, int nLength)
    {
        // Expat may split one run of text over several calls, hence the append.
        if (m_bInLeaf && m_nSkipped == 0)
            m_text.append(pText, static_cast<size_t>(nLength));
    }

    void OnEnd(const char*)
    {
        if (m_nSkipped > 0)
        {
            --m_nSkipped;
            return;
        }
        if (const size_t nIndex = m_open.back(); nIndex != kGroup)
        {
            Element& element = m_description.m_elements[nIndex];
            // All that was appended since the start tag lies inside: index 4 in an array of 9
            // gives 4 descendants.
            element.nDescendants = static_cast<uint32_t>(m_description.m_elements.size() - nIndex - 1);
            if (m_bInLeaf)
                element.text = Keep(m_text);
            m_bInLeaf = false;
        }
        m_open.pop_back();
    }

    void OnEntity(const char*, int, const char*, int, const char*, const char*, const char*, const char*)
    {
        if (++m_nEntities > kMaxEntities)
            throw RuntimeException("The description declares too many entities");
    }

    std::string_view Keep(std::string_view text)
    {
        text = Trim(text);
        if (text.empty())
            return {};
        // The resource never moves what it handed out, so the views stay valid while the
        // description lives.
        auto* pCopy = static_cast<char*>(m_description.m_texts.allocate(text.size(), 1));
        return {pCopy, text.copy(pCopy, text.size())};
    }

    CDescription& m_description;
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> m_pExpat;
    std::exception_ptr m_pFailure;
    std::string m_prefix;        ///< The root's namespace prefix with its colon, as a rule none.
    std::vector<size_t> m_open;  ///< Indices of the open elements.
    size_t m_nSkipped = 0;       ///< Depth inside an unknown element.
    size_t m_nEntities = 0;
    std::string m_text;
    bool m_bInLeaf = false;
};

CDescription::CDescription(std::string_view text)
{
    text = Document(text);
    if (text.size() > kMaxTextLength)
        throw RuntimeException("The description is too long");

    Parser parser(*this, nullptr);
    const XML_Error error = parser.Parse(text);
    if (error == XML_ERROR_NONE)
        return;

    // Tool tips come in national encodings, and the transport library cuts off the declaration that names them.
    // Names and numbers are ASCII in all of them, so reading such a file as Latin-1 spoils only the tips.
    const bool bEncoding = error == XML_ERROR_UNKNOWN_ENCODING || error == XML_ERROR_INCORRECT_ENCODING ||
                           error == XML_ERROR_INVALID_TOKEN;
    // The given encoding overrides the declared one. If this attempt fails as well, the error of
    // the first is reported, so its parser must still be alive here.
    if (!bEncoding || Parser(*this, "ISO-8859-1").Parse(text) != XML_ERROR_NONE)
        throw RuntimeException(parser.ErrorText());
}

}  // namespace GenApi_3_0
