/*
 * Compares a call's status with ZQ_LYNSOR_OK; the ASSERT form also leaves the calling function.
 */
#pragma once

#include "ZqLynsor.h"

#include <gtest/gtest.h>

#define ASSERT_OK(call) ASSERT_EQ(call, ZQ_LYNSOR_OK)
#define EXPECT_OK(call) EXPECT_EQ(call, ZQ_LYNSOR_OK)
