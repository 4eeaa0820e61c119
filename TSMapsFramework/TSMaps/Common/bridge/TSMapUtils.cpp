/*
 * Converts engine search, advice and place records into the kit's objects, and annotations into
 * engine custom places. Each search result starts from defaultSearchResult, which picks the
 * concrete class from the callback type. searchResult then fills the common fields and hands the
 * record to the matching provider setup, which downcasts the result because of that earlier
 * choice. Place categories come from one pair of tables built lazily under std::call_once. The
 * source is a test map when one was set beforehand, and the engine's map otherwise. The lookups
 * then read the tables without locking, because the tables never change once built.
 */
#include "TSMapsFramework/TSMaps/Common/bridge/TSMapUtils.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/Common/search/TSWikiTravelSearchResult.h"
#include "platform/ui/Screen.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"

namespace {

// Callback type whose results are travel-guide objects; the downcast in searchResult depends on
// this matching the case in defaultSearchResult.
constexpr int kTravelGuideCallback = 3;
// Result type whose category is looked up in the category tables to fill its main category and
// texture.
constexpr int kPlaceResultType = 9;
// Texture ids above this are shifted down by it: 1005 becomes 5, while 1000 itself and 7 stay as
// they are.
constexpr int kTextureOffset = 1000;
// Annotations stay out of clustering, which takes classes of 3 or less.
constexpr int32_t kAnnotationClusterClass = 5;
// The break an instruction text marks with the three characters backslash, "n", blank.
constexpr std::string_view kInstructionBreak = "\\n ";

// The two tables built from the category map: each category's data, and each nonzero main
// category's list of categories.
struct CategoryTables {
  std::map<int, std::shared_ptr<const TSPOIData>> categories;
  std::map<int, std::vector<int>> subcategories;
};

// Guards testMap, which a test may set from one thread while the tables are built on another.
std::mutex& testMapMutex() {
  static std::mutex mutex;
  return mutex;
}

// The category map set for tests; while it is empty, the tables are built from the engine's map.
std::optional<std::map<uint32_t, VXPOIData>>& testMap() {
  static std::optional<std::map<uint32_t, VXPOIData>> categories;
  return categories;
}

CategoryTables buildTables() {
  std::map<uint32_t, VXPOIData> source;
  bool given = false;
  {
    // The test map is copied under the lock so the engine call below runs without holding it.
    std::lock_guard lock(testMapMutex());
    if (testMap()) {
      source = *testMap();
      given = true;
    }
  }
  if (!given) {
    VX_GetPOIDataMap(source);
  }
  CategoryTables tables;
  // std::map visits ids in ascending order, so each subcategory list comes out ascending, as
  // categoriesDictionary promises.
  for (const auto& [id, data] : source) {
    const int category = static_cast<int>(id);
    auto poiData = std::make_shared<TSPOIData>();
    poiData->setMainCategory(data.mainCategory);
    poiData->setTextureID(data.textureId > kTextureOffset ? data.textureId - kTextureOffset
                                                          : data.textureId);
    tables.categories[category] = std::move(poiData);
    // Main category 0 gets no entry, so a category without a main one appears only in the
    // categories table.
    if (data.mainCategory != 0) {
      tables.subcategories[data.mainCategory].push_back(category);
    }
  }
  return tables;
}

const CategoryTables& categoryTables() {
  static std::once_flag built;
  static CategoryTables tables;
  // Built on first use only, so a test map set later has no effect; if buildTables throws, the
  // flag stays unset and the next call tries again.
  std::call_once(built, [] { tables = buildTables(); });
  return tables;
}

// Turns each three-character break into a newline and raises an ASCII lowercase first letter: the
// text turn left, backslash, n, blank, then right becomes "Turn left", a newline, "then right".
// The result is never longer than the input, which is why reserving text.size() is enough.
std::string capitalisedInstruction(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at, kInstructionBreak.size()) == kInstructionBreak) {
      result += '\n';
      at += kInstructionBreak.size();
    } else {
      result += text[at++];
    }
  }
  // Only a to z is raised; a capital letter or a multi-byte UTF-8 first character is kept as it
  // is.
  if (!result.empty() && result[0] >= 'a' && result[0] <= 'z') {
    result[0] = static_cast<char>(result[0] - 'a' + 'A');
  }
  return result;
}

// The whole part of a non-negative anchor; others are held at the ends.
int32_t anchorPixels(double value) {
  // The negated test also sends NaN to 0, along with zero and negatives; 23.7 gives 23.
  if (!(value > 0.0)) {
    return 0;
  }
  return static_cast<int32_t>(std::min(value, static_cast<double>(INT32_MAX)));
}

}  // namespace

std::shared_ptr<TSSearchResult> TSMapUtils::defaultSearchResult(int searchCallbackType) {
  switch (searchCallbackType) {
    case kTravelGuideCallback:
      return TSWikiTravelSearchResult::wikiTravelSearchResult();
    case 6:
    case 7:
      return TSTripAdvisorSearchResult::tripAdvisorSearchResult();
    case 8:
    case 9:
      return TSFoursquareSearchResult::foursquareSearchResult();
    default:
      return TSSearchResult::searchResult();
  }
}

std::shared_ptr<TSSearchResult> TSMapUtils::searchResult(const VXMapSearchObject& record,
                                                         int searchCallbackType) {
  // The class made here decides which of the downcasts below are valid.
  auto result = defaultSearchResult(searchCallbackType);
  result->setType(record.type);
  // An empty name keeps the result's default name.
  if (!record.name.empty()) {
    result->setName(record.name);
  }
  result->setParentSearchResults(parentObjectList(record.parents));
  result->setIdentifier(record.id);
  result->setCoordinate(
      {static_cast<double>(record.latitude), static_cast<double>(record.longitude)});
  result->setCategory(record.category);
  result->setOfflinePackageCode(record.packageCode);
  // The static_cast holds because defaultSearchResult made a TSWikiTravelSearchResult for this
  // callback type.
  if (searchCallbackType == kTravelGuideCallback) {
    auto& travelGuide = static_cast<TSWikiTravelSearchResult&>(*result);
    travelGuide.setNumberOfChildren(record.childCount);
    travelGuide.setDowloaded(record.downloaded != 0);
    travelGuide.setWikiTravelPackageURL(record.packageCode);
  }
  // Tests the type taken from the record, not the callback type; a category the tables lack leaves
  // the main category and texture at 0.
  if (result->type() == kPlaceResultType) {
    const auto data = mainCategoryForCategory(result->category());
    result->setMainCategory(data != nullptr ? data->mainCategory() : 0);
    result->setTextureID(data != nullptr ? data->textureID() : 0);
  }
  // The callback type picks the provider setup; each setup still checks the record's provider and
  // returns without changes on a mismatch.
  if (searchCallbackType == 8 || searchCallbackType == 9) {
    setupFoursquareSearchResultInfo(static_cast<TSFoursquareSearchResult&>(*result), record);
  } else if (searchCallbackType == 6 || searchCallbackType == 7) {
    setupTripAdvisorSearchResultInfo(static_cast<TSTripAdvisorSearchResult&>(*result), record);
  }
  return result;
}

void TSMapUtils::setupTripAdvisorSearchResultInfo(TSTripAdvisorSearchResult& result,
                                                  const VXMapSearchObject& record) {
  // Without extra info, or with another provider's, the result keeps its defaults.
  if (record.extraInfo == nullptr ||
      record.extraInfo->provider != VXExtraResultInfo::kTripAdvisor) {
    return;
  }
  // Both the provider tag and the dynamic type must agree before any field is copied.
  const auto* info = dynamic_cast<const VXExtraTripAdvisorInfo*>(record.extraInfo.get());
  if (info == nullptr) {
    return;
  }
  // The single image URL fills both the thumbnail and the full image.
  if (!info->imageUrl.empty()) {
    result.setThumbnailImageURL(info->imageUrl);
    result.setImageURL(info->imageUrl);
  }
  if (!info->ranking.empty()) {
    result.setRanking(info->ranking);
  }
  // Numbers are copied even when zero; texts are copied only when non-empty, so an empty text
  // keeps the default.
  result.setRawRanking(info->rawRanking);
  result.setRating(info->rating);
  if (!info->price.empty()) {
    result.setPrice(info->price);
  }
  result.setDistance(info->distance);
  result.setReviewCount(info->reviewCount);
  if (!info->onelineAddress.empty()) {
    result.setOnelineAddress(info->onelineAddress);
  }
  if (!info->url.empty()) {
    result.setPoiUrl(info->url);
  }
  result.setPoiClass(info->hotelClass);
}

void TSMapUtils::setupFoursquareSearchResultInfo(TSFoursquareSearchResult& result,
                                                 const VXMapSearchObject& record) {
  if (record.extraInfo == nullptr || record.extraInfo->provider != VXExtraResultInfo::kFoursquare) {
    return;
  }
  const auto* info = dynamic_cast<const VXExtraFoursquareInfo*>(record.extraInfo.get());
  if (info == nullptr) {
    return;
  }
  if (!info->venueId.empty()) {
    result.setResultId(info->venueId);
  }
  result.setDistance(info->distance);
  result.setRating(info->rating);
  result.setTipCount(info->tipCount);
  result.setCheckinCount(info->checkinCount);
  result.setHereNowCount(info->hereNowCount);
  // The image list and the tag list are always replaced, so a record without pictures or tags
  // leaves them empty.
  std::vector<std::shared_ptr<TSFoursquarePoiImage>> images;
  for (const OnlinePicture& picture : info->pictures) {
    auto image = TSFoursquarePoiImage::foursquarePoiImage();
    // Width and height pass through float on the way to double, so they carry only float
    // precision.
    image->setImageSize({static_cast<double>(static_cast<float>(picture.width)),
                         static_cast<double>(static_cast<float>(picture.height))});
    if (!picture.url.empty()) {
      image->setImageURL(picture.url);
    }
    images.push_back(std::move(image));
  }
  result.setFoursquareSearchPoiImageList(std::move(images));
  if (!info->url.empty()) {
    result.setFoursquarePOIUrl(info->url);
  }
  if (!info->website.empty()) {
    result.setWebSiteUrl(info->website);
  }
  if (!info->phone.empty()) {
    result.setPhoneNumber(info->phone);
  }
  // Empty tags are dropped, and the rest keep their order.
  std::vector<std::string> tags;
  std::copy_if(info->tags.begin(), info->tags.end(), std::back_inserter(tags),
               [](const std::string& tag) { return !tag.empty(); });
  result.setFoursquareSearchPoiTagList(std::move(tags));
}

std::vector<std::shared_ptr<TSSearchResultParent>> TSMapUtils::parentObjectList(
    const std::vector<VXResultsParents>& parents) {
  std::vector<std::shared_ptr<TSSearchResultParent>> list;
  list.reserve(parents.size());
  // One parent per entry, in the engine's order.
  for (const VXResultsParents& parent : parents) {
    list.push_back(parentObject(parent));
  }
  return list;
}

std::shared_ptr<TSSearchResultParent> TSMapUtils::parentObject(const VXResultsParents& parent) {
  return TSSearchResultParent::searchResultParentWithIndex(parent.index, parent.type, parent.name);
}

void TSMapUtils::createCategoriesDictionaries() {
  // Called only to build the tables now rather than at the first lookup.
  categoryTables();
}

const std::map<int, std::vector<int>>& TSMapUtils::categoriesDictionary() {
  return categoryTables().subcategories;
}

std::shared_ptr<const TSPOIData> TSMapUtils::mainCategoryForCategory(int category) {
  const auto& categories = categoryTables().categories;
  const auto found = categories.find(category);
  return found == categories.end() ? nullptr : found->second;
}

std::optional<std::vector<int>> TSMapUtils::subcategoriesForCategory(long mainCategory) {
  const auto& subcategories = categoryTables().subcategories;
  // long can be wider than int; a value such as 2^32 + 5 would narrow to 5 and match the wrong
  // main category, so values outside int give none.
  if (mainCategory < INT32_MIN || mainCategory > INT32_MAX) {
    return std::nullopt;
  }
  const auto found = subcategories.find(static_cast<int>(mainCategory));
  if (found == subcategories.end()) {
    return std::nullopt;
  }
  // Returns a copy, so callers cannot alter the shared table.
  return found->second;
}

void TSMapUtils::setPOIDataMapForTesting(std::map<uint32_t, VXPOIData> categories) {
  // Takes effect only before the tables are first built; after that, categoryTables never reads
  // it.
  std::lock_guard lock(testMapMutex());
  testMap() = std::move(categories);
}

std::shared_ptr<TSRouteAdvice> TSMapUtils::routeAdvice(const VXAdviceInfoExport& advice) {
  auto result = TSRouteAdvice::routeAdvice();
  result->setAdviceID(advice.maneuverIndex);
  result->setTimeToDestination(advice.timeToDestination);
  result->setDistanceToDestination(advice.distanceToDestination);
  result->setDistanceToAdvice(advice.distanceToManeuver);
  result->setTimeToAdvice(advice.timeToManeuver);
  result->setRoadFunctionalClass(advice.maneuverRoadClass);
  result->setStreetType(advice.maneuverRoadType);
  result->setStreetDirection(advice.direction);
  result->setDestinationSide(advice.onRight);
  result->setVisualAdviceFile(advice.visualAdviceFile);
  // The street the advice leads into.
  result->setStreetName(advice.nextStreetName);
  // Tokens are appended, in order, to the result's playlist.
  for (const std::string& file : advice.audioTokens) {
    result->audioFilePlaylist().push_back(file);
  }
  if (!advice.audioText.empty()) {
    // Only a non-empty audio text sets the instruction, after capitalisedInstruction has turned
    // its breaks into newlines.
    result->setAdviceInstruction(capitalisedInstruction(advice.audioText));
  }
  double longitude = 0.0;
  double latitude = 0.0;
  // The conversion takes and gives longitude before latitude, while the location is built latitude
  // first.
  VX_MercatorToGPS(advice.maneuverPoint[0], advice.maneuverPoint[1], &longitude, &latitude);
  result->setLocation({latitude, longitude});
  return result;
}

int TSMapUtils::sortSearchType(int sortType) {
  return sortType == 1 ? 1 : 0;
}

std::shared_ptr<TSMapPOI> TSMapUtils::mapPOI(const VXMapPOIInfo& place) {
  auto result = TSMapPOI::mapPOI();
  result->setCategory(place.categoryCode);
  result->setCoordinate({place.latitude, place.longitude});
  // A category the tables lack gives texture 0; the main category is not set here.
  const auto data = mainCategoryForCategory(place.categoryCode);
  result->setTextureID(data != nullptr ? data->textureID() : 0);
  if (!place.name.empty()) {
    result->setName(place.name);
  }
  result->setParentSearchResults(parentObjectList(place.parents));
  // Relies on the POI coming with a details object; each article name is set only when it is
  // non-empty.
  TSWikiTravelPOIDetails& details = *result->wikiTravelPOIDetails();
  const POIWikiArticles& articles = place.wikiArticles;
  if (!articles.english.empty()) {
    details.setEnglishArticleName(articles.english);
  }
  if (!articles.german.empty()) {
    details.setGermanArticleName(articles.german);
  }
  if (!articles.french.empty()) {
    details.setFrenchArticleName(articles.french);
  }
  if (!articles.italian.empty()) {
    details.setItalianArticleName(articles.italian);
  }
  if (!articles.spanish.empty()) {
    details.setSpanishArticleName(articles.spanish);
  }
  return result;
}

VXCustomPOIInfo TSMapUtils::customPOIFromTSAnnotation(const TSAnnotation& annotation) {
  VXCustomPOIInfo record;
  record.id = annotation.identifier();
  double x = 0.0;
  double y = 0.0;
  // Longitude goes first into the projection, and x and y come back in that order.
  VX_GPSToMercator(annotation.location().longitude, annotation.location().latitude, &x, &y);
  record.x = x;
  record.y = y;
  record.iconCode = annotation.annotationType();
  record.clusterClass = kAnnotationClusterClass;
  record.minZoom = annotation.minZoomLevel();
  // Anchor in device pixels is (icon center + offset) times the screen scale. Type 47 has center
  // (8, 48); with offset (2, -4) and scale 2, x = 16 + 4 = 20 and y = 96 - 8 = 88. A sum below
  // zero becomes 0.
  const double scale = platform::Screen::main().scale();
  const platform::Point anchor = TSUtils::centerOfAnnotationWithType(annotation.annotationType());
  record.anchorX = anchorPixels(anchor.x * scale + annotation.offset().x * scale);
  record.anchorY = anchorPixels(anchor.y * scale + annotation.offset().y * scale);
  // 1 when the annotation brings its own view, which is then drawn in place of the built-in icon.
  record.ownTexture = annotation.annotationView() != nullptr ? 1 : 0;
  return record;
}
