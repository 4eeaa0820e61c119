#include "tools/guidegen/GuideWriter.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/location/Location.h"
#include "platform/plist/PlistFile.h"
#include "platform/text/UnicodeText.h"
#include "tools/guidegen/SpotClassifier.h"

namespace fs = std::filesystem;

namespace guidegen {
namespace {

constexpr double kSameSpotMetres = 50;
constexpr std::size_t kMaxSlugBytes = 80;
constexpr double kViewWidthPoints = 320;
constexpr double kViewHeightPoints = 480;
constexpr double kTilePixels = 256;
constexpr int kMaxZoom = 20;

struct Picker {
  const char* first;
  const char* last;
  const char* username;
};

// Fictional pickers; the third has no user name, so its profile address is made
// from the full name.
constexpr Picker kPickers[] = {{"Lena", "Marchetti", "lenam"},
                               {"Tom\xC3\xA1s", "Ferreira", "tomasf"},
                               {"In\xC3\xA8s", "Rivi\xC3\xA8re", ""},
                               {"Karl", "Oben", "karlo"}};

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

std::string cityKey(const std::string& name) {
  std::string key = platform::lowercase(name);
  std::erase(key, ' ');
  return key;
}

std::string fixed(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7f", value);
  return buffer;
}

std::string tag(const Tags& tags, const char* key) {
  const auto found = tags.find(key);
  return found == tags.end() ? std::string() : found->second;
}

std::string slug(const std::string& name) {
  std::string out;
  for (unsigned char c : platform::foldForSearch(name)) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (keep) {
      out += static_cast<char>(c);
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') {
    out.pop_back();
  }
  if (out.size() > kMaxSlugBytes) {
    out.resize(kMaxSlugBytes);
    while (!out.empty() && out.back() == '-') {
      out.pop_back();
    }
  }
  return out.empty() ? "spot" : out;
}

std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

double mercatorY(double latitude) {
  const double radians = latitude * 3.14159265358979323846 / 180;
  return (1 - std::log(std::tan(radians) + 1 / std::cos(radians)) / 3.14159265358979323846) / 2;
}

// The largest zoom at which the box fits a 320 x 480-point view of 256-pixel tiles.
int fittingZoom(const Boundary& box) {
  const double width = (box.northEast.lon - box.southWest.lon) / 360;
  const double height = mercatorY(box.southWest.lat) - mercatorY(box.northEast.lat);
  for (int zoom = kMaxZoom; zoom > 0; --zoom) {
    const double scale = kTilePixels * std::pow(2.0, zoom);
    if (width * scale <= kViewWidthPoints && height * scale <= kViewHeightPoints) {
      return zoom;
    }
  }
  return 0;
}

std::string writeJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = " ";
  builder["emitUTF8"] = true;
  builder["precision"] = 7;
  builder["precisionType"] = "decimal";
  return Json::writeString(builder, value) + "\n";
}

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

const Boundary& cityBoundary(const Extract& extract, const std::string& name) {
  const Boundary* found = nullptr;
  for (const auto& boundary : extract.boundaries) {
    if (boundary.adminLevel == 8 && boundary.name == name &&
        (found == nullptr || boundary.rings.size() > found->rings.size())) {
      found = &boundary;
    }
  }
  if (found == nullptr) {
    throw std::runtime_error("no administrative boundary of level 8 named \"" + name + "\"");
  }
  return *found;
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
  auto spotId = [](const Candidate* c) { return c->osmId * 10 + (c->isWay ? 2 : 1); };
  auto better = [&](const Candidate* a, const Candidate* b) {
    if (a->tags.size() != b->tags.size()) {
      return a->tags.size() > b->tags.size();
    }
    return spotId(a) < spotId(b);
  };
  std::sort(inside.begin(), inside.end(), better);
  std::vector<const Candidate*> kept;
  for (const auto* candidate : inside) {
    const platform::Location here{candidate->position.lat, candidate->position.lon};
    const bool duplicate = std::any_of(kept.begin(), kept.end(), [&](const Candidate* other) {
      return tag(other->tags, "name") == tag(candidate->tags, "name") &&
             here.distanceFrom({other->position.lat, other->position.lon}) <= kSameSpotMetres;
    });
    if (!duplicate) {
      kept.push_back(candidate);
    }
  }
  std::sort(kept.begin(), kept.end(),
            [&](const Candidate* a, const Candidate* b) { return spotId(a) < spotId(b); });
  return kept;
}

std::string quarterName(const Extract& extract, const Boundary& city, const LonLat& position) {
  for (const auto& boundary : extract.boundaries) {
    if (boundary.adminLevel == 10 && boundary.contains(position)) {
      return boundary.name;
    }
  }
  return city.name;
}

Json::Value spotRecord(const Extract& extract, const Boundary& city, const std::string& key,
                       const Candidate& candidate, std::size_t runningNumber) {
  const Tags& tags = candidate.tags;
  const auto activities = classify(tags);
  const std::string id = std::to_string(candidate.osmId * 10 + (candidate.isWay ? 2 : 1));
  const std::string title = tag(tags, "name");
  const std::string area = quarterName(extract, city, candidate.position);
  std::string activityText = "[";
  for (int activity : activities) {
    if (activityText.size() > 1) {
      activityText += ',';
    }
    activityText += std::to_string(activity);
  }
  activityText += "]";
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
  const Picker& picker = kPickers[runningNumber % std::size(kPickers)];
  const Price& price = kPrices[runningNumber % std::size(kPrices)];
  const std::string imageLocation = id + "-" + slug(title) + ".jpg";
  std::string capitalised = key;
  if (!capitalised.empty() && capitalised[0] >= 'a' && capitalised[0] <= 'z') {
    capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');
  }

  Json::Value record(Json::objectValue);
  record["id"] = id;
  record["title"] = title;
  record["subtitle"] = cuisine.empty() ? mainTagValue(tags) : cuisine;
  record["activity"] = activityText;
  record["area"] = area;
  record["address"] = address;
  record["website"] = website;
  record["phone"] = tag(tags, "phone");
  record["opening"] = tag(tags, "opening_hours");
  record["food"] = activities.count(1) ? "yes" : "";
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
  record["author_firstname"] = picker.first;
  record["author_lastname"] = picker.last;
  record["username"] = picker.username;
  record["image_author"] = std::string(picker.first) + " " + picker.last;
  record["imagelocation"] = imageLocation;
  record["image_url"] = "{upload}/" + capitalised + "/iphone/" + imageLocation;
  record["text"] = "<p>" + escapeHtml(title) + " in " + escapeHtml(area) + ".</p>";
  record["article_url"] =
      runningNumber % 2 == 0 ? std::string() : "https://guide.example.org/" + key + "/" + id;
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
  return record;
}

platform::PlistValue activitiesResource() {
  platform::PlistArray activities;
  for (const auto& activity : kActivities) {
    activities.push_back(platform::PlistDictionary{
        {"id", activity.id}, {"name", activity.name}, {"color", activity.color}});
  }
  return platform::PlistDictionary{{"activities", std::move(activities)}};
}

}  // namespace

void writeGuide(const Extract& extract, const std::vector<CityRequest>& cities,
                const fs::path& outputFolder) {
  Json::Value catalog(Json::objectValue);
  for (std::size_t i = 0; i < cities.size(); ++i) {
    const Boundary& city = cityBoundary(extract, cities[i].name);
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
    record["citymapcode"] = cities[i].mapCode.empty() ? key : cities[i].mapCode;
    record["cityedgesouth"] = number(city.southWest.lat);
    record["cityedgenorth"] = number(city.northEast.lat);
    record["cityedgewest"] = number(city.southWest.lon);
    record["cityedgeeast"] = number(city.northEast.lon);
    record["citycenterlatitude"] = number((city.southWest.lat + city.northEast.lat) / 2);
    record["citycenterlongitude"] = number((city.southWest.lon + city.northEast.lon) / 2);
    record["citymapzoom"] = asNumbers ? Json::Value(zoom) : Json::Value(std::to_string(zoom));
    catalog[key] = record;

    Json::Value articles(Json::arrayValue);
    const auto spots = citySpots(extract, city);
    for (std::size_t n = 0; n < spots.size(); ++n) {
      articles.append(spotRecord(extract, city, key, *spots[n], n));
    }
    writeFile(outputFolder / "guides" / id / "articles.json", writeJson(articles));
  }
  writeFile(outputFolder / "cities.json", writeJson(catalog));
  std::string reason;
  if (!platform::writePlistFile(outputFolder / "activities.plist", activitiesResource(), 0644,
                                &reason)) {
    throw std::runtime_error("cannot write activities.plist: " + reason);
  }
}

}  // namespace guidegen
