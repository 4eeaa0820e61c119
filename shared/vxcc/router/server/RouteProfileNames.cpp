/*
 * Maps route-profile names to route-mode numbers and back by a linear scan of one constant table.
 * Several names share a mode, so a name gives exactly one number, while a number gives the name in
 * its first row.
 */
#include "shared/vxcc/router/server/RouteProfileNames.h"

#include <array>

namespace {

struct ProfileName {
  int32_t number;
  std::string_view name;
};

// Order matters: a mode's first row is the name written for it.
constexpr std::array<ProfileName, 19> kProfileNames{{
    {-1, "profileCode"},   {0, "carShortest"},   {1, "carFastest"},    {2, "carFastestOsmPlus"},
    {2, "carEfficient"},   {3, "pedestrian"},    {4, "bicycleFast"},   {5, "bicycleShort"},
    {6, "bicycleQuiet"},   {10, "bicycleEco"},   {4, "bicycleFast25"}, {5, "bicycleShort25"},
    {6, "bicycleQuiet25"}, {10, "bicycleEco25"}, {7, "bicycleFast45"}, {8, "bicycleShort45"},
    {9, "bicycleQuiet45"}, {11, "bicycleEco45"}, {4, "bicycle"},
}};

}  // namespace

bool profileNameOfNumber(int32_t number, std::string& name) {
  for (const ProfileName& row : kProfileNames) {
    if (row.number == number) {
      // The string_view is copied into the caller's std::string. On false, the name is left
      // unchanged.
      name = row.name;
      return true;
    }
  }
  return false;
}

bool profileNumberOfName(std::string_view name, int32_t& number) {
  for (const ProfileName& row : kProfileNames) {
    if (row.name == name) {
      // On false, number is left unchanged.
      number = row.number;
      return true;
    }
  }
  return false;
}
