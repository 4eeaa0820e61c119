/*
 * Turns an extract and a list of requested cities into the files the guide service serves. The
 * catalog holds each city's bounding box, centre and fitting map zoom. For each city it writes a
 * JSON list of spot records, a painted picture per spot, preview images, a zipped set of HTML
 * pages and a dates file, and once for all cities the pickers, activities and marker images. Spots
 * are the candidates inside the city's boundary after near duplicates are merged, numbered in
 * spot-id order. That running number picks each spot's picker, price form and published form, so
 * the outputs cycle through every form.
 */
#include "tools/guidegen/GuideWriter.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/location/Location.h"
#include "platform/plist/PlistFile.h"
#include "tools/guidegen/GuideNames.h"
#include "tools/guidegen/HtmlPages.h"
#include "tools/guidegen/MapPainter.h"
#include "tools/guidegen/MarkerImages.h"
#include "tools/guidegen/OutputFiles.h"
#include "tools/guidegen/Pickers.h"
#include "tools/guidegen/SpotClassifier.h"
#include "tools/guidegen/SpotText.h"
#include "tools/zip/ZipWriter.h"

namespace fs = std::filesystem;

namespace guidegen {
namespace {

constexpr double kSameSpotMetres = 50;
constexpr double kViewWidthPoints = 320;
constexpr double kViewHeightPoints = 480;
constexpr double kTilePixels = 256;
constexpr int kMaxZoom = 20;
constexpr int kPreviewCount = 6;
// The guide's web site, where each spot's article lives.
constexpr const char* kGuideSiteHost = "guide.example.org";

// One price form. spotOutput gives spot n the entry n % 5, so spot 7 gets the third.
struct Price {
  const char* price;
  const char* currency;
  const char* description;
};

// Every price form the store reads: both markers and the three currency forms.
constexpr Price kPrices[] = {{"#free#", "", ""},
                             {"10-20", "&euro;", "Main course"},
                             {"5", "&#8364;", "Entry"},
                             {"12", "&#163;", "Ticket"},
                             {"#noprice#", "", ""}};

// An activity's id, shown name and hex colour, as written to activities.plist and the marker
// images; activityColour matches on the id.
struct ActivityInfo {
  const char* id;
  const char* name;
  const char* color;
};

constexpr ActivityInfo kActivities[] = {{"0", "Everything", "4A4A4A"},
                                        {"1", "Eat & drink", "E8603C"},
                                        {"2", "Sights", "3C7DE8"},
                                        {"3", "Stay", "8A5CC7"},
                                        {"4", "Shops", "E8B43C"},
                                        {"5", "Outdoors", "4CAF50"},
                                        {"6", "Nightlife & culture", "C73C8A"}};

// Seven decimals as text, so 12.5 becomes "12.5000000"; used where a coordinate must be a JSON
// string.
std::string fixed(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7f", value);
  return buffer;
}

// Empty when the key is absent, so an absent tag and an empty tag read alike.
std::string tag(const Tags& tags, const char* key) {
  const auto found = tags.find(key);
  return found == tags.end() ? std::string() : found->second;
}

// Web Mercator y as a fraction of the world's height: 0.5 at the equator and falling toward 0
// northward, so a south edge has the larger value.
double mercatorY(double latitude) {
  const double radians = latitude * 3.14159265358979323846 / 180;
  return (1 - std::log(std::tan(radians) + 1 / std::cos(radians)) / 3.14159265358979323846) / 2;
}

// The largest zoom at which the box fits a 320 x 480-point view of 256-pixel tiles.
int fittingZoom(const Boundary& box) {
  // Both spans are fractions of the whole world, and at zoom z the world is 256 * 2^z pixels wide.
  // A box 0.1 degrees wide is about 291 pixels at zoom 12 and 583 at zoom 13, so its width alone
  // allows zoom 12.
  const double width = (box.northEast.lon - box.southWest.lon) / 360;
  const double height = mercatorY(box.southWest.lat) - mercatorY(box.northEast.lat);
  for (int zoom = kMaxZoom; zoom > 0; --zoom) {
    const double scale = kTilePixels * std::pow(2.0, zoom);
    if (width * scale <= kViewWidthPoints && height * scale <= kViewHeightPoints) {
      return zoom;
    }
  }
  // Reached only when even zoom 1 is too close, for example a box wider than 320 pixels of the
  // 512-pixel world, that is over 225 degrees.
  return 0;
}

// The candidates inside the city, one per name within 50 m (the one with more
// tags), ordered by their spot ids.
std::vector<const Candidate*> citySpots(const Extract& extract, const Boundary& city) {
  std::vector<const Candidate*> inside;
  for (const auto& candidate : extract.candidates) {
    if (city.contains(candidate.position)) {
      inside.push_back(&candidate);
    }
  }
  // The spot id is the OSM id times ten plus 1 for a node or 2 for a way, so node 123 is 1231 and
  // way 123 is 1232, and the two never collide.
  auto spotId = [](const Candidate* c) { return c->osmId * 10 + (c->isWay ? 2 : 1); };
  auto better = [&](const Candidate* a, const Candidate* b) {
    if (a->tags.size() != b->tags.size()) {
      return a->tags.size() > b->tags.size();
    }
    return spotId(a) < spotId(b);
  };
  // Richer candidates come first, so the one kept from each duplicate group in the pass below has
  // the most tags. Ties go to the smaller spot id.
  std::sort(inside.begin(), inside.end(), better);
  std::vector<const Candidate*> kept;
  for (const auto* candidate : inside) {
    const platform::Location here{candidate->position.lat, candidate->position.lon};
    // A candidate is dropped when an already kept one has the same name tag and lies within 50 m,
    // measured with platform::Location::distanceFrom.
    const bool duplicate = std::any_of(kept.begin(), kept.end(), [&](const Candidate* other) {
      return tag(other->tags, "name") == tag(candidate->tags, "name") &&
             here.distanceFrom({other->position.lat, other->position.lon}) <= kSameSpotMetres;
    });
    if (!duplicate) {
      kept.push_back(candidate);
    }
  }
  // The final order is by spot id alone, and the running numbers, pickers, prices and previews
  // follow it.
  std::sort(kept.begin(), kept.end(),
            [&](const Candidate* a, const Candidate* b) { return spotId(a) < spotId(b); });
  return kept;
}

// The first level-10 boundary in extract order that contains the point names the quarter;
// otherwise the city's own name is used.
std::string quarterName(const Extract& extract, const Boundary& city, const LonLat& position) {
  for (const auto& boundary : extract.boundaries) {
    if (boundary.adminLevel == 10 && boundary.contains(position)) {
      return boundary.name;
    }
  }
  return city.name;
}

// One spot's record and what its picture and its picker's profile page show of it.
struct SpotOutput {
  Json::Value record;
  PictureSpot picture;
  ProfileEntry profile;
  std::size_t picker = 0;
  std::string imageLocation;
};

// Matches the activity's decimal text against the ids. An activity with no entry gets the colour
// of id "0".
std::string activityColour(int activity) {
  for (const auto& info : kActivities) {
    if (std::to_string(activity) == info.id) {
      return info.color;
    }
  }
  return kActivities[0].color;
}

SpotOutput spotOutput(const Extract& extract, const Boundary& city, const std::string& key,
                      const Candidate& candidate, std::size_t runningNumber) {
  const Tags& tags = candidate.tags;
  const auto activities = classify(tags);
  const std::string id = std::to_string(candidate.osmId * 10 + (candidate.isWay ? 2 : 1));
  const std::string title = tag(tags, "name");
  const std::string area = quarterName(extract, city, candidate.position);
  // The activities go into a JSON string as a bracketed, comma-separated list, such as "[1,5]", or
  // "[]" when classify finds none.
  std::string activityText = "[";
  for (int activity : activities) {
    if (activityText.size() > 1) {
      activityText += ',';
    }
    activityText += std::to_string(activity);
  }
  activityText += "]";
  // House number, then street, joined by one space only when both are present.
  std::string address = tag(tags, "addr:housenumber");
  const std::string street = tag(tags, "addr:street");
  if (!street.empty()) {
    address += (address.empty() ? "" : " ") + street;
  }
  std::string website = tag(tags, "website");
  if (website.empty()) {
    website = tag(tags, "contact:website");
  }
  const std::string cuisine = tag(tags, "cuisine");
  const std::string kind = mainTagValue(tags);
  const auto pickers = samplePickers();
  // Spot n goes to picker n % count, and that index also chooses the profile list that shows it in
  // writeCityGuide.
  const std::size_t pickerIndex = runningNumber % pickers.size();
  const Picker& picker = pickers[pickerIndex];
  const Price& price = kPrices[runningNumber % std::size(kPrices)];
  const std::string titleSlug = slug(title);
  // The spot id, '-', the title slug and ".jpg", such as "1231-bar-grill.jpg". This one name
  // serves the written file, imagelocation and image_url.
  const std::string imageLocation = id + "-" + titleSlug + ".jpg";

  Json::Value record(Json::objectValue);
  record["id"] = id;
  record["title"] = title;
  record["subtitle"] = cuisine.empty() ? kind : cuisine;
  record["activity"] = activityText;
  record["area"] = area;
  record["address"] = address;
  record["website"] = website;
  record["phone"] = tag(tags, "phone");
  record["opening"] = tag(tags, "opening_hours");
  // "yes" only when activity 1 is among those classify returned, else an empty string.
  record["food"] = activities.count(1) ? "yes" : "";
  // Ways carry their coordinates as seven-decimal texts and nodes as JSON numbers, so the list
  // holds both forms.
  if (candidate.isWay) {
    record["latitude"] = fixed(candidate.position.lat);
    record["longitude"] = fixed(candidate.position.lon);
  } else {
    record["latitude"] = candidate.position.lat;
    record["longitude"] = candidate.position.lon;
  }
  record["price"] = price.price;
  record["currency"] = price.currency;
  record["pricedescription"] = price.description;
  record["author_firstname"] = picker.firstName;
  record["author_lastname"] = picker.lastName;
  record["username"] = picker.username;
  record["image_author"] = "OpenStreetMap contributors";
  record["imagelocation"] = imageLocation;
  // The guide service puts its upload address in place of "{upload}" when it serves
  // the list, so the records do not depend on where it listens.
  record["image_url"] = "{upload}/" + capitalisedKey(key) + "/iphone/" + imageLocation;
  record["text"] = spotArticle({title, kind, area, address, tag(tags, "opening_hours"),
                                tag(tags, "phone"), website, cuisine});
  record["article_url"] =
      std::string("http://") + kGuideSiteHost + "/" + key + "/" + titleSlug + "/";
  // published cycles with the running number: a UTC timestamp text when n % 3 is 0, JSON null when
  // it is 1, and an empty string when it is 2. Month n % 12 + 1 and day n % 28 + 1 are valid in
  // every month, so spot 3 gets month 4, day 4.
  switch (runningNumber % 3) {
    case 0: {
      char date[32];
      std::snprintf(date, sizeof date, "2015-%02zu-%02zuT08:30:00Z", runningNumber % 12 + 1,
                    runningNumber % 28 + 1);
      record["published"] = date;
      break;
    }
    case 1:
      record["published"] = Json::Value();
      break;
    default:
      record["published"] = "";
  }

  SpotOutput output;
  output.record = std::move(record);
  output.picture.position = candidate.position;
  output.picture.name = title;
  // The picture's colour comes from the first activity classify returned, or from activity 0 when
  // there is none.
  output.picture.colour = activityColour(activities.empty() ? 0 : *activities.begin());
  for (const std::string& fact : {cuisine.empty() ? kind : cuisine, area, address,
                                  tag(tags, "opening_hours"), tag(tags, "phone")}) {
    if (!fact.empty()) {
      output.picture.facts.push_back(fact);
    }
  }
  output.profile = {title, kind, area};
  output.picker = pickerIndex;
  output.imageLocation = imageLocation;
  return output;
}

// A dictionary with the single key "activities", holding one id/name/color dictionary per
// kActivities entry in table order.
platform::PlistValue activitiesResource() {
  platform::PlistArray activities;
  for (const auto& activity : kActivities) {
    activities.emplace_back(platform::PlistDictionary{
        {"id", activity.id}, {"name", activity.name}, {"color", activity.color}});
  }
  return platform::PlistDictionary{{"activities", std::move(activities)}};
}

}  // namespace

// Writes everything the guide service serves for one city: the spot list, the
// pictures, the previews, the HTML archive and its dates.
void writeCityGuide(const Extract& extract, const MapPainter& painter, const Boundary& city,
                    const std::string& cityName, const std::string& id,
                    const fs::path& outputFolder) {
  const std::string key = cityKey(cityName);
  const auto candidates = citySpots(extract, city);
  Json::Value articles(Json::arrayValue);
  std::vector<PictureSpot> pictures;
  // One profile list per sample picker, indexed by the picker each spot was given.
  std::vector<std::vector<ProfileEntry>> spotsByPicker(samplePickers().size());
  const fs::path imageFolder = outputFolder / "upload" / capitalisedKey(key) / "iphone";
  // Each spot's picture is written as soon as its record is built. articles.json follows only
  // after the loop, with the records in spot-id order.
  for (std::size_t n = 0; n < candidates.size(); ++n) {
    SpotOutput spot = spotOutput(extract, city, key, *candidates[n], n);
    writeFile(imageFolder / spot.imageLocation, painter.spotPicture(spot.picture));
    spotsByPicker[spot.picker].push_back(spot.profile);
    pictures.push_back(std::move(spot.picture));
    articles.append(std::move(spot.record));
  }
  const fs::path guideFolder = outputFolder / "guides" / id;
  writeFile(guideFolder / "articles.json", jsonText(articles));

  const fs::path previews = outputFolder / "media" / "previews";
  auto previewFile = [&](int number) {
    return previews / (key + "screenshot" + std::to_string(number) + ".jpg");
  };
  writeFile(previewFile(1), painter.cityOverview(city, cityName, pictures));
  // Cards 2 to 6 take spots 0 to 4. With 3 spots they show spots 0, 1, 2, 0, 1, and with none each
  // card is the overview again.
  for (int number = 2; number <= kPreviewCount; ++number) {
    const std::size_t index = static_cast<std::size_t>(number - 2);
    // A city with fewer spots than cards shows its spots again.
    writeFile(previewFile(number), pictures.empty()
                                       ? painter.cityOverview(city, cityName, pictures)
                                       : painter.spotCard(pictures[index % pictures.size()]));
  }

  // The archive is given the extract's timestamp, and dates.json below names that same instant,
  // through httpDate, for both the articles and the archive.
  ziptool::ZipWriter archive(guideFolder / "html.zip", extract.timestamp);
  for (const auto& [name, bytes] : htmlPages(key, cityName, spotsByPicker)) {
    archive.add(name, bytes);
  }
  archive.close();

  Json::Value dates(Json::objectValue);
  dates["articles"] = httpDate(extract.timestamp);
  dates["archive"] = httpDate(extract.timestamp);
  writeFile(guideFolder / "dates.json", jsonText(dates));
}

std::vector<CityArea> writeGuide(const Extract& extract, const std::vector<CityRequest>& cities,
                                 const fs::path& outputFolder) {
  // Every city is looked up before anything is written, so a wrong name leaves no
  // half-written guide.
  std::vector<CityArea> areas;
  for (const auto& request : cities) {
    areas.push_back(findCityArea(extract, request.name));
  }
  const MapPainter painter(extract);
  Json::Value catalog(Json::objectValue);
  // City i gets id i + 1, which is also its folder under guides. A later city with the same key
  // replaces an earlier one's catalog entry, while both guides are still written.
  for (std::size_t i = 0; i < cities.size(); ++i) {
    const Boundary& city = areas[i].boundary;
    const std::string key = cityKey(cities[i].name);
    const std::string id = std::to_string(i + 1);
    // Odd cities carry their numbers as JSON numbers, even ones as texts, so that
    // readers meet both forms.
    const bool asNumbers = i % 2 == 0;
    auto number = [&](double value) {
      return asNumbers ? Json::Value(value) : Json::Value(fixed(value));
    };
    const int zoom = fittingZoom(city);
    Json::Value record(Json::objectValue);
    record["cityname"] = cities[i].name;
    record["cityid"] = id;
    // The map code falls back to the city key when the request gives none. The centre is the
    // midpoint of the bounding box, not of the outline.
    record["citymapcode"] = cities[i].mapCode.empty() ? key : cities[i].mapCode;
    record["cityedgesouth"] = number(city.southWest.lat);
    record["cityedgenorth"] = number(city.northEast.lat);
    record["cityedgewest"] = number(city.southWest.lon);
    record["cityedgeeast"] = number(city.northEast.lon);
    record["citycenterlatitude"] = number((city.southWest.lat + city.northEast.lat) / 2);
    record["citycenterlongitude"] = number((city.southWest.lon + city.northEast.lon) / 2);
    record["citymapzoom"] = asNumbers ? Json::Value(zoom) : Json::Value(std::to_string(zoom));
    catalog[key] = record;

    writeCityGuide(extract, painter, city, cities[i].name, id, outputFolder);
  }
  writeFile(outputFolder / "cities.json", jsonText(catalog));
  writePickers(outputFolder / "pickers.json");
  std::string reason;
  // Written with file mode 0644. On failure, the platform's reason goes into the thrown message.
  if (!platform::writePlistFile(outputFolder / "activities.plist", activitiesResource(), 0644,
                                &reason)) {
    throw std::runtime_error("cannot write activities.plist: " + reason);
  }
  // One marker image per activity, named by its id, such as markers/3.png, in that activity's
  // colour.
  for (const auto& activity : kActivities) {
    writeMarkerImage(outputFolder / "markers" / (std::string(activity.id) + ".png"),
                     activity.color);
  }
  return areas;
}

}  // namespace guidegen
