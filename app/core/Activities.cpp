/*
 * Loads the bundle's activities.plist into one dictionary. It then treats the dictionaries in its
 * "activities" array, in their order, as the activity list. Neighbour lookups, lookup by name and
 * colours are all derived from that list each time they are asked for.
 */
#include <algorithm>

#include "app/core/DataManager.h"
#include "platform/plist/PlistFile.h"
#include "platform/text/TextNumbers.h"

using platform::PlistArray;
using platform::PlistDictionary;

namespace {
constexpr double kTransparentAlpha = 0.7;
}  // namespace

void DataManager::loadActivities() {
  // The dictionary is cleared first, so a missing or unreadable file leaves no activities at all.
  activitiesDict_.clear();
  const auto path = bundle_.pathForResource("activities.plist");
  if (!path) {
    return;
  }
  auto root = platform::readPlistFile(*path);
  if (root && root->get<PlistDictionary>() != nullptr) {
    activitiesDict_ = std::move(*root->get<PlistDictionary>());
  }
}

std::vector<Activity> DataManager::allActivities() const {
  std::vector<Activity> activities;
  const auto found = activitiesDict_.find("activities");
  const auto* array = found == activitiesDict_.end() ? nullptr : found->second.get<PlistArray>();
  if (array != nullptr) {
    // Elements that are not dictionaries are skipped.
    for (const auto& element : *array) {
      if (const auto* activity = element.get<PlistDictionary>()) {
        activities.push_back(*activity);
      }
    }
  }
  return activities;
}

// The activity is found by equality, so with duplicates the first occurrence decides its
// neighbour. The last activity has no successor, and the first has no predecessor.
std::optional<Activity> DataManager::activityAfterActivity(const Activity& activity) const {
  const auto activities = allActivities();
  const auto found = std::find(activities.begin(), activities.end(), activity);
  if (found == activities.end() || found + 1 == activities.end()) {
    return std::nullopt;
  }
  return *(found + 1);
}

std::optional<Activity> DataManager::activityBeforeActivity(const Activity& activity) const {
  const auto activities = allActivities();
  const auto found = std::find(activities.begin(), activities.end(), activity);
  if (found == activities.end() || found == activities.begin()) {
    return std::nullopt;
  }
  return *(found - 1);
}

std::string DataManager::nameForActivity(const Activity& activity) {
  return textValue(activity, "name");
}

std::optional<Activity> DataManager::activityWithName(std::string_view name) const {
  std::optional<Activity> last;
  for (const auto& activity : allActivities()) {
    // When several activities share a name, the last one wins.
    if (textValue(activity, "name") == name) {
      last = activity;
    }
  }
  return last;
}

ActivityColor DataManager::colorForActivity(const Activity& activity) {
  // The hex text "FF8000", for example, gives red 1.0, green 128/255 ≈ 0.502, blue 0.0 and full
  // alpha.
  const std::uint32_t rgb = platform::scanHexInt(textValue(activity, "color"));
  return ActivityColor{static_cast<double>((rgb >> 16) & 0xFF) / 255.0,
                       static_cast<double>((rgb >> 8) & 0xFF) / 255.0,
                       static_cast<double>(rgb & 0xFF) / 255.0, 1.0};
}

ActivityColor DataManager::transparentColorForActivity(const Activity& activity) {
  ActivityColor color = colorForActivity(activity);
  color.alpha = kTransparentAlpha;
  return color;
}
