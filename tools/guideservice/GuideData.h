#pragma once

#include <ctime>
#include <filesystem>
#include <map>
#include <string>

namespace standin {

// What the guide generator wrote into a data folder, as the guide service serves it.
struct GuideCity {
  std::string key;      // folder key, "monaco"
  std::string records;  // the article list as JSON text, "{upload}" not yet replaced
  std::string archive;  // bytes of "html.zip"
  std::time_t articlesDate = 0;
  std::time_t archiveDate = 0;
};

struct GuideData {
  std::string catalog;                           // "cities.json" as stored
  std::map<std::string, GuideCity> cities;       // by city id ("1")
  std::map<std::string, std::string> passwords;  // by picker e-mail address

  // Reads "cities.json", "pickers.json" and each city's "guides/<id>/" files. Throws
  // std::runtime_error naming the file that is missing or malformed.
  static GuideData load(const std::filesystem::path& folder);
};

}  // namespace standin
