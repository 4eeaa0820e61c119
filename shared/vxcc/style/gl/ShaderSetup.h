#pragma once

#include <cstdint>
#include <string>

// What the renderer hands the shader library when GL is set up.
struct ShaderSetup {
  // Folder of the shader files, used as a plain prefix of each file name: it ends in "/".
  std::string folder;
  // Once the library was built: 1 deletes and builds everything again, 0 keeps it as it is.
  uint8_t reload = 0;
  // Set by the library when a file of a program without a fallback is missing.
  uint8_t missingShaderFiles = 0;
};
