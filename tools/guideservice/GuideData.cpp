/*
 * Loads a generated data folder into memory: the catalog as raw text; for each city its article
 * list, archive bytes and two dates; and one password per picker address. The catalog's members
 * name the cities, and each member's "cityid" picks a folder under "guides". Every file is read
 * whole and every JSON file is parsed, so a missing or malformed file stops the load with an
 * exception naming it.
 */
#include "tools/guideservice/GuideData.h"

#include <json/json.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/standin/http_date.h"

namespace standin {
namespace {

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw std::runtime_error("guide service: cannot read " + file.string());
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// `file` appears only in the error text; the parse reads `text`.
Json::Value readJson(const std::filesystem::path& file, const std::string& text) {
  Json::CharReaderBuilder builder;
  Json::Value value;
  std::string errors;
  std::istringstream in(text);
  if (!Json::parseFromStream(builder, in, &value, &errors)) {
    throw std::runtime_error("guide service: " + file.string() + " is not JSON: " + errors);
  }
  return value;
}

std::string textMember(const Json::Value& object, const char* name,
                       const std::filesystem::path& file) {
  // Indexing a const Json::Value by a missing name yields a null value, so a missing member fails
  // the string check.
  if (!object.isObject() || !object[name].isString()) {
    throw std::runtime_error("guide service: " + file.string() + " lacks the text \"" + name +
                             "\"");
  }
  return object[name].asString();
}

std::time_t dateMember(const Json::Value& dates, const char* name,
                       const std::filesystem::path& file) {
  // Dates are HTTP date text; unreadable text is an error, not a zero date.
  const auto date = parseHttpDate(textMember(dates, name, file));
  if (!date) {
    throw std::runtime_error("guide service: " + file.string() + " holds a bad \"" + name +
                             "\" date");
  }
  return *date;
}

}  // namespace

GuideData GuideData::load(const std::filesystem::path& folder) {
  GuideData data;
  const auto catalogFile = folder / "cities.json";
  data.catalog = readFile(catalogFile);
  const Json::Value catalog = readJson(catalogFile, data.catalog);
  if (!catalog.isObject()) {
    throw std::runtime_error("guide service: " + catalogFile.string() + " is not an object");
  }
  for (const auto& key : catalog.getMemberNames()) {
    const std::string id = textMember(catalog[key], "cityid", catalogFile);
    // An id must be a non-empty run of ASCII digits; it names a folder and is matched against
    // request fields.
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
      throw std::runtime_error("guide service: city \"" + key + "\" has a bad id");
    }
    const auto guide = folder / "guides" / id;
    GuideCity city;
    city.key = key;
    city.records = readFile(guide / "articles.json");
    // Parsed only to reject malformed JSON; the stored text is served as read.
    readJson(guide / "articles.json", city.records);
    city.archive = readFile(guide / "html.zip");
    const auto datesFile = guide / "dates.json";
    const Json::Value dates = readJson(datesFile, readFile(datesFile));
    city.articlesDate = dateMember(dates, "articles", datesFile);
    city.archiveDate = dateMember(dates, "archive", datesFile);
    // If two catalog members share an id, emplace keeps the first city.
    data.cities.emplace(id, std::move(city));
  }
  const auto pickersFile = folder / "pickers.json";
  const Json::Value pickers = readJson(pickersFile, readFile(pickersFile));
  if (!pickers.isArray()) {
    throw std::runtime_error("guide service: " + pickersFile.string() + " is not a list");
  }
  for (const auto& picker : pickers) {
    // A repeated e-mail address keeps the last password.
    data.passwords[textMember(picker, "email", pickersFile)] =
        textMember(picker, "password", pickersFile);
  }
  return data;
}

}  // namespace standin
