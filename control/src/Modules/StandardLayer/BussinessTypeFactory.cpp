/*
 * Turns a business type number into the matching device object, built on the caller's gate. The
 * nothrow form of new makes a failed allocation a null result instead of an exception.
 */
#include "Modules/StandardLayer/BussinessTypeFactory.h"

#include "Modules/StandardLayer/IDCamera/CodeReader.h"
#include "Modules/StandardLayer/SmartCamera.h"

std::unique_ptr<CBussinessTypeBase> CBussinessTypeFactory::Create(uint32_t nBusinessType, CHandleGate& gate)
{
    switch (nBusinessType)
    {
    case ZQ_LYNSOR_BUSINESS_CODE_READER:
        return std::unique_ptr<CBussinessTypeBase>(new (std::nothrow) CCodeReader(gate));
    case ZQ_LYNSOR_BUSINESS_SMART_CAMERA:
        return std::unique_ptr<CBussinessTypeBase>(new (std::nothrow) CSmartCamera(gate));
    default:
        return nullptr;
    }
}
