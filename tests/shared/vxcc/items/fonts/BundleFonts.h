#pragma once

#include <string>

// The DejaVu files the kit's build copies into its common resource folder.
inline std::string bundleFont(const std::string& name) {
  return std::string(YPK_BUILT_STYLES) + "Common/" + name;
}
