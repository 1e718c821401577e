/*
 * Decodes single entries of a result message (codes, waybill boxes, OCR rows and AGV shapes) from
 * bytes into the public records. Except for the AGV shapes, a reader first cuts its fixed-size
 * part off the message cursor and checks that cursor for an overrun before it writes to the
 * record. It then works through the piece with a cursor of its own, so unused bytes at its end
 * need no skipping. Fields are taken in sequence, so the order of the calls is the layout. Code
 * and OCR words are little-endian; waybill, AGV and quality words are big-endian.
 */
#include "Modules/StandardLayer/IDCamera/ResultEntries.h"

#include <algorithm>

namespace {

constexpr size_t kShortTextSize = 256;
constexpr size_t kShortCodeWithQualitySize = 648;
// Only the fixed part: the padded text comes behind it, then a quality block if there is one.
constexpr size_t kLongCodeFixedSize = 328;
constexpr size_t kQualitySize = 200;
constexpr size_t kOcrRowFixedSize = 164;

constexpr uint32_t kQualityNone = 0;
constexpr uint32_t kQuality1D = 1;

float Hundredths(uint32_t nWord)
{
    // The word is taken as signed before the division, so 1234 gives 12.34 and 0xFFFFFFFF gives
    // -0.01.
    return static_cast<float>(static_cast<int32_t>(nWord) / 100.0);
}

/// A text that is padded to a multiple of four bytes.
ByteView ReadPaddedText(ByteReader& in, uint32_t nLength)
{
    const ByteView text = in.Bytes(nLength);
    // Unsigned negation gives the distance to the next multiple of four: a length of 5 leaves 3, a
    // length of 8 leaves 0. The cap lets the last text of a message come without its padding and
    // still not count as an overrun.
    in.Skip(std::min<size_t>(-nLength % 4, in.Remaining()));
    return text;
}

void SetText(ZQ_LYNSOR_CODE_INFO& code, ByteView text)
{
    // The caller bounds the text: at 256 bytes for short codes, at ZQ_LYNSOR_MAX_CODE_LEN for long
    // ones. No terminator is written, so nLen says where the text ends.
    std::ranges::copy(text, code.chCode);
    code.nLen = static_cast<uint32_t>(text.size());
}

void ReadShortTextAndPlace(ByteReader& entry, ZQ_LYNSOR_CODE_INFO& code)
{
    code.nID = entry.U32Le();
    const ByteView field = entry.Bytes(kShortTextSize);
    // The length stands behind the text, so the whole field has to be taken first. A length of 300
    // is cut to the field's 256.
    SetText(code, field.first(std::min<size_t>(entry.U32Le(), field.size())));
    code.nCodeType = entry.U32Le();
    entry.CopyTo(code.stCorner);
}

void ReadMeasures(ByteReader& entry, ZQ_LYNSOR_CODE_INFO& code)
{
    entry.CopyTo(code.nAngle);
    code.nTriggerIndex = entry.U32Le();
    code.nDeviceValue = entry.Skip(4).U16Le();
    code.nPPM = entry.U16Le();
    code.nAlgoCost = entry.U16Le();
    code.nSharpness = entry.U16Le();
}

void ReadTriggerTimes(ByteReader& entry, ZQ_LYNSOR_CODE_INFO& code)
{
    code.nTriggerTimeTvLow = entry.U32Le();
    code.nTriggerTimeTvHigh = entry.U32Le();
    code.nTriggerTimeUtvLow = entry.U32Le();
    code.nTriggerTimeUtvHigh = entry.U32Le();
}

/// ZQ_CODE_QUALITY has the record's layout, with every score as a hundred times its value.
class CQualityBlock
{
public:
    explicit CQualityBlock(ByteView block) : m_block(block) {}

    bool Has2DScores() const
    {
        // Looks at words 10 to 17 as plain bytes: a word is nonzero in either byte order if one of
        // its bytes is, so nothing needs converting.
        const ByteView scores = At(k2DScoresWord).Bytes(8 * sizeof(uint32_t));
        return std::ranges::any_of(scores, [](uint8_t nByte) { return nByte != 0; });
    }

    void Fill2D(ZQ_LYNSOR_CODE_QUALITY& q) const
    {
        Grades(0, {&q.nOverallGrade, &q.nDecodeGrade, &q.nSCGrade, &q.nModGrade, &q.nFPDGrade, &q.nANGrade, &q.nGNGrade,
                   &q.nUECGrade, &q.nPGHGrade, &q.nPGVGrade});
        Scores(k2DScoresWord, {&q.fSCScore, &q.fModScore, &q.fFPDScore, &q.fANScore, &q.fGNScore, &q.fUECScore,
                               &q.fPGHScore, &q.fPGVScore});
        Grades(kReflectanceWord, {&q.nRMGrade});
        Scores(kReflectanceWord + 1, {&q.fRMScore});
    }

    // Words 0 to 3, 10 and 11 are the ones that Fill2D reads into the same fields, so a record
    // filled by both ends up the same in either order.
    void Fill1D(ZQ_LYNSOR_CODE_QUALITY& q) const
    {
        Grades(0, {&q.nOverallGrade, &q.nDecodeGrade, &q.nSCGrade, &q.nModGrade});
        Scores(k2DScoresWord, {&q.fSCScore, &q.fModScore});
        Grades(k1DGradesWord,
               {&q.n1DEdgeGrade, &q.n1DMinRGrade, &q.n1DMinEGrade, &q.n1DDcdGrade, &q.n1DDefGrade, &q.n1DQZGrade});
        Scores(k1DScoresWord,
               {&q.f1DEdgeScore, &q.f1DMinRScore, &q.f1DMinEScore, &q.f1DDcdScore, &q.f1DDefScore, &q.f1DQZScore});
    }

private:
    static constexpr size_t k2DScoresWord = 10;
    static constexpr size_t kReflectanceWord = 18;
    static constexpr size_t k1DGradesWord = 20;
    static constexpr size_t k1DScoresWord = 26;

    // A new reader for each group keeps the groups independent of each other's position. The last
    // word used is 31, within the 50 words of a block.
    ByteReader At(size_t nWord) const { return ByteReader(m_block).Skip(nWord * sizeof(uint32_t)); }

    void Grades(size_t nFirstWord, std::initializer_list<uint32_t*> grades) const
    {
        ByteReader in = At(nFirstWord);
        for (uint32_t* pGrade : grades)
            *pGrade = in.U32Be();
    }

    void Scores(size_t nFirstWord, std::initializer_list<float*> scores) const
    {
        ByteReader in = At(nFirstWord);
        for (float* pScore : scores)
            *pScore = Hundredths(in.U32Be());
    }

    ByteView m_block;
};

// The message cursor passes over the fixed part, the text and the quality block before the record
// is touched, so one overrun check covers all three.
void ReadLongCode(ByteReader& in, ZQ_LYNSOR_CODE_INFO& code, bool bRaw)
{
    constexpr size_t kLengthOffset = 4;
    constexpr size_t kQualityKindOffset = 68;
    constexpr size_t kRoiIndexOffset = 96;

    ByteReader entry(in.Bytes(kLongCodeFixedSize));
    const uint32_t nLength = std::min<uint32_t>(entry.Seek(kLengthOffset).U32Le(), ZQ_LYNSOR_MAX_CODE_LEN);
    // A raw entry has no quality block behind its text, whatever this word says. Taking one would
    // eat into the next code.
    const uint32_t nQualityKind = bRaw ? kQualityNone : entry.Seek(kQualityKindOffset).U32Le();
    const ByteView text = ReadPaddedText(in, nLength);
    const CQualityBlock quality(in.Bytes(nQualityKind == kQualityNone ? 0 : kQualitySize));
    if (in.Overrun())
        return;

    SetText(code, text);
    code.nID = entry.Seek(0).U32Le();
    // The skipped word is the text length, which was read above through its offset.
    code.nCodeType = entry.Skip(4).U32Le();
    entry.CopyTo(code.stCorner);
    ReadMeasures(entry, code);
    entry.CopyTo(code.nScore);
    entry.Skip(4).CopyTo(code.nTotalCost);
    code.nPollingIndex = entry.U16Le();
    if (!bRaw)
        ReadTriggerTimes(entry.Skip(2), code);
    // Found by offset, because the cursor stands elsewhere when the trigger times were left out.
    code.nRoiIndex = entry.Seek(kRoiIndexOffset).U16Le();

    // Kind 0 has no block and kind 1 is 1D. Any other kind, 2 or 7 alike, is read as 2D.
    if (nQualityKind == kQuality1D)
    {
        code.nHas1DQuality = 1;
        quality.Fill1D(code.stQuality);
    }
    else if (nQualityKind != kQualityNone)
    {
        code.bHas2DQuality = true;
        quality.Fill2D(code.stQuality);
    }
}

int32_t ReadI32Be(ByteReader& in)
{
    return static_cast<int32_t>(in.U32Be());
}

ZQ_LYNSOR_POINT ReadPointBe(ByteReader& in)
{
    // The braces matter: they guarantee evaluation from left to right, so x is read before y.
    // Function arguments would give no such order.
    return {ReadI32Be(in), ReadI32Be(in)};
}

}  // namespace

// Maps 0 to 2 onto a range of their own and merges two device numbers into each 2D kind, so 129
// and 10001 give the same result. Other numbers pass through unchanged.
uint32_t ConvertCodeType(uint32_t nDeviceType)
{
    switch (nDeviceType)
    {
    case 0:
    case 1:
    case 2:
        return ZQ_LYNSOR_CODE_DEVICE_BASE + nDeviceType;
    case 129:
    case 10001:
        return ZQ_LYNSOR_CODE_2D_KIND_1;
    case 130:
    case 10002:
        return ZQ_LYNSOR_CODE_2D_KIND_2;
    default:
        return nDeviceType;
    }
}

void ReadShortCode(ByteReader& in, ZQ_LYNSOR_CODE_INFO& code)
{
    ByteReader entry(in.Bytes(kShortCodeSize));
    if (in.Overrun())
        return;
    ReadShortTextAndPlace(entry, code);
    ReadMeasures(entry, code);
}

void ReadShortCodeWithQuality(ByteReader& in, ZQ_LYNSOR_CODE_INFO& code)
{
    ByteReader entry(in.Bytes(kShortCodeWithQualitySize));
    if (in.Overrun())
        return;
    ReadShortTextAndPlace(entry, code);
    // The block lies between the corners and the measures, so it must be taken here even if
    // neither kind of quality turns out to be present.
    const CQualityBlock quality(entry.Bytes(kQualitySize));
    ReadMeasures(entry, code);
    entry.CopyTo(code.nScore);
    const bool bQualityValid = entry.U32Le() != 0;
    entry.CopyTo(code.nHas1DQuality);
    entry.CopyTo(code.nTotalCost);
    ReadTriggerTimes(entry, code);

    // A device may grade this kind of code without setting the valid word.
    code.bHas2DQuality =
        bQualityValid || (ConvertCodeType(code.nCodeType) == ZQ_LYNSOR_CODE_2D_KIND_1 && quality.Has2DScores());
    if (code.bHas2DQuality)
        quality.Fill2D(code.stQuality);
    if (code.nHas1DQuality == 1)
        quality.Fill1D(code.stQuality);
}

void ReadLongCode(ByteReader& in, ZQ_LYNSOR_CODE_INFO& code)
{
    ReadLongCode(in, code, false);
}

void ReadRawLongCode(ByteReader& in, ZQ_LYNSOR_CODE_INFO& code)
{
    ReadLongCode(in, code, true);
}

void ReadWaybillBox(ByteReader& in, ZQ_LYNSOR_WAYBILL_INFO& waybill, bool bWithOcr)
{
    ByteReader entry(in.Bytes(kWaybillBoxSize));
    if (in.Overrun())
        return;
    for (float* pValue : {&waybill.fCenterX, &waybill.fCenterY, &waybill.fWidth, &waybill.fHeight, &waybill.fAngle,
                          &waybill.fConfidence})
        *pValue = Hundredths(entry.U32Be());
    // Without OCR the word is left unread and nOcrRowNum keeps its value.
    if (bWithOcr)
        waybill.nOcrRowNum = ReadI32Be(entry);
}

void ReadOcrRow(ByteReader& in, ZQ_LYNSOR_OCR_INFO& row)
{
    ByteReader entry(in.Bytes(kOcrRowFixedSize));
    const uint32_t nID = entry.U32Le();
    const ByteView text = ReadPaddedText(in, entry.U32Le());
    if (in.Overrun())
        return;

    row.nID = nID;
    row.nLen = static_cast<uint32_t>(text.size());
    // A text too long for the array is left out whole, not cut, while nLen still gives its full
    // length.
    if (text.size() <= sizeof row.chText)
        std::ranges::copy(text, row.chText);
    row.fCharConfidence = Hundredths(entry.U32Le());
    for (int32_t* pValue : {&row.nCenterX, &row.nCenterY, &row.nWidth, &row.nHeight})
        entry.CopyTo(*pValue);
    row.fAngle = Hundredths(entry.U32Le());
    row.fDetectConfidence = Hundredths(entry.U32Le());
    row.nAlgoCost = entry.U16Le();
}

ZQ_LYNSOR_AGV_POINT ReadAgvPoint(ByteReader& in)
{
    // Members not named here start at zero. The point is returned even after an overrun, so the
    // caller has to check the cursor before storing it.
    ZQ_LYNSOR_AGV_POINT point{ReadPointBe(in)};
    for (int32_t& nComponent : point.nColor)
        nComponent = ReadI32Be(in);
    point.nRadius = ReadI32Be(in);
    return point;
}

ZQ_LYNSOR_AGV_BOX ReadAgvBox(ByteReader& in)
{
    ZQ_LYNSOR_AGV_BOX box{};
    for (ZQ_LYNSOR_POINT& corner : box.stCorner)
        corner = ReadPointBe(in);
    for (int32_t& nComponent : box.nColor)
        nComponent = ReadI32Be(in);
    box.nEdgeWidth = ReadI32Be(in);
    return box;
}
