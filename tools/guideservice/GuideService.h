#pragma once

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "tools/standin/server.h"

namespace standin {

// A stand-in for the guide content service, serving a folder the guide generator
// wrote. Each role listens on its own 127.0.0.1 port, so a client using the wrong
// base address fails:
// - guide: the catalog at the root and the article, archive and login calls under
//   "app/";
// - upload: the spot pictures, "/<Key>/iphone/<name>";
// - media: the preview pictures, "/previews/<key>screenshot<N>.jpg".
// Tests script answers on top of the defaults through the kit's routes (name the
// same method and path, e.g. guide().on("POST", kArticlesPath).next(4, failure)) and
// read what arrived through each listener's request records.
class GuideService {
 public:
  static constexpr const char* kCatalogPath = "/cities.json";
  static constexpr const char* kArticlesPath = "/app/getarticles.json";
  static constexpr const char* kArchivePath = "/app/getimages.json";
  static constexpr const char* kLoginPath = "/app/validateuser.json";
  // The "error" id of the article answer for a city the service does not know.
  static constexpr int kUnknownCityErrorId = 10404;

  // Loads `dataFolder` and starts the three listeners. `options` sets time-outs,
  // wait limits and threads; the port and served folder are the service's own.
  // Throws std::runtime_error when the folder lacks a file or a listener cannot start.
  explicit GuideService(const std::filesystem::path& dataFolder, Options options = {});
  ~GuideService();
  GuideService(const GuideService&) = delete;
  GuideService& operator=(const GuideService&) = delete;

  std::string guideRoot() const;   // "http://127.0.0.1:G/"
  std::string apiBase() const;     // guideRoot() + "app/"
  std::string uploadBase() const;  // "http://127.0.0.1:U"
  std::string mediaBase() const;   // "http://127.0.0.1:M"

  Server& guide();
  Server& upload();
  Server& media();

  // Stops all three listeners; a later request is refused.
  void stop();

  // State changes; each throws std::invalid_argument for a city id not in the catalog.
  void setArticlesDate(const std::string& cityId, std::time_t date);
  void setArchiveDate(const std::string& cityId, std::time_t date);
  // The article list (JSON text; "{upload}" stands for the upload base) from now on.
  void replaceRecords(const std::string& cityId, std::string json);
  // The bytes answered for the city's archive from now on, valid or not.
  void serveArchive(const std::string& cityId, std::string bytes);

  // The article list exactly as the next request for it is answered.
  std::string servedRecords(const std::string& cityId) const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace standin
