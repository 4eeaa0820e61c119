#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

class MapRenderer;

// The generated guide's spots as the map puts them: spot n of the list (in file order) is
// the custom place n + 2, ids 0 and 1 being the route's flags; a spot's own id passes 32
// bits, so callers keep the table place id -> spot id.
struct GuideSpot {
  std::string spotId;
  std::string title;
  double longitude = 0.0;
  double latitude = 0.0;
  // The first activity of its list, whose marker it shows.
  int activity = 0;
  int32_t placeId = 0;
};

inline constexpr int32_t kFirstSpotPlaceId = 2;

// The spots of `guideFolder`/guides/<cityId>/articles.json; empty with `error` set when the
// file cannot be read or a record lacks an id, a position or an activity.
std::vector<GuideSpot> readGuideSpots(const std::filesystem::path& guideFolder,
                                      const std::string& cityId, std::string& error);

// The marker image guidegen writes for an activity.
std::filesystem::path guideMarkerFile(const std::filesystem::path& guideFolder, int activity);

// The marker's anchor pixel, the bottom of its pointer, and its side in pixels.
inline constexpr int kGuideMarkerAnchorX = 16;
inline constexpr int kGuideMarkerAnchorY = 31;
inline constexpr int kGuideMarkerSide = 32;
// The kit's pin that cluster-layer spots are added with before their marker file replaces it.
inline constexpr int32_t kGuideSpotPin = 33;

// As the map view sends annotations: each spot's marker pixels (decoded with the engine's
// loadPNG) through VX_AddGPSUserPOIFromArray on cluster layer 0, minimum zoom 4, without
// animation. GL thread. Answers how many adds answered 1.
std::size_t addSpotsAsMarkers(const std::vector<GuideSpot>& spots,
                              const std::filesystem::path& guideFolder);

// Each spot through VX_AddCustomPOI (the kit pin, cluster class 2, minimum zoom 4, on
// `layer`) and then VX_UpdateCustomPOI with a whole record naming its marker file. GL
// thread. Answers how many updates answered 1.
std::size_t addSpotsOnClusterLayer(const std::vector<GuideSpot>& spots,
                                   const std::filesystem::path& guideFolder, int32_t layer);

// The grid of a cluster layer after the last frame: its clusters (two or more visible
// members) with their custom members, and the spots standing alone.
struct SpotLayerGrid {
  struct Cluster {
    int32_t x = 0;  // the cluster's position, truncated Mercator
    int32_t y = 0;
    std::set<int32_t> ids;
  };
  bool present = false;
  std::vector<Cluster> clusters;
  std::set<int32_t> singles;
};
SpotLayerGrid readSpotLayer(MapRenderer& renderer, int32_t layer,
                            const std::vector<GuideSpot>& spots);
