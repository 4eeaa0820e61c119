#pragma once

#include <cstdint>

// The kinds of download item; items built from the package catalog are map packages.
enum TSTDownloadType : std::uint32_t {
  TSTDownloadTypeMapPackage = 0,
  TSTDownloadTypeTravelGuidePackage = 1,
  TSTDownloadTypeVoicePackage = 2,
};
