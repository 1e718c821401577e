/*
 * Declares the object through which a program reads and sets a device's features, walks its node
 * tree, saves and loads feature sets and moves device files. Use starts with one of the two
 * loaders, which go through the private Load to create the node map and connect the ports. The
 * inline shortcuts pass a fixed feature name, or a fixed channel, to a more general method and
 * hand its status back. The transfer counters are atomic because progress may be read during a
 * transfer, while the other members rely on the owner to make one call at a time.
 */
#pragma once

#include "BasicComponent/Tools/XmlRecords.h"
#include "ZQGigEVision.h"
#include "ZqLynsor.h"
#include "genapi/Port.h"
#include "genapi/Types.h"

#include <atomic>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>

namespace GenApi_3_0 {
// Declared by name alone, which is enough for the pointers and references below. A source file
// that uses these types has to include their headers itself.
class CNodeMapFactory;
class CNodeMapRef;
struct INode;
struct INodeMap;
struct IValue;
}  // namespace GenApi_3_0

namespace tinyxml2 {
// The document is held by a unique_ptr to this incomplete type, which works as long as the
// constructor and destructor are defined where the type is complete.
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

/// The door to one device's node map. Its operations answer with a status, and with ZQ_LYNSOR_E_CALLORDER before a
/// successful load; a status that a port throws comes back unchanged.
///
/// It has no lock: the owner makes one call at a time. Only GetFileAccessProgress may run beside another call.
class XmlParse
{
public:
    using IPort = GenApi_3_0::IPort;
    using gcstring = GenICam_3_0::gcstring;

    // The id is copied into m_chDevID, so the caller's string may go away afterwards. Load passes
    // the copy to the log to tell devices apart.
    explicit XmlParse(const char* pDevID);
    // Kept out of line: an inline or implicit destructor would have to delete CNodeMapRef and
    // XMLDocument while they are still incomplete.
    ~XmlParse();

    // An object loads once. The ports must outlive it; the description need not.
    uint32_t XML_LoadFromData(IPort* pPort, IPort* pFilePort, const void* pText, size_t nLength);
    // Differs from XML_LoadFromData just in the content type given to the factory. A null pPort,
    // null data or a length of 0 gives ZQ_LYNSOR_E_PARAMETER before anything is created, while
    // pFilePort is passed on untested.
    uint32_t XML_LoadFromZip(IPort* pPort, IPort* pFilePort, const void* pData, size_t nLength);
    // Drops the values cached in the nodes, so that later reads fetch them again. Needed after the
    // device has changed by a way that the node map did not see.
    uint32_t InvalidateNodes();
    // Turns a ZQ_LYNSOR_NODE_ERROR kind into a status. Missing, mismatch and other share
    // ZQ_LYNSOR_E_GC_GENERIC, so the kind cannot be recovered from the result. It is static and
    // works without a loaded description.
    static uint32_t MapErrorKind(int nKind);

    // Features by name. A missing node, or one of another type, gives ZQ_LYNSOR_E_GC_GENERIC.
    uint32_t GetIntValue(const char* pName, ZQ_LYNSOR_INT_VALUE* pValue, bool bIgnoreCache = false);
    uint32_t GetIntValueEx(const char* pName, ZQ_LYNSOR_INT_VALUE_EX* pValue, bool bIgnoreCache = false);
    uint32_t SetIntValue(const char* pName, int64_t nValue);
    uint32_t GetFloatValue(const char* pName, ZQ_LYNSOR_FLOAT_VALUE* pValue, bool bIgnoreCache = false);
    // The value comes in as a float, with about seven significant digits: 16777217 reaches this
    // call as 16777216.
    uint32_t SetFloatValue(const char* pName, float fValue);
    uint32_t GetEnumValue(const char* pName, ZQ_LYNSOR_ENUM_VALUE* pValue, bool bIgnoreCache = false);
    uint32_t GetEnumValueEx(const char* pName, ZQ_LYNSOR_ENUM_VALUE_EX* pValue, bool bIgnoreCache = false);
    // Takes the number of an entry. SetEnumValueByString takes its symbolic name instead, for
    // callers that do not know the number.
    uint32_t SetEnumValue(const char* pName, uint32_t nValue);
    uint32_t SetEnumValueByString(const char* pName, const char* pSymbolic);
    uint32_t GetEnumEntrySymbolic(const char* pName, ZQ_LYNSOR_ENUM_ENTRY* pEntry);
    uint32_t GetBooleanValue(const char* pName, uint8_t* pValue, bool bIgnoreCache = false);
    uint32_t SetBooleanValue(const char* pName, bool bValue);
    uint32_t GetStringValue(const char* pName, ZQ_LYNSOR_STRING_VALUE* pValue, bool bIgnoreCache = false);
    uint32_t GetStringValueEx(const char* pName, ZQ_LYNSOR_STRING_VALUE_EX* pValue, bool bIgnoreCache = false);
    uint32_t SetStringValue(const char* pName, const char* pText);
    uint32_t SetCommandValue(const char* pName);
    uint32_t GetNodeAccessMode(const char* pName, uint32_t* pAccessMode);
    uint32_t GetNodeInterfaceType(const char* pName, int32_t* pInterfaceType);

    // Events. The ids come from the entries of "EventSelector", or from the event ports in the raw description text,
    // which GetIFEventSelectorList must have been given first.
    uint32_t GetEventSelectorList(ZQ_LYNSOR_EVENT_LIST* pList, bool bUseRawText = false);
    uint32_t GetIFEventSelectorList(const void* pText, size_t nLength, ZQ_LYNSOR_EVENT_LIST* pList);
    uint32_t GetEventID(const char* pEventName, int32_t* pEventID);

    // Acquisition. "TLParamsLocked" is 1 from a successful start to the next stop.
    uint32_t SetAcquisitionStart();
    uint32_t SetAcquisitionStop();
    uint32_t GetChunkCount(int32_t* pCount);
    uint32_t GetImageInfo(ZQ_LYNSOR_IMAGE_INFO* pInfo);

    // The node tree.
    uint32_t SetUserPointers(ZQ_LYNSOR_NodeUpdateCallBack pfnNodeUpdate, void* pUser);
    uint32_t XML_GetRootNode(ZQ_LYNSOR_XML_NODE* pRoot);
    /// With more children than the list holds, fills it and gives ZQ_LYNSOR_E_BUFSMALL.
    uint32_t XML_GetChildren(const ZQ_LYNSOR_XML_NODE* pParent, ZQ_LYNSOR_XML_NODE_LIST* pChildren);
    uint32_t XML_GetNodeFeature(const ZQ_LYNSOR_XML_NODE* pNode, ZQ_LYNSOR_XML_FEATURE* pFeature);
    uint32_t XML_UpdateNodeFeature(uint32_t nInterfaceType, ZQ_LYNSOR_XML_FEATURE* pFeature);
    uint32_t GetInvalidators(const char* pName, ZQ_LYNSOR_XML_INVALIDATOR_LIST* pList);

    // Feature sets.
    /// Saves the listed features with what they depend on, or all streamable ones. A failure keeps the old file.
    uint32_t FeatureSave(const char* pFileName, const ZQ_LYNSOR_NODE_NAME_LIST* pNames = nullptr);
    uint32_t FeatureSaveToString(gcstring& text);
    /// With an error list, the features that failed are reported there and not by the status.
    uint32_t FeatureLoad(const char* pFileName, ZQ_LYNSOR_NODE_ERROR_LIST* pErrors = nullptr);
    // Takes the text itself and has no error list, so the status is its one way to report a
    // failure.
    uint32_t FeatureLoadByString(const gcstring& text);

    // Device files, through the standard file features or (Tcp) through the ScFile registers.
    uint32_t FileAccessRead(const char* pLocalPath, const char* pDeviceFile);
    uint32_t FileAccessWrite(const char* pLocalPath, const char* pDeviceFile);
    uint32_t FileAccessReadEx(ZQ_LYNSOR_FILE_ACCESS* pAccess);
    uint32_t FileAccessWriteEx(const ZQ_LYNSOR_FILE_ACCESS* pAccess);
    uint32_t FileAccessReadExTcp(ZQ_LYNSOR_FILE_ACCESS* pAccess);
    uint32_t FileAccessWriteExTcp(const ZQ_LYNSOR_FILE_ACCESS* pAccess);
    /// Returns the status of the last transfer, or 0 while one runs.
    uint32_t GetFileAccessProgress(ZQ_LYNSOR_FILE_ACCESS_PROGRESS* pProgress) const;

    // Shortcuts to standard features.
    uint32_t GetWidth(ZQ_LYNSOR_INT_VALUE* pValue) { return GetIntValue("Width", pValue); }
    // The unsigned argument is widened to int64_t and keeps its value: 0xFFFFFFFF is passed on as
    // 4294967295 and not as -1. The same holds for the other integer setters in this group.
    uint32_t SetWidth(uint32_t nValue) { return SetIntValue("Width", nValue); }
    uint32_t GetHeight(ZQ_LYNSOR_INT_VALUE* pValue) { return GetIntValue("Height", pValue); }
    uint32_t SetHeight(uint32_t nValue) { return SetIntValue("Height", nValue); }
    uint32_t GetOffsetX(ZQ_LYNSOR_INT_VALUE* pValue) { return GetIntValue("OffsetX", pValue); }
    uint32_t SetOffsetX(uint32_t nValue) { return SetIntValue("OffsetX", nValue); }
    uint32_t GetOffsetY(ZQ_LYNSOR_INT_VALUE* pValue) { return GetIntValue("OffsetY", pValue); }
    uint32_t SetOffsetY(uint32_t nValue) { return SetIntValue("OffsetY", nValue); }
    uint32_t GetAutoExposureTimeLowerLimit(ZQ_LYNSOR_INT_VALUE* pValue)
    {
        return GetIntValue("AutoExposureTimeLowerLimit", pValue);
    }
    uint32_t SetAutoExposureTimeLowerLimit(uint32_t nValue)
    {
        return SetIntValue("AutoExposureTimeLowerLimit", nValue);
    }
    uint32_t GetAutoExposureTimeUpperLimit(ZQ_LYNSOR_INT_VALUE* pValue)
    {
        return GetIntValue("AutoExposureTimeUpperLimit", pValue);
    }
    uint32_t SetAutoExposureTimeUpperLimit(uint32_t nValue)
    {
        return SetIntValue("AutoExposureTimeUpperLimit", nValue);
    }
    uint32_t GetBrightness(ZQ_LYNSOR_INT_VALUE* pValue) { return GetIntValue("Brightness", pValue); }
    uint32_t SetBrightness(uint32_t nValue) { return SetIntValue("Brightness", nValue); }
    uint32_t GetGevHeartbeatTimeout(ZQ_LYNSOR_INT_VALUE* pValue) { return GetIntValue("GevHeartbeatTimeout", pValue); }
    uint32_t SetGevHeartbeatTimeout(uint32_t nValue) { return SetIntValue("GevHeartbeatTimeout", nValue); }
    uint32_t GetAcquisitionBurstFrameCount(ZQ_LYNSOR_INT_VALUE* pValue)
    {
        return GetIntValue("AcquisitionBurstFrameCount", pValue);
    }
    uint32_t SetAcquisitionBurstFrameCount(uint32_t nValue)
    {
        return SetIntValue("AcquisitionBurstFrameCount", nValue);
    }
    uint32_t GetAcquisitionLineRate(ZQ_LYNSOR_INT_VALUE* pValue) { return GetIntValue("AcquisitionLineRate", pValue); }
    uint32_t SetAcquisitionLineRate(uint32_t nValue) { return SetIntValue("AcquisitionLineRate", nValue); }
    uint32_t GetGevSCPSPacketSize(ZQ_LYNSOR_INT_VALUE* pValue) { return GetIntValue("GevSCPSPacketSize", pValue); }
    uint32_t SetGevSCPSPacketSize(uint32_t nValue) { return SetIntValue("GevSCPSPacketSize", nValue); }
    uint32_t GetGevSCPD(ZQ_LYNSOR_INT_VALUE* pValue) { return GetIntValue("GevSCPD", pValue); }
    uint32_t SetGevSCPD(uint32_t nValue) { return SetIntValue("GevSCPD", nValue); }
    // Unsigned, so that a value with the top bit set stays positive when widened: 0xC0000000 is
    // passed on as 3221225472.
    uint32_t SetGevSCDA(uint32_t nValue) { return SetIntValue("GevSCDA", nValue); }
    uint32_t SetGevSCSP(uint32_t nValue) { return SetIntValue("GevSCSP", nValue); }
    uint32_t GetSharpness(ZQ_LYNSOR_INT_VALUE* pValue) { return GetIntValue("Sharpness", pValue); }
    uint32_t GetHue(ZQ_LYNSOR_INT_VALUE* pValue) { return GetIntValue("Hue", pValue); }
    uint32_t GetSaturation(ZQ_LYNSOR_INT_VALUE* pValue) { return GetIntValue("Saturation", pValue); }
    uint32_t GetBoardDeviceType(ZQ_LYNSOR_INT_VALUE* pValue) { return GetIntValue("BoardDeviceType", pValue); }
    uint32_t GetPixelFormat(ZQ_LYNSOR_ENUM_VALUE* pValue) { return GetEnumValue("PixelFormat", pValue); }
    // nValue is the number of the enumeration entry, not its position in a list. The other
    // enumeration setters in this group pass theirs on in the same way.
    uint32_t SetPixelFormat(uint32_t nValue) { return SetEnumValue("PixelFormat", nValue); }
    uint32_t GetAcquisitionMode(ZQ_LYNSOR_ENUM_VALUE* pValue) { return GetEnumValue("AcquisitionMode", pValue); }
    uint32_t SetAcquisitionMode(uint32_t nValue) { return SetEnumValue("AcquisitionMode", nValue); }
    uint32_t GetGainAuto(ZQ_LYNSOR_ENUM_VALUE* pValue) { return GetEnumValue("GainAuto", pValue); }
    uint32_t SetGainAuto(uint32_t nValue) { return SetEnumValue("GainAuto", nValue); }
    uint32_t GetTriggerMode(ZQ_LYNSOR_ENUM_VALUE* pValue) { return GetEnumValue("TriggerMode", pValue); }
    uint32_t SetTriggerMode(uint32_t nValue) { return SetEnumValue("TriggerMode", nValue); }
    uint32_t GetTriggerSource(ZQ_LYNSOR_ENUM_VALUE* pValue) { return GetEnumValue("TriggerSource", pValue); }
    uint32_t SetTriggerSource(uint32_t nValue) { return SetEnumValue("TriggerSource", nValue); }
    uint32_t GetGammaSelector(ZQ_LYNSOR_ENUM_VALUE* pValue) { return GetEnumValue("GammaSelector", pValue); }
    uint32_t SetGammaSelector(uint32_t nValue) { return SetEnumValue("GammaSelector", nValue); }
    uint32_t GetBalanceWhiteAuto(ZQ_LYNSOR_ENUM_VALUE* pValue) { return GetEnumValue("BalanceWhiteAuto", pValue); }
    uint32_t SetBalanceWhiteAuto(uint32_t nValue) { return SetEnumValue("BalanceWhiteAuto", nValue); }
    uint32_t GetAcquisitionFrameRate(ZQ_LYNSOR_FLOAT_VALUE* pValue)
    {
        return GetFloatValue("AcquisitionFrameRate", pValue);
    }
    uint32_t GetGain(ZQ_LYNSOR_FLOAT_VALUE* pValue) { return GetFloatValue("Gain", pValue); }
    uint32_t GetExposureTime(ZQ_LYNSOR_FLOAT_VALUE* pValue) { return GetFloatValue("ExposureTime", pValue); }
    uint32_t GetGamma(ZQ_LYNSOR_FLOAT_VALUE* pValue) { return GetFloatValue("Gamma", pValue); }
    uint32_t GetTriggerDelay(ZQ_LYNSOR_FLOAT_VALUE* pValue) { return GetFloatValue("TriggerDelay", pValue); }
    uint32_t SetTriggerDelay(float fValue) { return SetFloatValue("TriggerDelay", fValue); }
    uint32_t SetResultingFrameRate(float fValue) { return SetFloatValue("ResultingFrameRate", fValue); }
    uint32_t GetDeviceUserID(ZQ_LYNSOR_STRING_VALUE* pValue) { return GetStringValue("DeviceUserID", pValue); }
    uint32_t SetDeviceUserID(const char* pText) { return SetStringValue("DeviceUserID", pText); }
    uint32_t TriggerSoftware() { return SetCommandValue("TriggerSoftware"); }
    // Hands back a bare int32_t through GetCurrentInt, where the other integer getters of this
    // group fill a ZQ_LYNSOR_INT_VALUE.
    uint32_t GetGevSCDA(int32_t* pValue) { return GetCurrentInt("GevSCDA", pValue); }
    uint32_t GetGevSCSP(int32_t* pValue) { return GetCurrentInt("GevSCSP", pValue); }
    /// The limits of "AcquisitionFrameRate" with the value of "ResultingFrameRate".
    uint32_t GetFrameRate(ZQ_LYNSOR_FLOAT_VALUE* pValue);

    // Shortcuts that first enable their feature, or switch its automatic mode off.
    uint32_t SetGamma(float fValue);
    uint32_t SetSharpness(uint32_t nValue);
    uint32_t SetHue(uint32_t nValue);
    uint32_t SetSaturation(uint32_t nValue);
    uint32_t SetGain(float fValue);
    uint32_t SetExposureTime(float fValue);
    uint32_t SetExposureAuto(uint32_t nValue);
    uint32_t SetAcquisitionFrameRate(float fValue);
    // The three wrappers fix the channel at 0, 1 or 2, so callers of the public interface cannot
    // pass another one.
    uint32_t SetBalanceRatio0(uint32_t nValue) { return SetBalanceRatio(0, nValue); }
    uint32_t SetBalanceRatio1(uint32_t nValue) { return SetBalanceRatio(1, nValue); }
    uint32_t SetBalanceRatio2(uint32_t nValue) { return SetBalanceRatio(2, nValue); }

    // Shortcuts that change a mode or a selector for their read, and put it back.
    uint32_t GetExposureAuto(ZQ_LYNSOR_ENUM_VALUE* pValue);
    // Although a getter, this group writes to the device for a moment. It therefore needs the same
    // exclusion as a setter: a call running beside it could see the temporary selector.
    uint32_t GetBalanceRatio0(ZQ_LYNSOR_INT_VALUE* pValue) { return GetBalanceRatio(0, pValue); }
    uint32_t GetBalanceRatio1(ZQ_LYNSOR_INT_VALUE* pValue) { return GetBalanceRatio(1, pValue); }
    uint32_t GetBalanceRatio2(ZQ_LYNSOR_INT_VALUE* pValue) { return GetBalanceRatio(2, pValue); }

private:
    using INode = GenApi_3_0::INode;
    using INodeMap = GenApi_3_0::INodeMap;

    // pOperation is the name of the public method, which the loaders pass as __func__, so that the
    // log shows the call the user made. An exception is caught inside and comes back as a status.
    uint32_t Load(const char* pOperation, IPort* pPort, IPort* pFilePort, const GenApi_3_0::CNodeMapFactory& factory);
    // Requires a non-null m_pNodeMapRef and does not test it. It is const but returns a map that
    // can be changed, so a const method of this class can still alter nodes.
    INodeMap& NodeMap() const;

    // Interface stands first so that a caller can name it alone and have the type of the access
    // function deduced. bArgumentsValid is worked out by the caller before the call, so that
    // expression must not dereference a pointer it has not yet tested.
    template <typename Interface, typename Access>
    uint32_t WithFeature(const char* pOperation, const char* pName, bool bArgumentsValid, Access access);
    // Has no interface parameter, unlike WithFeature, so the query is not tied to one type of
    // feature.
    template <typename Query>
    uint32_t QueryNode(const char* pOperation, const char* pName, bool bArgumentsValid, Query query);

    uint32_t ParseEventXml(const void* pText, size_t nLength);
    uint32_t ReportInvalidated(uint32_t nInterfaceType, ZQ_LYNSOR_XML_FEATURE& feature);

    uint32_t WriteListedFeatures(std::ostream& text, const ZQ_LYNSOR_NODE_NAME_LIST& names);
    // Names gather in the caller's set, which keeps a name once and in sorted order however many
    // paths lead to it. Being static, it depends on the node and the set it is given and on no
    // object.
    static void CollectInvalidatedChildren(const INode& node, std::set<gcstring>& names);
    void StoreNodeList(const std::vector<INode*>& nodes);
    void StoreFirstCombination(GenApi_3_0::IValue& feature);
    void StoreNodeValue(GenApi_3_0::IValue& value);
    void WritePersistenceHeader(std::ostream& text) const;
    // The set belongs to the caller, so names added during one call are visible to the next. Use
    // one set for one output text, and a fresh one for another.
    void WriteNodeValue(std::ostream& text, const gcstring& name, std::set<gcstring>& written) const;
    static void InsertHeaderComment(gcstring& text, const gcstring& line);

    // Reads from wherever the stream stands. What is consumed here is gone for a later reader
    // unless the stream is rewound, and the same goes for CheckDeviceLines.
    uint32_t ReadIstream(std::istream& stream);
    uint32_t CheckDeviceLines(std::istream& stream);
    // Takes the list by reference, while the public FeatureLoad accepts a null pointer. A caller
    // without a list therefore has to supply one of its own. VerifyWithFeatureBag has the same
    // need.
    uint32_t LoadFromBag(ZQ_LYNSOR_NODE_ERROR_LIST& errors);
    uint32_t VerifyWithFeatureBag(ZQ_LYNSOR_NODE_ERROR_LIST& errors);
    static void SaveErrorNode(ZQ_LYNSOR_NODE_ERROR_LIST& errors, const gcstring& name, ZQ_LYNSOR_NODE_ERROR_CODE nCode);

    // Nested so that it may use the private members of XmlParse. Its definition has to come before
    // the code that creates one.
    class CProtocolTransfer;
    // A template without a body here: the definition must be visible in each source file that
    // calls it, or the link fails. This also holds for the other member templates of the class.
    template <typename Transfer>
    uint32_t TrackTransfer(Transfer transfer);
    template <typename Move>
    void MoveChunks(uint32_t nTotal, Move move);

    template <typename Read>
    uint32_t ReadWithEnumAt(const char* pName, uint32_t nValue, Read read);
    uint32_t GetCurrentInt(const char* pName, int32_t* pValue);
    // nChannel is 0, 1 or 2 when it comes from the public wrappers. Keep the numbering the same as
    // in SetBalanceRatio, or a value would be read from one channel and set on another.
    uint32_t GetBalanceRatio(uint32_t nChannel, ZQ_LYNSOR_INT_VALUE* pValue);
    uint32_t SetBalanceRatio(uint32_t nChannel, uint32_t nValue);

    // A plain function pointer with m_pUser as its context. The object does not own what m_pUser
    // points to, so that has to stay valid for as long as the callback can run.
    ZQ_LYNSOR_NodeUpdateCallBack m_pfnNodeUpdate = nullptr;
    void* m_pUser = nullptr;
    // Load clears it again when a first load fails, so a test for null is enough to tell whether
    // the other operations may go on.
    std::unique_ptr<GenApi_3_0::CNodeMapRef> m_pNodeMapRef;  ///< Null unless it holds a node map.
    // Atomic, with the two members below, because GetFileAccessProgress may run beside a transfer.
    // Each value is whole by itself, but the three are not read as one: a reader can see a new
    // total with an older byte count.
    std::atomic<uint64_t> m_nTransferredBytes = 0;
    std::atomic<uint64_t> m_nTotalBytes = 0;
    std::atomic<uint32_t> m_nTransferResult = 0;
    // Room for 127 characters and the terminator. It starts zeroed, so it is a valid empty string
    // before the constructor body runs.
    char m_chDevID[128] = {};
    std::unique_ptr<tinyxml2::XMLDocument> m_pEventXml;
    // Not owned: elements belong to their tinyxml2 document and die with it. Whenever m_pEventXml
    // is replaced or reset, this pointer has to change in the same step.
    const tinyxml2::XMLElement* m_pEventXmlRoot = nullptr;
    GenICam_3_0::gcstring_vector m_vecFeatureNames;
    GenICam_3_0::gcstring_vector m_vecFeatureValues;
    // Keeps a single value for a name, in name order. Storing a name again with operator[]
    // replaces the earlier value.
    std::map<gcstring, gcstring> m_mapNodeValues;
    // 1 MiB. Cut by this size, 2500000 bytes make two full chunks and a last one of 402848.
    const uint32_t m_nFileChunkSize = 0x100000;
};
