#include "BasicComponent/Tools/NodeFailure.h"
#include "BasicComponent/Tools/XmlParse.h"
#include "common/Log.h"
#include "common/Text.h"
#include "genapi/FeatureBag.h"
#include "genapi/Number.h"

#include <algorithm>
#include <fstream>
#include <span>
#include <sstream>

using namespace GenApi_3_0;

namespace {

constexpr size_t kMaxErrors = std::extent_v<decltype(ZQ_LYNSOR_NODE_ERROR_LIST::stErrors)>;
constexpr size_t kMaxLoggedError = 512;

/// Why an entry failed.
struct EntryError
{
    ZQ_LYNSOR_NODE_ERROR_CODE nCode;
    uint32_t nStatus;
};

using EntryResult = std::optional<EntryError>;

constexpr EntryError kMissing{ZQ_LYNSOR_NODE_ERROR_MISSING, ZQ_LYNSOR_E_GC_GENERIC};
constexpr EntryError kOutOfRange{ZQ_LYNSOR_NODE_ERROR_RANGE, ZQ_LYNSOR_E_GC_RANGE};

bool ContainsNumber(std::string_view line, uint32_t nNumber)
{
    constexpr std::string_view kDigits = "0123456789";
    for (size_t nStart; (nStart = line.find_first_of(kDigits)) != line.npos;)
    {
        const std::string_view digits = line.substr(nStart, line.find_first_not_of(kDigits, nStart) - nStart);
        if (ParseInteger(digits) == nNumber)
            return true;
        line.remove_prefix(nStart + digits.size());
    }
    return false;
}

/// One line of a feature set, on its way into the device.
struct Entry
{
    EntryResult Write() const
    {
        if (!pNode)
            return kMissing;

        bool bWriting = false;
        try
        {
            if (pNode->GetAccessMode() != RW)
                return std::nullopt;
            const CPointer<IValue> pValue(pNode);
            if (!pValue)
            {
                ZQ_LOG_AS(kLogError, kLoad, pDevID, "this node is not found node name[%s]", name.c_str());
                return kMissing;
            }
            bWriting = true;
            pValue->FromString(value);
            return std::nullopt;
        }
        catch (const OutOfRangeException& exception)
        {
            LogOutOfRange(exception);
            return kOutOfRange;
        }
        catch (...)
        {
            const NodeFailure failure = NodeFailure::Current();
            if (failure.source != NodeFailure::Source::Status)
                LogWriteException(kLoad, failure);
            else if (bWriting)
                ZQ_LOG_AS(kLogError, kLoad, pDevID, "error while writing node catch a sdk error node[%s] code[%x]",
                          name.c_str(), failure.nStatus);
            else
                ZQ_LOG_AS(kLogError, kLoad, pDevID,
                          "error while get node access mode catch a sdk error node[%s] code[%x]", name.c_str(),
                          failure.nStatus);
            return EntryError{ZQ_LYNSOR_NODE_ERROR_OTHER, failure.CoarseStatus()};
        }
    }

    EntryResult Verify(uint32_t nErrorsSoFar) const
    {
        try
        {
            if (pNode && pNode->GetAccessMode() != RW)
                return std::nullopt;
        }
        catch (...)
        {
            const NodeFailure failure = NodeFailure::Current();
            ZQ_LOG_AS(kLogInfo, kVerify, pDevID,
                      "verify value with feature bag catch a exception node name[%s], reason[%s]", name.c_str(),
                      failure.Describe().c_str());
            return EntryError{ZQ_LYNSOR_NODE_ERROR_OTHER, failure.CoarseStatus()};
        }

        if (const CPointer<IValue> pValue{pNode})
            return pValue->IsSelector() ? Reselect(*pValue) : ReadBack(*pValue);
        ZQ_LOG_AS(kLogInfo, kVerify, pDevID, "VerifyWithFeatureBag node invalid nRet[%x], node name[%s] error num[%d]",
                  kMissing.nStatus, name.c_str(), static_cast<int>(nErrorsSoFar));
        return kMissing;
    }

    /// So that the entries behind it are read under the selection for which they were written.
    EntryResult Reselect(IValue& selector) const
    {
        try
        {
            selector.FromString(value);
            return std::nullopt;
        }
        catch (...)
        {
            LogWriteException(kVerify, NodeFailure::Current());
            return EntryError{ZQ_LYNSOR_NODE_ERROR_SELECTOR, ZQ_LYNSOR_E_GC_ACCESS};
        }
    }

    EntryResult ReadBack(IValue& feature) const
    {
        try
        {
            const gcstring found = feature.ToString(true);
            if (found == value)
                return std::nullopt;
            ZQ_LOG_AS(kLogInfo, kVerify, pDevID,
                      "try to FromString node invalid nRet[%x], node name[%s], *itValue[%s], ToString value[%s]",
                      ZQ_LYNSOR_E_GC_GENERIC, name.c_str(), value.c_str(), found.c_str());
            return EntryError{ZQ_LYNSOR_NODE_ERROR_MISMATCH, ZQ_LYNSOR_E_GC_GENERIC};
        }
        catch (...)
        {
            const NodeFailure failure = NodeFailure::Current();
            ZQ_LOG_AS(kLogInfo, kVerify, pDevID, "try to FromString catch a exception node name[%s], reason[%s]",
                      name.c_str(), failure.Describe().c_str());
            if (failure.nStatus == ZQ_LYNSOR_E_GC_RANGE)
                return kOutOfRange;
            return EntryError{ZQ_LYNSOR_NODE_ERROR_OTHER, failure.CoarseStatus()};
        }
    }

    void LogWriteException(const char* pOperation, const NodeFailure& failure) const
    {
        ZQ_LOG_AS(kLogError, pOperation, pDevID, "error while writing node catch generic exception, reason[%s]",
                  failure.Describe().c_str());
    }

    void LogOutOfRange(const OutOfRangeException& exception) const
    {
        try
        {
            const Number wanted = ParseNumber(value).value_or(0);
            if (const CPointer<IInteger> pInteger{pNode})
            {
                const int64_t nMin = pInteger->GetMin();
                const int64_t nMax = pInteger->GetMax();
                return ZQ_LOG_AS(kLogError, kLoad, pDevID,
                                 "The write value for integer nodes exceeds the legal range, min[%ld], max[%ld], "
                                 "node[%s], value [%s]",
                                 nMin, nMax, name.c_str(), std::to_string(wanted > nMax ? nMax : nMin).c_str());
            }
            if (const CPointer<IFloat> pFloat{pNode})
            {
                const double fMin = pFloat->GetMin();
                const double fMax = pFloat->GetMax();
                return ZQ_LOG_AS(
                    kLogError, kLoad, pDevID,
                    "The write value for float nodes exceeds the legal range, min[%lf], max[%lf],  node[%s], value[%s]",
                    fMin, fMax, name.c_str(), std::to_string(wanted > fMax ? fMax : fMin).substr(0, 4).c_str());
            }
        }
        catch (...)  // The limits come from the device, and the exception's own text will do.
        {}
        ZQ_LOG_AS(kLogError, kLoad, pDevID, "The write value in the legal range, reason[%s]", exception.what());
    }

    static constexpr const char* kLoad = "LoadFromBag";
    static constexpr const char* kVerify = "VerifyWithFeatureBag";

    INode* pNode;
    const gcstring& name;
    const gcstring& value;
    const char* pDevID;
};

/// For a caller without an error list. A value out of range is only logged; the first other error decides.
uint32_t StatusOfErrors(const ZQ_LYNSOR_NODE_ERROR_LIST& errors, const char* pFileName, const char* pDevID)
{
    for (const ZQ_LYNSOR_NODE_ERROR& error : std::span(errors.stErrors, errors.nErrorNum))
    {
        if (error.nCode != ZQ_LYNSOR_NODE_ERROR_RANGE)
            return XmlParse::MapErrorKind(error.nCode);
        ZQ_LOG_AS(kLogError, "FeatureLoad", pDevID, "LoadFromBag, FileName[%s], node name[%s], error code[%d]",
                  pFileName, error.chName, error.nCode);
    }
    return ZQ_LYNSOR_OK;
}

uint32_t LogLoadFailure(const char* pOperation, const char* pDevID)
{
    const NodeFailure failure = NodeFailure::Current();
    ZQ_LOG_AS(kLogError, pOperation, pDevID, "Load Feature, %s", failure.Describe().c_str());
    return failure.nStatus;
}

}  // namespace

uint32_t XmlParse::FeatureLoad(const char* pFileName, ZQ_LYNSOR_NODE_ERROR_LIST* pErrors)
try
{
    if (!m_pNodeMapRef)
        return ZQ_LYNSOR_E_CALLORDER;
    std::ifstream file(pFileName ? pFileName : "", std::ios::binary);
    if (!file)
        return ZQ_LYNSOR_E_PARAMETER;
    if (const uint32_t nRet = ReadIstream(file))
    {
        ZQ_LOG_ERROR(m_chDevID, "Load Feature, read features from FileName[%s] faild, nRet[%x]", pFileName, nRet);
        return nRet;
    }

    ZQ_LYNSOR_NODE_ERROR_LIST ownErrors{};
    uint32_t nRet = LoadFromBag(pErrors ? *pErrors : ownErrors);
    if (pErrors && nRet != ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_chDevID, "Load Feature with user error list, load feature bags faild, nRet[%d]",
                     static_cast<int32_t>(nRet));
    if (nRet == ZQ_LYNSOR_OK && ownErrors.nErrorNum > 0)
    {
        nRet = StatusOfErrors(ownErrors, pFileName, m_chDevID);
        ZQ_LOG_ERROR(m_chDevID, "Load Feature, load feature bags faild, nRet[%x]", nRet);
    }
    return nRet;
}
catch (...)
{
    return LogLoadFailure(__func__, m_chDevID);
}

uint32_t XmlParse::FeatureLoadByString(const gcstring& text)
try
{
    if (!m_pNodeMapRef)
        return ZQ_LYNSOR_E_CALLORDER;

    CFeatureBag bag;
    if (std::istringstream stream(text); !bag.Read(stream))
        throw ZQ_LYNSOR_E_PARAMETER;

    gcstring_vector errors;
    if (bag.LoadFromBag(NodeMap(), errors))
        return ZQ_LYNSOR_OK;
    for (const gcstring& error : errors)
        ZQ_LOG_ERROR(m_chDevID, "LoadFromBag, error[%s]",
                     error.size() > kMaxLoggedError ? "error info is too long" : error.c_str());
    throw ZQ_LYNSOR_E_GC_GENERIC;
}
catch (...)
{
    return LogLoadFailure(__func__, m_chDevID);
}

uint32_t XmlParse::ReadIstream(std::istream& stream)
{
    m_vecFeatureNames.clear();
    m_vecFeatureValues.clear();

    gcstring line;
    if (!std::getline(stream, line) || !CFeatureBag::IsMagicLine(line))
    {
        ZQ_LOG_ERROR(m_chDevID,
                     "The stream is not a GenApi feature stream since it is missing the magic GUID in the first line");
        return ZQ_LYNSOR_E_PARAMETER;
    }

    // Only a file whose version line is a comment goes on to name its device.
    const bool bNamesDevice = std::getline(stream, line) && line.starts_with('#');
    if (const uint32_t nRet = bNamesDevice ? CheckDeviceLines(stream) : ZQ_LYNSOR_OK)
    {
        ZQ_LOG_ERROR(
            m_chDevID,
            "The stream is not a matching feature file, Using products from different manufacturers or models.");
        return nRet;
    }
    return CFeatureBag::ReadEntries(stream, m_vecFeatureNames, m_vecFeatureValues) ? ZQ_LYNSOR_OK
                                                                                   : ZQ_LYNSOR_E_PARAMETER;
}

/// Both lines are comments; a file may lack them and start its entries at once.
uint32_t XmlParse::CheckDeviceLines(std::istream& stream)
{
    if (stream.peek() != '#')
        return ZQ_LYNSOR_OK;
    gcstring line;
    std::getline(stream, line);
    if (line.find("Product GUID") != line.npos && line.find(NodeMap().GetProductGuid()) == line.npos)
        return ZQ_LYNSOR_E_PARAMETER;
    if (stream.peek() != '#')
        return ZQ_LYNSOR_OK;

    std::getline(stream, line);
    ZQ_LYNSOR_INT_VALUE board{};
    if (const uint32_t nRet = GetBoardDeviceType(&board))
        return nRet;
    return ContainsNumber(line, board.nCurValue) ? ZQ_LYNSOR_OK : ZQ_LYNSOR_E_PARAMETER;
}

/// Failed entries go into the list; only one that no longer fits there ends the pass, with its status.
uint32_t XmlParse::LoadFromBag(ZQ_LYNSOR_NODE_ERROR_LIST& errors)
{
    errors = {};
    for (size_t i = 0; i < m_vecFeatureNames.size(); ++i)
    {
        const gcstring& name = m_vecFeatureNames[i];
        const EntryResult error = Entry{NodeMap().GetNode(name), name, m_vecFeatureValues[i], m_chDevID}.Write();
        if (error && errors.nErrorNum == kMaxErrors)
            return error->nStatus;
        if (error)
            SaveErrorNode(errors, name, error->nCode);
    }

    if (const uint32_t nRet = errors.nErrorNum == 0 ? VerifyWithFeatureBag(errors) : ZQ_LYNSOR_OK)
        ZQ_LOG_ERROR(m_chDevID, "verify node value with FeatureBag value faild nRet[%x]", nRet);
    return ZQ_LYNSOR_OK;
}

uint32_t XmlParse::VerifyWithFeatureBag(ZQ_LYNSOR_NODE_ERROR_LIST& errors)
{
    uint32_t nRet = ZQ_LYNSOR_OK;
    for (size_t i = 0; i < m_vecFeatureNames.size() && errors.nErrorNum < kMaxErrors; ++i)
    {
        const gcstring& name = m_vecFeatureNames[i];
        const Entry entry{NodeMap().GetNode(name), name, m_vecFeatureValues[i], m_chDevID};
        if (const EntryResult error = entry.Verify(errors.nErrorNum))
        {
            SaveErrorNode(errors, name, error->nCode);
            nRet = error->nStatus;
        }
    }
    return nRet;
}

void XmlParse::SaveErrorNode(ZQ_LYNSOR_NODE_ERROR_LIST& errors, const gcstring& name, ZQ_LYNSOR_NODE_ERROR_CODE nCode)
{
    ZQ_LYNSOR_NODE_ERROR& error = errors.stErrors[errors.nErrorNum++];
    CopyText(error.chName, name);
    error.nCode = nCode;
}
