/*
 * Loads a city's guide spots from guides/<cityId>/articles.json under a guide folder, puts them on
 * the map in one of two ways, and then reads back how a cluster layer grouped them. readGuideSpots
 * gives each spot a placeId, counting up from kFirstSpotPlaceId in file order. Both adding
 * functions and readSpotLayer identify spots by that id, so the same vector should be passed
 * through all of them. Marker images come from markers/<activity>.png in the same guide folder.
 * readSpotLayer walks the renderer's cluster layer while holding its mutex.
 */
#include "tests/shared/vxcc/interface/GuideSpots.h"

#include <charconv>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/json/JsonValue.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/overlays/clusters/ClusterLayer.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/style/gl/PngReader.h"

namespace {

// A number written as a JSON number or as text.
bool readNumber(const platform::PlistValue& value, double& number) {
  // A JSON number is taken as is. Text counts only if from_chars reads all of it, so "7.42"
  // passes, while "7.42°" or an empty string fails.
  if (const auto* real = value.get<double>()) {
    number = *real;
    return true;
  }
  if (const auto* text = value.get<std::string>()) {
    const auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), number);
    return failure == std::errc() && end == text->data() + text->size();
  }
  return false;
}

// "[2,5]" -> 2; "[]" -> 0, the activity of every spot.
bool firstActivity(const std::string& list, int& activity) {
  if (list == "[]") {
    activity = 0;
    return true;
  }
  // Otherwise the text must start with '[' and have room for a digit. from_chars starts after the
  // bracket and stops at the first non-digit, so "[2,5]" gives 2, and "[x]" fails because nothing
  // is read.
  if (list.size() < 3 || list.front() != '[') {
    return false;
  }
  const char* begin = list.data() + 1;
  const auto [end, failure] = std::from_chars(begin, list.data() + list.size(), activity);
  return failure == std::errc() && end != begin;
}

}  // namespace

std::vector<GuideSpot> readGuideSpots(const std::filesystem::path& guideFolder,
                                      const std::string& cityId, std::string& error) {
  const std::filesystem::path file = guideFolder / "guides" / cityId / "articles.json";
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const auto parsed = platform::parseJson(text.str(), &error);
  const auto* list = parsed ? parsed->get<platform::PlistArray>() : nullptr;
  // A failed parse, or anything but a top-level array, returns no spots, with an error naming the
  // file and, when the parser left one, its message.
  if (list == nullptr) {
    error = "cannot read " + file.string() + (error.empty() ? "" : ": " + error);
    return {};
  }
  std::vector<GuideSpot> spots;
  for (const platform::PlistValue& value : *list) {
    const auto* record = value.get<platform::PlistDictionary>();
    GuideSpot spot;
    // The id follows the spot's index, so spot 3 is kFirstSpotPlaceId + 3. Since one bad record
    // empties the whole result, ids always match positions in the returned vector.
    spot.placeId = kFirstSpotPlaceId + static_cast<int32_t>(spots.size());
    const auto text = [record](const char* key) -> const std::string* {
      const auto found = record->find(key);
      return found == record->end() ? nullptr : found->second.get<std::string>();
    };
    const std::string* id = record != nullptr ? text("id") : nullptr;
    const std::string* activities = record != nullptr ? text("activity") : nullptr;
    // A record that is not an object, or that lacks an id, a readable activity list or either
    // coordinate, aborts the whole read with an error naming its zero-based index; only the title
    // is optional.
    if (id == nullptr || activities == nullptr || !firstActivity(*activities, spot.activity) ||
        !record->count("longitude") || !record->count("latitude") ||
        !readNumber(record->at("longitude"), spot.longitude) ||
        !readNumber(record->at("latitude"), spot.latitude)) {
      error = "spot " + std::to_string(spots.size()) + " of " + file.string() + " is incomplete";
      return {};
    }
    spot.spotId = *id;
    if (const std::string* title = text("title")) {
      spot.title = *title;
    }
    spots.push_back(std::move(spot));
  }
  return spots;
}

std::filesystem::path guideMarkerFile(const std::filesystem::path& guideFolder, int activity) {
  return guideFolder / "markers" / (std::to_string(activity) + ".png");
}

std::size_t addSpotsAsMarkers(const std::vector<GuideSpot>& spots,
                              const std::filesystem::path& guideFolder) {
  // Each activity's PNG is loaded once and cached, whether the load worked or not. Spots whose
  // image is not 32 bits per pixel are skipped and not counted, and a spot counts only when the
  // add returns 1.
  std::map<int, DecodedImage> markers;
  std::size_t added = 0;
  for (const GuideSpot& spot : spots) {
    auto marker = markers.find(spot.activity);
    if (marker == markers.end()) {
      marker = markers.emplace(spot.activity, DecodedImage{}).first;
      loadPNG(guideMarkerFile(guideFolder, spot.activity).string(), marker->second);
    }
    const DecodedImage& image = marker->second;
    if (image.bitsPerPixel != 32) {
      continue;
    }
    added +=
        VX_AddGPSUserPOIFromArray(spot.placeId, image.pixels.data(), spot.longitude, spot.latitude,
                                  5, image.width, image.height, kGuideMarkerAnchorX,
                                  kGuideMarkerAnchorY, 4, 0, "", VXAnimationInfo{}) == 1
            ? 1
            : 0;
  }
  return added;
}

std::size_t addSpotsOnClusterLayer(const std::vector<GuideSpot>& spots,
                                   const std::filesystem::path& guideFolder, int32_t layer) {
  std::size_t updated = 0;
  for (const GuideSpot& spot : spots) {
    VXCustomPOIInfo record;
    VX_GPSToMercator(spot.longitude, spot.latitude, &record.x, &record.y);
    // The place is first added with the cluster layer set, then updated under the same placeId
    // with the full record, including its own marker texture; only updates that return 1 are
    // counted.
    VXCustomPOIInfo secondHalf;
    secondHalf.clusterLayer = layer;
    VX_AddCustomPOI(spot.placeId, record.x, record.y, kGuideSpotPin, 0, 0, "FFFFFF", 1, 2, 4,
                    secondHalf);
    record.id = spot.placeId;
    record.iconCode = kGuideSpotPin;
    record.noCategoryIcon = 1;
    record.clusterClass = 2;
    record.minZoom = 4;
    record.colorText = "FFFFFF";
    record.anchorX = kGuideMarkerAnchorX;
    record.anchorY = kGuideMarkerAnchorY;
    record.iconWidth = kGuideMarkerSide;
    record.iconHeight = kGuideMarkerSide;
    record.ownTexture = 1;
    record.imagePath = guideMarkerFile(guideFolder, spot.activity).string();
    record.textureWidth = kGuideMarkerSide;
    record.textureHeight = kGuideMarkerSide;
    record.clusterLayer = layer;
    updated += VX_UpdateCustomPOI(spot.placeId, record) == 1 ? 1 : 0;
  }
  return updated;
}

SpotLayerGrid readSpotLayer(MapRenderer& renderer, int32_t layer,
                            const std::vector<GuideSpot>& spots) {
  SpotLayerGrid grid;
  ClusterLayer& layers = renderer.clusterLayer();
  // The cluster layer's mutex is held for the whole walk. For the node with the matching layer id,
  // every cluster is recorded with its world position and the ids of its custom-place members. A
  // spot in no cluster goes to singles when the grid reports its Mercator point, truncated to
  // integers, as single.
  std::lock_guard guard(layers.mutex());
  for (const ClusterLayerNode& node : layers.layers()) {
    if (node.grid.layerId() != layer) {
      continue;
    }
    grid.present = true;
    std::set<int32_t> members;
    for (const auto& cluster : node.grid.clusters()) {
      SpotLayerGrid::Cluster found{cluster->worldX, cluster->worldY, {}};
      for (const ClusterItem& member : cluster->members) {
        if (member.kind == ClusterItem::kCustomPlace) {
          found.ids.insert(member.id);
          members.insert(member.id);
        }
      }
      grid.clusters.push_back(std::move(found));
    }
    for (const GuideSpot& spot : spots) {
      double x = 0.0;
      double y = 0.0;
      VX_GPSToMercator(spot.longitude, spot.latitude, &x, &y);
      if (members.count(spot.placeId) == 0 &&
          node.grid.isSingle(static_cast<int32_t>(x), static_cast<int32_t>(y))) {
        grid.singles.insert(spot.placeId);
      }
    }
  }
  return grid;
}
