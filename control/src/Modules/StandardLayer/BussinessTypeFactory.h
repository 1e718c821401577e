#pragma once

#include "Modules/StandardLayer/BussinessTypeBase.h"

#include <memory>

class CBussinessTypeFactory
{
public:
    /// Null for an unknown ZQ_LYNSOR_BUSINESS_* type and without memory. The gate must outlive the object.
    static std::unique_ptr<CBussinessTypeBase> Create(uint32_t nBusinessType, CHandleGate& gate);
};
