#pragma once

#include <cstdint>

// The kinds of file an item's downloads fetch.
enum TSTFileType : std::uint32_t {
  TSTFileTypeTextures = 0,
  TSTFileTypeNameBrowser = 1,  // a zip archive, unzipped after the download
  TSTFileTypeMap = 2,          // ".tsm"
  TSTFileTypeTravelGuide = 3,
  TSTFileTypeVoice = 4,
};
