#pragma once

#include <string>

// Where the renderer finds its shader program sources when GL is set up.
struct ShaderSetup {
  std::string folder;
};
