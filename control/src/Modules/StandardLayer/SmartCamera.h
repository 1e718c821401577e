#pragma once

#include "Modules/StandardLayer/BussinessTypeBase.h"

/// Offers nothing yet: its Init is the base's, which refuses, so no handle has this type.
class CSmartCamera final : public CBussinessTypeBase
{
public:
    using CBussinessTypeBase::CBussinessTypeBase;
};
