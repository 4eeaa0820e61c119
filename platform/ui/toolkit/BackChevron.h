#pragma once

#include <memory>

#include "platform/ui/toolkit/Image.h"

namespace platform {

// The left-pointing chevron of back buttons, drawn once as a template picture.
std::shared_ptr<const Image> backChevronImage();

}  // namespace platform
