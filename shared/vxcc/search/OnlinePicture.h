#pragma once

#include <cstdint>
#include <string>

// A picture of an online place: its size in pixels and its address.
struct OnlinePicture {
  int32_t width = 0;
  int32_t height = 0;
  std::string url;
};
