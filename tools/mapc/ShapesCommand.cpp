/*
 * Turns the areas and roads that readExtractShapes takes from a PBF into a line-oriented text
 * fixture: a version line, comment lines and the origin come first, then each area or road gets a
 * header line followed by its point lines. Read errors arrive as exceptions and give status 1. A
 * stream failure seen after closing the output also gives status 1. The final report counts the
 * kept and dropped shapes.
 */
#include "tools/mapc/ShapesCommand.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/mapc/InputOutputArguments.h"
#include "tools/mapc/osm/OsmShapes.h"

namespace mapc {

namespace {

// Writes points[first] through points[first + count - 1] as space-separated "x y" pairs on one
// line; a count of zero writes an empty line.
void writePoints(std::ostream& out, const std::vector<ExtractPoint>& points, std::size_t first,
                 std::size_t count) {
  for (std::size_t i = first; i < first + count; ++i) {
    out << (i == first ? "" : " ") << points[i].x << ' ' << points[i].y;
  }
  out << '\n';
}

bool writeFixture(const ExtractShapes& shapes, const std::string& path) {
  const std::filesystem::path target(path);
  std::error_code error;
  if (target.has_parent_path()) {
    std::filesystem::create_directories(target.parent_path(), error);
  }
  std::ofstream out(path, std::ios::trunc);
  out << "shapes 1\n"
      << "# points in 1e-7 degree relative to the south-west corner; outer rings\n"
      << "# counter-clockwise, holes clockwise, one line of points per ring or road\n"
      << "origin " << shapes.originLon << ' ' << shapes.originLat << '\n';
  // An area's rings lie back to back in area.points: ring sizes {4, 3} give the header "area <id>
  // 2 4 3", then points 0 to 3 on one line and points 4 to 6 on the next.
  for (const ExtractArea& area : shapes.areas) {
    out << "area " << area.osmId << ' ' << area.ringSizes.size();
    for (std::uint16_t size : area.ringSizes) {
      out << ' ' << size;
    }
    out << '\n';
    std::size_t first = 0;
    for (std::uint16_t size : area.ringSizes) {
      writePoints(out, area.points, first, size);
      first += size;
    }
  }
  for (const ExtractRoad& road : shapes.roads) {
    out << "road " << road.osmId << ' ' << (road.oneway ? 1 : 0) << ' ' << road.points.size()
        << '\n';
    writePoints(out, road.points, 0, road.points.size());
  }
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int runShapesCommand(int argc, char** argv) {
  std::string input;
  std::string output;
  if (!parseInputOutput(argc, argv, input, output)) {
    std::fprintf(stderr, "usage: mapc shapes --input PBF --output FILE\n");
    return 2;
  }
  ExtractShapes shapes;
  try {
    shapes = readExtractShapes(input);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mapc shapes: cannot read %s: %s\n", input.c_str(), e.what());
    return 1;
  }
  if (!writeFixture(shapes, output)) {
    std::fprintf(stderr, "mapc shapes: cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("mapc shapes: kept %zu areas, dropped %zu; kept %zu roads, dropped %zu\n",
              shapes.areas.size(), shapes.droppedAreas, shapes.roads.size(), shapes.droppedRoads);
  return 0;
}

}  // namespace mapc
