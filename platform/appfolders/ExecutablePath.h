#pragma once

#include <filesystem>

namespace platform {

// The running executable's file (from /proc/self/exe); empty when unknown.
std::filesystem::path executablePath();

}  // namespace platform
