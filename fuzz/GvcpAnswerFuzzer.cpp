// What a device sends on the control channel: its answers, and the URL, archive and base64 text inside them.
#include "GvcpModule/AccountAnswers.h"
#include "GvcpModule/GvcpProtocol.h"
#include "Security/Security.h"
#include "common/Unzip.h"

#include <cstdlib>
#include <vector>

namespace {

void Check(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

void ReadAsAccountAnswer(ByteView bytes)
{
    if (const auto encrypted = ParseEncryptedChallenge(bytes))
        Check(base64_decode(*encrypted).value_or("").size() <= bytes.size());

    if (const auto challenge = ParseChallenge(bytes))
    {
        Check(challenge->salt + challenge->random == AsText(bytes).substr(12, 32));
        std::string digest;
        Check(sha256_hex_concat(challenge->random.c_str(), challenge->salt.c_str(), digest) == 0);
        Check(!ChallengeCarriesProof(bytes, digest) || bytes.size() >= 548);
    }

    if (const auto cookie = ParseCookie(bytes))
        Check(AsText(*cookie) == AsText(bytes).substr(24, 16) && cookie->size() == 16);
    Check(!LoginCarriesProof(bytes, "0123456789ABCDEF") || AsText(bytes).substr(40, 8) == "89ABCDEF");

    if (const auto seed = ParseDeviceCodeSeed(bytes))
    {
        Check(seed->base64.size() <= 512);
        std::vector<char> code(95);  // The length of some code, so that the exact fit is tried too.
        if (size_t nLength = 0; generate_resetstring(seed->base64, seed->nValue, "42", code, nLength) == 0)
            Check(nLength == strnlen(code.data(), code.size()));
    }

    const ZQ_GIGE_DEVICE_IP_INFO device{.nMacHigh = 0x0102, .nMacLow = 0x03040506};
    if (ZQ_GIGE_AUTH_FAILED_INFO info{}; ParseAuthFailedInfo(bytes, device, info))
        Check(bytes.size() >= 24 && info.bLocked == (bytes[8] != 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const ByteView bytes(pData, nSize);
    const std::string_view text = AsText(bytes);

    ZQ_GIGE_DEVICE_INFO device{};
    if (ParseDiscoveryAck(bytes, device))
        Check(AsText(AsBytes(device.chUserDefinedName, 16)) == text.substr(240, 16));

    if (const ByteView memory = ParseReadMemAck(bytes); !memory.empty())
        Check(memory.data() == pData + 12 && memory.size() <= nSize - 12);

    if (XmlInfo info; ParseFirstUrl(text, info) == 0)
        Check(info.fileName.ends_with(info.bZipped ? ".zip" : ".xml"));

    Check(base64_decode(base64_encode(text)) == text);
    ReadAsAccountAnswer(bytes);

    std::vector<uint8_t> xml(1024);
    if (const auto [status, nLength] = UnzipFirstEntry(bytes, xml); status == UnzipStatus::Done)
        Check(CutXmlDeclaration(std::span(xml).first(nLength)) <= nLength);
    xml.assign(bytes.begin(), bytes.end());
    Check(CutXmlDeclaration(xml) <= nSize);
    return 0;
}
