#pragma once

#include "platform/result/Result.h"

namespace platform {

// What an off-screen GL call gives back. GL set-up fails on machines without a usable driver,
// so callers get text to show, never a crash.
template <typename T>
using GLResult = Result<T>;

}  // namespace platform
