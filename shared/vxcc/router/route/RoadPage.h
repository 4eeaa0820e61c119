#pragma once

#include <cstdint>
#include <set>
#include <vector>

// One routing tile seen as a page of a route: the tile the route runs through, the tiles
// around its crossings needed to describe them, and the elevation tiles it needs.
struct RoadPage {
  RoadPage();

  // Removes the other page's own tile and its cross pages from this page's cross pages.
  void removeKnownPages(const RoadPage& other);

  // The routing tile of the page, -1 while unset.
  int32_t page = -1;
  // Directional segments (segment index << 1 | direction, within the tile) by which the
  // route enters and leaves the page; -1 while unset.
  int32_t inSegDir = -1;
  int32_t outSegDir = -1;
  std::set<int32_t> crossPages;
  std::set<int32_t> terrain;
  // The route's directional segments inside the page in travel order, and the route's
  // running time in seconds at the end of each.
  std::vector<int32_t> segDirs;
  std::vector<float> segTimes;
};
