#pragma once

#include <cstdint>
#include <string>

// One installed map package as the flat interface lists it.
struct VXPackage {
  // The ".tsm" file name up to its first ".".
  std::string name;
  // The map version whose folder holds it.
  uint32_t version = 0;
  // Size of the ".tsm" file in bytes.
  uint64_t size = 0;
};
