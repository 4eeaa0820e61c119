// guidegen --osm FILE --out DIR --city NAME [--city NAME ...] [--map-code CODE ...]
// guidegen --help
//
// A city is its administrative boundary of level 8, else of level 7 or 6, else a circle
// around a place node of its name; each run says which it used.
//
// Writes a city catalog, the activities resource, the sample pickers and per city the
// spot list, pictures, previews and HTML archive from an OpenStreetMap extract. The
// output depends only on the input and the arguments.

#include <exception>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "tools/guidegen/GuideWriter.h"
#include "tools/guidegen/MapPainter.h"
#include "tools/guidegen/OsmExtract.h"

namespace {

void printUsage(std::ostream& out) {
  out << "usage: guidegen --osm FILE --out DIR --city NAME [--city NAME ...] "
         "[--map-code CODE ...]\n"
         "  --osm FILE      an OpenStreetMap extract (.osm.pbf or .osm)\n"
         "  --city NAME     a city: its administrative boundary of level 8, else of level 7\n"
         "                  or 6, else a circle of "
      << static_cast<int>(guidegen::kPlaceRadiusMetres)
      << " m around a place node of that name\n"
         "  --map-code CODE the map package code of each city (default: its folder key)\n";
}

int usage(const std::string& problem) {
  std::cerr << "guidegen: " << problem << "\n";
  printUsage(std::cerr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") {
    printUsage(std::cout);
    return 0;
  }
  std::string osm;
  std::string out;
  std::vector<std::string> names;
  std::vector<std::string> codes;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) {
      return usage("missing value after " + option);
    }
    const std::string value = argv[++i];
    if (option == "--osm") {
      osm = value;
    } else if (option == "--out") {
      out = value;
    } else if (option == "--city") {
      names.push_back(value);
    } else if (option == "--map-code") {
      codes.push_back(value);
    } else {
      return usage("unknown option " + option);
    }
  }
  if (osm.empty() || out.empty() || names.empty()) {
    return usage("--osm, --out and at least one --city are needed");
  }
  if (!codes.empty() && codes.size() != names.size()) {
    return usage("give one --map-code per --city, or none");
  }
  std::vector<guidegen::CityRequest> cities;
  for (std::size_t i = 0; i < names.size(); ++i) {
    cities.push_back({names[i], codes.empty() ? std::string() : codes[i]});
  }
  try {
    const auto areas = guidegen::writeGuide(guidegen::readExtract(osm), cities, out);
    for (std::size_t i = 0; i < areas.size(); ++i) {
      std::cout << "guidegen: " << cities[i].name << ": " << areas[i].source << "\n";
    }
  } catch (const std::exception& error) {
    std::cerr << "guidegen: " << error.what() << "\n";
    guidegen::releaseDrawingCaches();
    return 1;
  }
  guidegen::releaseDrawingCaches();
  return 0;
}
