#pragma once

#include <cstdint>
#include <string>

// The answer to a server-like request: the request's id and the answer's JSON text.
struct VXJsonAnswer {
  int32_t id = 0;
  std::string text;
};
