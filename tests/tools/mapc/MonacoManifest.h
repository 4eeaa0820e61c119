#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"

// The map compiler's manifest of the Monaco build, "maps/mapc-manifest.json" under the data
// folder YPK_DATA_DIR names; the monaco_maps target writes it.
namespace monaco_manifest {

// YPK_DATA_DIR; empty when it is not set.
inline std::filesystem::path dataFolder() {
  const char* folder = std::getenv("YPK_DATA_DIR");
  return folder != nullptr ? std::filesystem::path(folder) : std::filesystem::path();
}

inline ::testing::AssertionResult read(Json::Value& manifest) {
  const std::filesystem::path folder = dataFolder();
  if (folder.empty()) {
    return ::testing::AssertionFailure() << "YPK_DATA_DIR is not set";
  }
  std::ifstream in(folder / "maps" / "mapc-manifest.json");
  if (!in) {
    return ::testing::AssertionFailure() << "run the monaco_maps target first";
  }
  Json::CharReaderBuilder builder;
  std::string errors;
  if (!Json::parseFromStream(builder, in, &manifest, &errors)) {
    return ::testing::AssertionFailure() << errors;
  }
  return ::testing::AssertionSuccess();
}

// The compiled map version's folder, "maps/v1/VERSION" under the data folder.
inline std::filesystem::path versionFolder(const Json::Value& manifest) {
  return dataFolder() / "maps" / "v1" / manifest["version"].asString();
}

// A spot height of the extract as the manifest lists it.
struct SpotHeight {
  std::string name;
  MercatorPosition position;  // where the extract puts it
  MercatorPosition sample;    // its nearest grid sample
  double metres = 0;
};

inline std::vector<SpotHeight> spotHeights(const Json::Value& manifest) {
  std::vector<SpotHeight> spots;
  for (const Json::Value& spot : manifest["elevation"]["spotHeights"]) {
    spots.push_back({spot["name"].asString(),
                     {spot["x"].asInt(), spot["y"].asInt()},
                     {spot["sampleX"].asInt(), spot["sampleY"].asInt()},
                     spot["ele"].asDouble()});
  }
  return spots;
}

}  // namespace monaco_manifest
