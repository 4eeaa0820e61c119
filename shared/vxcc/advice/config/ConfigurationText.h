#pragma once

#include <cstddef>
#include <string>

// The advice configuration files are small texts of the kit. One larger than this is taken
// as missing, so that no file decides how much the advisor allocates.
inline constexpr std::size_t kMaxConfigurationFileBytes = std::size_t{4} << 20;

// Reads a configuration file whole into `text`. False, with `text` empty, for a missing
// file, anything but a regular file in its place, and a file above the cap (one log line
// under "Advisor").
bool readConfigurationText(const std::string& path, std::string& text);
