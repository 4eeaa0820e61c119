// guidegen --osm FILE --out DIR --city NAME [--city NAME ...] [--map-code CODE ...]
//
// Writes a city catalog, the activities resource, the sample pickers and per city the
// spot list, pictures, previews and HTML archive from an OpenStreetMap extract. The
// output depends only on the input and the arguments.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tools/guidegen/GuideWriter.h"
#include "tools/guidegen/MapPainter.h"
#include "tools/guidegen/OsmExtract.h"

namespace {

int usage(const std::string& problem) {
  std::cerr << "guidegen: " << problem << "\n"
            << "usage: guidegen --osm FILE --out DIR --city NAME [--city NAME ...] "
               "[--map-code CODE ...]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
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
    guidegen::writeGuide(guidegen::readExtract(osm), cities, out);
  } catch (const std::exception& error) {
    std::cerr << "guidegen: " << error.what() << "\n";
    guidegen::releaseDrawingCaches();
    return 1;
  }
  guidegen::releaseDrawingCaches();
  return 0;
}
