/*
 * Renders a RoutingTable as the router's text files, keyed by relative path in a sorted map. Speed
 * profiles have one line per road type, capped per country for the country profiles. Of the twelve
 * parameter files, the bicycle ones carry scaling speeds, barriers, factor tables and extras for
 * each variant, and the car and pedestrian ones carry only speed lines. The map switches file is
 * fixed text.
 */
#include "tools/mapc/routing/RoutingFiles.h"

#include <algorithm>
#include <cstdio>

namespace mapc {

namespace {

constexpr const char* kProfileFolder = "v1/osm+/";
constexpr const char* kParameterFolder = "v1/configFiles/";
constexpr const char* kMapConfigFile = "v1/mapSpecificConfig/OSM.txt";

// The router's readers take a comment only from a "/*" line to a "*/" line of their own.
std::string comment(std::initializer_list<const char*> lines) {
  std::string text = "/*\n";
  for (const char* line : lines) {
    text += line;
    text += '\n';
  }
  return text + "*/\n";
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Tab-separated line of the H: prefix with the name, the type code and three speeds. For example,
// primary, code 3, with 80, 50, 50 gives H:primary, 3, 80, 50, 50.
std::string speedLine(const RoadTypeSpeeds& type, int first, int second, int third) {
  return "H:" + type.name + "\t" + std::to_string(type.type) + "\t" + std::to_string(first) + "\t" +
         std::to_string(second) + "\t" + std::to_string(third) + "\n";
}

// Cars take the urban class's speed: outside built-up areas, inside, and the third class
// as inside.
std::string profile(const RoutingTable& table, const SpeedCaps& caps, const char* origin) {
  std::string text = comment({"Car speeds in km/h by road type: outside built-up areas, inside,",
                              "and the third urban class as inside.", origin});
  for (const RoadTypeSpeeds& type : table.types) {
    const auto cap = caps.find(type.type);
    // A type without a cap keeps its speed; otherwise it takes the smaller value, so 90 with a cap
    // of 70 becomes 70.
    const auto capped = [&cap, &caps](int speed) {
      return cap == caps.end() ? speed : std::min(speed, cap->second);
    };
    text +=
        speedLine(type, capped(type.carOutside), capped(type.carInside), capped(type.carInside));
  }
  return text;
}

enum class Family { Car, Pedestrian, Bicycle, Bicycle45 };
enum class Variant { Fast, Short, Quiet, Eco };

struct ParameterFile {
  const char* name;
  Family family;
  Variant variant;
};

// By route mode, 0 to 11.
constexpr ParameterFile kParameterFiles[] = {
    {"tsCarParamsShort.txt", Family::Car, Variant::Short},
    {"tsCarParamsFast.txt", Family::Car, Variant::Fast},
    {"tsCarParamsEfficient.txt", Family::Car, Variant::Eco},
    {"tsPedestrianParams.txt", Family::Pedestrian, Variant::Fast},
    {"tsBicycleParamsFast.txt", Family::Bicycle, Variant::Fast},
    {"tsBicycleParamsShort.txt", Family::Bicycle, Variant::Short},
    {"tsBicycleParamsQuiet.txt", Family::Bicycle, Variant::Quiet},
    {"tsBicycleParamsFast45.txt", Family::Bicycle45, Variant::Fast},
    {"tsBicycleParamsShort45.txt", Family::Bicycle45, Variant::Short},
    {"tsBicycleParamsQuiet45.txt", Family::Bicycle45, Variant::Quiet},
    {"tsBicycleParamsEco.txt", Family::Bicycle, Variant::Eco},
    {"tsBicycleParamsEco45.txt", Family::Bicycle45, Variant::Eco},
};

constexpr const char* kSurfaceNames[] = {"paved", "compacted", "gravel", "unpaved", "loose"};
constexpr const char* kWidthNames[] = {"unknown", "narrow", "medium", "wide"};

// One line per array element: prefix, index, name (class plus the index when names is null) and
// the factor. names must hold at least N entries; kSurfaceNames and kWidthNames match the 5 and 4
// entry arrays they are used with.
template <size_t N>
std::string factorLines(const char* prefix, const std::array<double, N>& factors,
                        const char* const* names) {
  std::string text;
  for (size_t i = 0; i < N; ++i) {
    text += std::string(prefix) + std::to_string(i) + "," +
            (names != nullptr ? names[i] : "class" + std::to_string(i)) + "," + number(factors[i]) +
            "\n";
  }
  return text;
}

// Bicycle speeds: cost, cost on bicycle infrastructure, time. The shortest routes cost
// every road a bicycle may ride the same per metre (the scaling speed gives factor 1).
std::string bicycleFile(const RoutingTable& table, const ParameterFile& file) {
  // The 45 km/h files use their own scaling speed and speed triples; the barriers and factor
  // tables are shared.
  const bool fast45 = file.family == Family::Bicycle45;
  const int scaling = fast45 ? table.bicycle45ScalingSpeed : table.bicycleScalingSpeed;
  std::string text =
      comment({"Bicycle route costs. Speeds in km/h: cost, cost on bicycle",
               "infrastructure, time; 0 where bicycles may not ride.", "Written by mapc routing."});
  text += "kBICYCLE_SCALING_SPEED\t" + std::to_string(scaling) + "\n";
  if (file.variant == Variant::Quiet) {
    text += "kBicycleQuietMajorRoad_factor\t" + number(table.quietMajorRoadFactor) + "\n";
    text += "kBicycleQuietMediumRoad_factor\t" + number(table.quietMediumRoadFactor) + "\n";
    text += "kBicycleQuietPath_factor\t" + number(table.quietPathFactor) + "\n";
  }
  if (file.variant == Variant::Eco) {
    text += "SA:energy\n";
    // The 31 slope steps -15 to 15 map to ecoSlopeEnergy indices 0 to 30, so step -15 reads index
    // 0 and step 15 reads index 30.
    for (int step = -15; step <= 15; ++step) {
      text += "S:" + std::to_string(step) + "," +
              number(table.ecoSlopeEnergy[static_cast<size_t>(step + 15)]) + "\n";
    }
  }
  for (const BarrierClassCost& barrier : table.barriers) {
    text += "B:" + std::to_string(barrier.index) + "," + barrier.name + "," + barrier.mode + "," +
            std::to_string(barrier.seconds) + "," + std::to_string(barrier.avoidedSeconds) + "\n";
  }
  text += factorLines("F:", table.surfaceFactors, kSurfaceNames);
  text += factorLines("W:", table.widthFactors, kWidthNames);
  text += factorLines("L:", table.lFactors, nullptr);
  for (const RoadTypeSpeeds& type : table.types) {
    const std::array<int, 3>& speeds = fast45 ? type.bicycle45 : type.bicycle;
    // A type counts as rideable when its time speed is positive.
    const bool rides = speeds[2] > 0;
    // Short routes set both cost speeds to the scaling speed on rideable types, which gives each
    // such road factor 1, and to 0 on the others. The time speed stays the type's own.
    if (file.variant == Variant::Short) {
      text += speedLine(type, rides ? scaling : 0, rides ? scaling : 0, speeds[2]);
    } else {
      text += speedLine(type, speeds[0], speeds[1], speeds[2]);
    }
  }
  return text;
}

// Cars and pedestrians take their costs elsewhere; the speed lines keep the file complete.
std::string otherFile(const RoutingTable& table, const ParameterFile& file) {
  std::string text;
  // Car lines repeat the profile's outside, inside, inside order. The other branch is reached only
  // by the pedestrian file, which writes the foot speed three times.
  if (file.family == Family::Car) {
    text = comment({"Car route costs: the speed profiles set the car speeds; these lines",
                    "repeat them. Written by mapc routing."});
    for (const RoadTypeSpeeds& type : table.types) {
      text += speedLine(type, type.carOutside, type.carInside, type.carInside);
    }
  } else {
    text = comment({"Pedestrian route costs: walking speeds in km/h; 0 where walking is not",
                    "allowed. Written by mapc routing."});
    for (const RoadTypeSpeeds& type : table.types) {
      text += speedLine(type, type.foot, type.foot, type.foot);
    }
  }
  return text;
}

}  // namespace

std::map<std::string, std::string> routingFiles(
    const RoutingTable& table, const std::map<std::string, SpeedCaps>& countryCaps) {
  std::map<std::string, std::string> files;
  // The default profile is uncapped; each entry of countryCaps adds a capped copy named after its
  // country.
  files[std::string(kProfileFolder) + "tsRoutingProfileDefault.txt"] =
      profile(table, {}, "Written by mapc routing from the mapping table.");
  for (const auto& [country, caps] : countryCaps) {
    files[std::string(kProfileFolder) + "tsRoutingProfile_" + country + ".txt"] =
        profile(table, caps,
                "Written by mapc routing: the default's speeds, each capped at the median "
                "maxspeed of the country's roads of its type where at least three carry one.");
  }
  for (const ParameterFile& file : kParameterFiles) {
    // Bicycle and Bicycle45 files go to bicycleFile; the car and pedestrian files go to otherFile.
    const bool bicycle = file.family == Family::Bicycle || file.family == Family::Bicycle45;
    files[std::string(kParameterFolder) + file.name] =
        bicycle ? bicycleFile(table, file) : otherFile(table, file);
  }
  // The switches are constant text and do not depend on the table.
  files[kMapConfigFile] = comment({"Routing switches of the OSM map. Written by mapc routing."}) +
                          "reduceNonFC1ExplorationArea=0\n"
                          "useCarConfigurationSpeeds=1\n"
                          "useAnyOSMPlusSpeed=0\n";
  return files;
}

}  // namespace mapc
