#pragma once

#include <string>
#include <vector>

#include "tools/guidegen/OsmExtract.h"

namespace guidegen {

// What a picture shows of one spot.
struct PictureSpot {
  LonLat position;
  std::string name;
  std::string colour;  // "RRGGBB", the spot's activity colour
  // Lines of a preview card under the map ("Opening: Mo-Su 11:00-00:00"), UTF-8.
  std::vector<std::string> facts;
};

// Draws the guide's JPEG pictures from the extract's buildings and highways with
// Cairo: the same input always gives the same bytes on one system.
class MapPainter {
 public:
  static constexpr int kSpotWidth = 640;
  static constexpr int kSpotHeight = 426;
  static constexpr int kPreviewWidth = 640;
  static constexpr int kPreviewHeight = 1136;

  explicit MapPainter(const Extract& extract);

  // Buildings and highways within 150 m of the spot, the spot's dot and a caption
  // with its name and the map data credit.
  std::string spotPicture(const PictureSpot& spot) const;

  // A preview page with the whole city and a dot for each of its spots.
  std::string cityOverview(const Boundary& city, const std::string& cityName,
                           const std::vector<PictureSpot>& spots) const;

  // A preview page for one spot: its picture above its name and facts.
  std::string spotCard(const PictureSpot& spot) const;

 private:
  struct Box {
    double west = 0, south = 0, east = 0, north = 0;
    bool intersects(const Box& other) const {
      return west <= other.east && other.west <= east && south <= other.north &&
             other.south <= north;
    }
  };
  struct Shape {
    Box box;
    const std::vector<LonLat>* points;
    const char* kind;  // highway class; nullptr for a building
  };
  class View;

  static Box boxOf(const std::vector<LonLat>& points);
  void drawMap(void* cairo, const View& view) const;

  std::vector<Shape> buildings_;
  std::vector<Shape> highways_;
};

// Frees what Cairo and the font library keep for the whole process, so that leak
// checkers see a clean exit. Call once, after the last MapPainter is gone.
void releaseDrawingCaches();

}  // namespace guidegen
