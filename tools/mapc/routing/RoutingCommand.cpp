/*
 * Runs the routing subcommand: parse the flags, load the mapping table and its routing section,
 * read the extract's features, and compute legal-speed caps for each profile country. It then
 * writes each generated file below the output folder. Exit status is 2 on bad usage and 1 on any
 * load, read or write failure.
 */
#include "tools/mapc/routing/RoutingCommand.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "tools/mapc/compile/MapCompiler.h"
#include "tools/mapc/compile/StagedOutput.h"
#include "tools/mapc/osm/MapFeatures.h"
#include "tools/mapc/routing/LegalSpeedMedians.h"
#include "tools/mapc/routing/RoutingFiles.h"
#include "tools/mapc/routing/RoutingTable.h"

namespace mapc {

namespace {

constexpr const char* kUsage = "usage: mapc routing --mapping FILE --input PBF --output DIR\n";
// The countries whose profiles the extract's legal speeds cap.
constexpr const char* kProfileCountries[] = {"MC"};

// Takes argv as starting at the first flag and consumes flag-value pairs. An unknown flag, a flag
// without a value or any missing setting fails. A repeated flag keeps its last value.
bool parseArguments(int argc, char** argv, std::string& mapping, std::string& input,
                    std::string& output) {
  const std::map<std::string, std::string*> flags{
      {"--mapping", &mapping}, {"--input", &input}, {"--output", &output}};
  for (int index = 0; index < argc; index += 2) {
    const auto flag = flags.find(argv[index]);
    if (flag == flags.end() || index + 1 >= argc) {
      return false;
    }
    *flag->second = argv[index + 1];
  }
  return !mapping.empty() && !input.empty() && !output.empty();
}

}  // namespace

int runRoutingCommand(int argc, char** argv) {
  std::string mappingPath;
  std::string input;
  std::string output;
  if (!parseArguments(argc, argv, mappingPath, input, output)) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  std::string error;
  MappingTable mapping;
  RoutingTable table;
  if (!mapping.load(mappingPath, error) || !loadRoutingTable(mappingPath, mapping, table, error)) {
    std::fprintf(stderr, "mapc routing: %s\n", error.c_str());
    return 1;
  }
  MapFeatures features;
  // A read failure arrives as an exception and becomes exit status 1, with its message printed.
  try {
    features = readMapFeatures(input, 0);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "mapc routing: cannot read %s: %s\n", input.c_str(), failure.what());
    return 1;
  }
  CompileContext context{features, mapping, {}, {}, {}};
  // The context is indexed before legalSpeedMedians queries context.countries for each road's
  // country.
  indexAreas(context);
  std::map<std::string, SpeedCaps> countryCaps;
  for (const char* country : kProfileCountries) {
    countryCaps[country] = legalSpeedMedians(context, CountryCodeTable::numberOf(country));
  }
  for (const auto& [path, bytes] : routingFiles(table, countryCaps)) {
    const std::filesystem::path target = std::filesystem::path(output) / path;
    std::error_code code;
    // Each file's folder is created first. Writing stops at the first failure and leaves the files
    // already written in place.
    std::filesystem::create_directories(target.parent_path(), code);
    if (code || !writeFile(target, bytes)) {
      std::fprintf(stderr, "mapc routing: cannot write %s\n", target.string().c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace mapc
