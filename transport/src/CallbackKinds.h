#pragma once

#include "common/HandleGate.h"

// The application's callbacks, by the thread that runs them. Each runs inside a CHandleGate::InCallback of its kind.
constexpr CHandleGate::Kinds kExceptionCallback = 0x01;
constexpr CHandleGate::Kinds kEventCallback = 0x02;
constexpr CHandleGate::Kinds kTriggerCallback = 0x04;
constexpr CHandleGate::Kinds kStreamCallback = 0x08;

/// Those that run on a thread of the connection itself, and so cannot close it.
constexpr CHandleGate::Kinds kChannelCallbacks = kEventCallback | kTriggerCallback | kStreamCallback;
