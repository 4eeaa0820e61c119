#pragma once

#include "platform/result/Result.h"

namespace platform {

// What an image file operation gives back. Pictures come from disk and the network, so a bad
// one is text to log, never a crash.
template <typename T>
using ImageResult = Result<T>;

}  // namespace platform
