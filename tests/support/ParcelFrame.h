/*
 * Turns a simulated parcel into the image, frame info and result lists that the algorithm call
 * takes. The constructor fills them, a test may then alter them, and RunAlgorithm links them
 * together and makes the call.
 */
#pragma once

#include "ZqLynsor.h"
#include "simulator/Parcel.h"

#include <memory>

/// A drawn parcel as the library would deliver it, for running the waybill algorithm without a device.
struct ParcelFrame
{
    explicit ParcelFrame(const sim::Parcel& parcel, uint32_t nEventId = ZQ_LYNSOR_RESULT_CODES) : jpeg(parcel.jpeg)
    {
        info.nWidth = static_cast<uint16_t>(parcel.nWidth);
        info.nHeight = static_cast<uint16_t>(parcel.nHeight);
        info.enPixelType = ZQ_LYNSOR_PIXEL_JPEG;
        info.nEventID = nEventId;

        // Type, angle and corners are filled in; the code's text and its length stay zero.
        pCodes->nCodeNum = 1;
        Code().nCodeType = parcel.code.nType;
        Code().nAngle = parcel.code.nAngle;
        for (size_t i = 0; i < parcel.code.corners.size(); ++i)
            Code().stCorner[i] = {parcel.code.corners[i].x, parcel.code.corners[i].y};

        // With another event id the list stays zeroed, which means no waybills.
        if (nEventId == ZQ_LYNSOR_RESULT_CODES_WAYBILL)
        {
            const sim::Waybill& box = parcel.label;
            list.nWaybillNum = 1;
            Entry() = {float(box.fCenterX), float(box.fCenterY), float(box.fWidth),
                       float(box.fHeight),  float(box.fAngle),   float(box.fConfidence)};
        }
    }

    ZQ_LYNSOR_CODE_INFO& Code() { return pCodes->stCode[0]; }
    ZQ_LYNSOR_WAYBILL_INFO& Entry() { return list.stWaybill[0]; }

    uint32_t RunAlgorithm(void* handle)
    {
        // Set at the call and not in the constructor, so that the length follows a changed jpeg
        // and the pointers stay right after the struct has moved.
        info.nFrameLen = static_cast<uint32_t>(jpeg.size());
        info.pstCodeList = pCodes.get();
        info.pstWaybillList = &list;
        return ZQ_LYNSOR_GetAlgorithmResult(handle, jpeg.data(), &info, ALGORITHM_TYPE_WAYBILL);
    }

    sim::Bytes jpeg;
    ZQ_LYNSOR_CODEREADER_FRAME_INFO info{};
    std::unique_ptr<ZQ_LYNSOR_CODEREADER_RESULT_BCR> pCodes = std::make_unique<ZQ_LYNSOR_CODEREADER_RESULT_BCR>();
    ZQ_LYNSOR_CODEREADER_WAYBILL_LIST list{};
};
