/*
 * Turns the compile command's arguments into CompileOptions in one pass, then checks the options
 * as a whole. Each value is validated by a small parser (tile id lists, degrees, job counts,
 * boxes) as it is read, so a bad value ends parsing at once. The rules that join options (a --box
 * after each --package, no service-tree options without --service-tree, an eight-digit version and
 * a known default country) are applied only after the loop. Fields not named keep the defaults of
 * CompileOptions, and a repeated single-valued option keeps its last value.
 */
#include "tools/mapc/compile/CompileOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "tools/mapc/format/VersionListWriter.h"

namespace mapc {

namespace {

// Tile ids given to --raw-roads must lie in 1..kMaxTileId, that is 1..1073741823.
constexpr uint32_t kMaxTileId = (1u << 30) - 1;

// Only the form is checked: eight ASCII digits, with no test of the date they spell.
bool isVersion(const std::string& text) {
  return text.size() == 8 && text.find_first_not_of("0123456789") == std::string::npos;
}

// std::getline yields no part after a trailing comma, so one is appended here: "1,,2" gives "1",
// "", "2" and "1,2," gives "1", "2", "". Empty text gives no parts.
std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, ',');) {
    parts.push_back(part);
  }
  if (!text.empty() && text.back() == ',') {
    parts.emplace_back();
  }
  return parts;
}

// An empty part, a part over ten digits or any non-digit fails the whole list, so "5,,7", "5," and
// "-5" are rejected; ten digits cannot overflow strtoull. Ids read before a failure stay inserted,
// and empty text passes with no ids.
bool parseTileIds(const std::string& text, std::set<uint32_t>& ids) {
  for (const std::string& part : splitCommas(text)) {
    if (part.empty() || part.size() > 10 ||
        part.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    const unsigned long long id = std::strtoull(part.c_str(), nullptr, 10);
    if (id == 0 || id > kMaxTileId) {
      return false;
    }
    ids.insert(static_cast<uint32_t>(id));
  }
  return true;
}

// The whole text must be one finite number: "2.35" passes, "2.35E" and "" fail, and an
// out-of-range value fails through errno.
bool parseDegrees(const std::string& text, double& value) {
  if (text.empty()) {
    return false;
  }
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

// At most four digits, so strtoul cannot overflow, and the value must lie in 1..1024: "0" and
// "2000" fail.
bool parseJobs(const std::string& text, unsigned& jobs) {
  constexpr unsigned long kMaxJobs = 1024;
  if (text.empty() || text.size() > 4 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
  jobs = static_cast<unsigned>(value);
  return value >= 1 && value <= kMaxJobs;
}

// The four parts are read in order straight into the package, so a failing box may leave some
// fields set; the whole parse then fails anyway. "2.2,48.8,2.5,49.0" passes: west below east,
// south below north, longitudes within ±180 and latitudes within ±85.
bool parseBox(const std::string& text, PackageRequest& package) {
  const std::vector<std::string> parts = splitCommas(text);
  return parts.size() == 4 && parseDegrees(parts[0], package.west) &&
         parseDegrees(parts[1], package.south) && parseDegrees(parts[2], package.east) &&
         parseDegrees(parts[3], package.north) && package.west < package.east &&
         package.south < package.north && package.west >= -180 && package.east <= 180 &&
         package.south >= -85 && package.north <= 85;
}

}  // namespace

// The NUL is put in with an explicit length, since the literal "/\0" alone would convert to just
// "/".
bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// The loop starts at argv[0], so argv holds only the command's own options.
bool parseCompileOptions(int argc, char** argv, CompileOptions& options) {
  bool boxPending = false;  // the last --package still waits for its --box
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    // While a --package waits, any argument but --box fails, even --raw.
    if (boxPending && arg != "--box") {
      return false;
    }
    if (arg == "--raw") {
      options.raw = true;
    } else if (!hasValue) {
      return false;
    } else if (arg == "--input") {
      options.input = argv[++i];
    } else if (arg == "--output") {
      options.output = argv[++i];
    } else if (arg == "--version") {
      options.version = argv[++i];
    } else if (arg == "--default-country") {
      options.defaultCountry = argv[++i];
    } else if (arg == "--jobs") {
      if (!parseJobs(argv[++i], options.jobs)) {
        return false;
      }
    } else if (arg == "--mapping") {
      options.mapping = argv[++i];
    } else if (arg == "--service-tree") {
      options.serviceTree = argv[++i];
    } else if (arg == "--raw-roads") {
      if (!parseTileIds(argv[++i], options.rawRoads)) {
        return false;
      }
    } else if (arg == "--version-entry") {
      std::string line;
      if (!versionListLine(argv[++i], line)) {
        return false;
      }
      options.versionListLines.push_back(line);
    } else if (arg == "--version-file") {
      const std::string name = argv[++i];
      if (!isPlainName(name)) {
        return false;
      }
      options.versionFileNames.push_back(name);
    } else if (arg == "--catalog-layout") {
      options.catalogLayout = argv[++i];
    } else if (arg == "--shoreline") {
      options.shoreline = argv[++i];
    } else if (arg == "--package-dir") {
      options.packageFolder = argv[++i];
    } else if (arg == "--package") {
      PackageRequest package;
      package.name = argv[++i];
      // A package name may be given only once.
      for (const PackageRequest& other : options.packages) {
        if (other.name == package.name) {
          return false;
        }
      }
      // The package name is also the base of its file names, of which the engine takes
      // everything up to the first ".".
      if (!isPlainName(package.name) || package.name.find('.') != std::string::npos) {
        return false;
      }
      options.packages.push_back(package);
      // The next argument must be --box, which parseBox writes into this last-pushed package.
      boxPending = true;
    } else if (arg == "--box") {
      if (!boxPending || !parseBox(argv[++i], options.packages.back())) {
        return false;
      }
      boxPending = false;
    } else {
      return false;
    }
  }
  // An unset or empty --mapping falls back to MAPC_MAPPING_FILE.
  if (options.mapping.empty()) {
    options.mapping = MAPC_MAPPING_FILE;
  }
  // Options that shape outputs nobody asked for are mistakes, not no-ops.
  const bool orphanOptions =
      (options.serviceTree.empty() && !options.versionListLines.empty()) ||
      (options.serviceTree.empty() && !options.versionFileNames.empty()) ||
      (options.serviceTree.empty() && !options.catalogLayout.empty()) ||
      (options.serviceTree.empty() && options.packages.empty() && !options.rawRoads.empty());
  // A --package still waiting for its --box at the end fails here. The default version and country
  // pass these checks; a --default-country given must be a code that CountryCodeTable numbers
  // above 0.
  return !boxPending && !orphanOptions && !options.input.empty() && !options.output.empty() &&
         isVersion(options.version) && CountryCodeTable::numberOf(options.defaultCountry) > 0;
}

}  // namespace mapc
