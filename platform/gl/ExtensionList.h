#pragma once

#include <string_view>

namespace platform {

// True when the space-separated extension list (as EGL and GL report them; may be null) names
// the extension exactly.
bool containsExtension(const char* list, std::string_view name);

}  // namespace platform
