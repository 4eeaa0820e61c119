/*
 * Answers the screens' spot queries from the open guide's store: the spots of one activity sorted
 * by title or by distance, the favourites of an activity, one spot by its cmsid, and counts of
 * spots or entities. Each store call runs under the coordinator's mutex, and the lock is held only
 * for that call; filtering and sorting then work on the fetched handles without it. An activity
 * filter reads a spot's "activities" text as a comma-separated id list, and the id "0" lets every
 * spot through. The title and distance queries return no value while no city is open, which
 * callers can tell apart from an empty list.
 */
#include <algorithm>
#include <mutex>

#include "app/core/DataManager.h"
#include "app/core/YPKDataModel.h"

namespace {

// The activity id that lets every spot pass without looking at its activities.
constexpr std::string_view kAllActivities = "0";

// An id is found only when the activity holds text under "id"; a missing key or any other kind
// gives none, and the callers then return an empty list.
std::optional<std::string> activityId(const Activity& activity) {
  const auto found = activity.find("id");
  const auto* id = found == activity.end() ? nullptr : found->second.get<std::string>();
  return id == nullptr ? std::nullopt : std::optional<std::string>(*id);
}

}  // namespace

// Whole ids are compared, never prefixes: with activities "[3,12]" and id "1", the parts "3" and
// "12" are checked and neither matches.
std::optional<Spot> DataManager::filterSpot(const Spot& spot, std::string_view id) {
  if (id == kAllActivities) {
    return spot;
  }
  // A spot without text activities reads as an empty list, whose single empty part matches only an
  // empty id.
  const auto* stored = std::get_if<std::string>(&spot.value("activities"));
  std::string_view ids = stored == nullptr ? std::string_view() : std::string_view(*stored);
  // Brackets at either end are trimmed, so "[3,12]" and "3,12" filter alike.
  while (!ids.empty() && (ids.front() == '[' || ids.front() == ']')) {
    ids.remove_prefix(1);
  }
  while (!ids.empty() && (ids.back() == '[' || ids.back() == ']')) {
    ids.remove_suffix(1);
  }
  for (std::size_t start = 0;;) {
    const auto comma = ids.find(',', start);
    if (ids.substr(start, comma == std::string_view::npos ? comma : comma - start) == id) {
      return spot;
    }
    if (comma == std::string_view::npos) {
      return std::nullopt;
    }
    start = comma + 1;
  }
}

// The spots that pass keep their input order; with "0" the whole list is returned as it is.
std::vector<Spot> DataManager::filterSpots(const std::vector<Spot>& spots, std::string_view id) {
  if (id == kAllActivities) {
    return spots;
  }
  std::vector<Spot> passing;
  for (const auto& spot : spots) {
    if (filterSpot(spot, id)) {
      passing.push_back(spot);
    }
  }
  return passing;
}

// Every spot of the open guide that belongs to the activity, in no defined order.
std::vector<Spot> DataManager::fetchFilteredSpots(const Activity& activity) {
  const auto id = activityId(activity);
  platform::ManagedObjectContext* context = managedObjectContext();
  // Without a text id or an open store the result is empty, and nothing is fetched.
  if (!id || context == nullptr) {
    return {};
  }
  platform::FetchResult result;
  {
    std::lock_guard guard(context->coordinator().mutex());
    result = context->executeFetch(
        platform::FetchRequest{kSpotEntity, std::nullopt, std::nullopt, true});
  }
  std::vector<Spot> spots;
  spots.reserve(result.objects.size());
  for (auto& object : result.objects) {
    spots.emplace_back(std::move(object));
  }
  // Every spot of the entity is fetched and filtered here in memory.
  return filterSpots(spots, *id);
}

std::optional<std::vector<Spot>> DataManager::spotsForActivity(const Activity& activity) {
  if (!currentCity_) {
    return std::nullopt;
  }
  auto spots = fetchFilteredSpots(activity);
  // Byte order, as the platform's default comparison: case-sensitive, not localised.
  std::stable_sort(spots.begin(), spots.end(),
                   [](const Spot& a, const Spot& b) { return a.title() < b.title(); });
  return spots;
}

std::optional<std::vector<Spot>> DataManager::spotsNear(
    const std::optional<platform::Location>& location, const Activity& activity) {
  if (!currentCity_) {
    return std::nullopt;
  }
  auto spots = fetchFilteredSpots(activity);
  // Without a location every spot gets the largest double, so all of them tie and the stable sort
  // below keeps the fetch order.
  for (auto& spot : spots) {
    spot.updateDistanceTo(location);
  }
  std::stable_sort(spots.begin(), spots.end(),
                   [](const Spot& a, const Spot& b) { return a.distance() < b.distance(); });
  return spots;
}

// Follows the order of the favourites list and makes one fetch per entry; entries that are not
// text, or whose cmsid does not find exactly one spot, are skipped.
std::vector<Spot> DataManager::favoritesForActivity(const Activity& activity) {
  std::vector<Spot> favourites;
  const auto id = activityId(activity);
  if (!id || !currentFavorites_) {
    return favourites;
  }
  for (const auto& element : *currentFavorites_) {
    const auto* cmsid = element.get<std::string>();
    if (cmsid == nullptr) {
      continue;
    }
    if (auto spot = objectWithCMSID(*cmsid); spot && filterSpot(*spot, *id)) {
      favourites.push_back(*spot);
    }
  }
  return favourites;
}

std::optional<Spot> DataManager::objectWithCMSID(const std::string& id) {
  platform::ManagedObjectContext* context = managedObjectContext();
  if (context == nullptr) {
    return std::nullopt;
  }
  platform::FetchResult result;
  {
    std::lock_guard guard(context->coordinator().mutex());
    result = context->executeFetch(
        platform::FetchRequest{kSpotEntity, platform::Predicate{"cmsid", id}, std::nullopt, true});
  }
  // A cmsid stored twice gives no spot, just as one that is not stored at all.
  if (result.objects.size() != 1) {
    return std::nullopt;
  }
  return Spot(result.objects.front());
}

// Switches the store selection to the city, counts its spots, then selects the default store
// again, even when the city has no context.
std::size_t DataManager::countSpotsForCity(const CityRecord* city) {
  if (city == nullptr) {
    return 0;
  }
  selectStoreForCity(city);
  std::size_t count = 0;
  if (platform::ManagedObjectContext* context = managedObjectContextForCity(city)) {
    std::lock_guard guard(context->coordinator().mutex());
    count = context->count(platform::FetchRequest{kSpotEntity, std::nullopt, std::nullopt, false})
                .count;
  }
  selectDefaultStore();
  return count;
}

std::size_t DataManager::countObjectsInDB(std::string_view entityName) {
  // Only the model's own entities: no name taken from data reaches the store.
  if (managedObjectModel()->entity(entityName) == nullptr) {
    return 0;
  }
  platform::ManagedObjectContext* context = managedObjectContext();
  if (context == nullptr) {
    return 0;
  }
  std::lock_guard guard(context->coordinator().mutex());
  return context
      ->count(platform::FetchRequest{std::string(entityName), std::nullopt, std::nullopt, false})
      .count;
}
