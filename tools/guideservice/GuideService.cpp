/*
 * Serves a generated guide folder through three Servers. The guide server answers the API routes;
 * the upload and media servers are given the folder's "upload" and "media" subfolders as roots.
 * Impl holds the loaded GuideData. Its route handlers read a city's records, archive and dates
 * under one mutex, and GuideService's setters change those same fields through Impl::change.
 * Records are stored with "{upload}/" at the start of JSON strings and rewritten with the upload
 * server's base URL each time they are served. POST routes accept only form bodies whose
 * Content-Length matches.
 */
#include "tools/guideservice/GuideService.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "tools/guideservice/FormBody.h"
#include "tools/guideservice/GuideData.h"
#include "tools/standin/http_date.h"

namespace standin {
namespace {

constexpr const char* kFormType = "application/x-www-form-urlencoded";
constexpr const char* kUploadMarker = "\"{upload}/";

// Adds a Content-Type header to a text rule with the given status.
Rule answer(int status, std::string body, const char* type) {
  Rule rule = Rule::text(std::move(body), status);
  rule.headers.emplace_back("Content-Type", type);
  return rule;
}

Rule json(std::string body) {
  return answer(200, std::move(body), "application/json");
}

Rule badRequest(const std::string& why) {
  return answer(400, why + "\n", "text/plain");
}

// Only A to Z are lowered and every other byte is kept, so the result does not depend on locale.
std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

// The form of a POST, or the reason it is refused: the type must be the form type
// (parameters allowed) and "Content-Length" must be given and match the body.
std::optional<std::map<std::string, std::string>> formOf(const RecordedRequest& request,
                                                         std::string* refusal) {
  const auto type = request.header("Content-Type");
  // The media type is the part before any ";", lowercased, so "Application/X-WWW-Form-Urlencoded;
  // charset=UTF-8" passes. A missing header gives "", which fails.
  const std::string mediaType = type ? lowerAscii(type->substr(0, type->find(';'))) : "";
  if (mediaType != kFormType) {
    *refusal = "expected Content-Type " + std::string(kFormType);
    return std::nullopt;
  }
  const auto length = request.header("Content-Length");
  // Compared as text with the body size written in decimal, so "012" for a 12-byte body is
  // refused.
  if (!length || *length != std::to_string(request.body.size())) {
    *refusal = "Content-Length does not match the body";
    return std::nullopt;
  }
  auto form = decodeForm(request.body);
  if (!form) {
    *refusal = "malformed form body";
  }
  return form;
}

// Query fields, decoded leniently: a query is the client's own business until a
// value is looked up.
std::map<std::string, std::string> queryOf(std::string_view query) {
  // Fields without "=" or with a bad escape are skipped. emplace keeps the first of a repeated
  // name, so "city_id=1&city_id=2" reads as 1.
  std::map<std::string, std::string> fields;
  std::size_t start = 0;
  while (start < query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view field = query.substr(start, end - start);
    const std::size_t equals = field.find('=');
    if (equals != std::string_view::npos) {
      auto name = decodeFormText(field.substr(0, equals));
      auto value = decodeFormText(field.substr(equals + 1));
      if (name && value) {
        fields.emplace(std::move(*name), std::move(*value));
      }
    }
    start = end + 1;
  }
  return fields;
}

// A missing field reads as empty, and no city id or platform matches that.
std::string field(const std::map<std::string, std::string>& fields, const char* name) {
  const auto found = fields.find(name);
  return found == fields.end() ? std::string() : found->second;
}

// The search resumes after the inserted text, so a replacement that contains `from` is not scanned
// again.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Copies the caller's options for each server, but sets port 0 and that server's root.
Options listenerOptions(Options options, std::optional<std::filesystem::path> root) {
  options.port = 0;
  options.root = std::move(root);
  return options;
}

}  // namespace

class GuideService::Impl {
 public:
  // data_ is declared before the servers, so the folder is loaded first, and a load failure throws
  // before any server is built.
  Impl(const std::filesystem::path& folder, const Options& options)
      : data_(GuideData::load(folder)),
        guide_(listenerOptions(options, std::nullopt)),
        upload_(listenerOptions(options, folder / "upload")),
        media_(listenerOptions(options, folder / "media")) {
    // The catalog never changes, so this handler reads it without the lock.
    guide_.on("GET", kCatalogPath).handle([this](const RecordedRequest&) {
      return json(data_.catalog);
    });
    guide_.on("GET", kArticlesPath).handle([this](const RecordedRequest& request) {
      return updateCheck(request, &GuideCity::articlesDate);
    });
    guide_.on("GET", kArchivePath).handle([this](const RecordedRequest& request) {
      return updateCheck(request, &GuideCity::archiveDate);
    });
    guide_.on("POST", kArticlesPath).handle([this](const RecordedRequest& request) {
      return articles(request);
    });
    guide_.on("POST", kArchivePath).handle([this](const RecordedRequest& request) {
      return archive(request);
    });
    guide_.on("POST", kLoginPath).handle([this](const RecordedRequest& request) {
      return login(request);
    });
  }

  Server& guide() { return guide_; }
  Server& upload() { return upload_; }
  Server& media() { return media_; }

  // Every lookup or change of a city happens under mutex_. An unknown id throws
  // std::invalid_argument and `change` is not called.
  template <typename Change>
  void change(const std::string& cityId, Change change) {
    std::lock_guard lock(mutex_);
    const auto found = data_.cities.find(cityId);
    if (found == data_.cities.end()) {
      throw std::invalid_argument("guide service: no city with id \"" + cityId + "\"");
    }
    change(found->second);
  }

  std::string servedRecords(const std::string& cityId) {
    std::string records;
    // Copies under the lock and rewrites outside it, as the POST articles route does.
    change(cityId, [&](GuideCity& city) { records = city.records; });
    return withUploadBase(std::move(records));
  }

 private:
  std::string withUploadBase(std::string records) const {
    // The marker begins with a quote, so only JSON strings that start with "{upload}/" are
    // rewritten: "\"{upload}/a.jpg\"" becomes a quote, the upload base URL, then "/a.jpg".
    return replaceAll(std::move(records), kUploadMarker, "\"" + upload_.baseUrl() + "/");
  }

  // 404 for an unknown city or platform; 200 when the date is later than
  // "If-Modified-Since" or that header is missing or unreadable; 304 otherwise.
  Rule updateCheck(const RecordedRequest& request, std::time_t GuideCity::*date) {
    const auto query = queryOf(request.query);
    std::lock_guard lock(mutex_);
    const auto city = data_.cities.find(field(query, "city_id"));
    // The city must exist and platform must be "ios"; anything else answers 404.
    if (city == data_.cities.end() || field(query, "platform") != "ios") {
      return answer(404, "", "text/plain");
    }
    const auto header = request.header("If-Modified-Since");
    const auto since = header ? parseHttpDate(*header) : std::nullopt;
    // Example: with the city's date at 1000, If-Modified-Since at 1000 gives 304 and at 999 gives
    // 200. Last-Modified always carries the city's date.
    Rule rule = answer(!since || city->second.*date > *since ? 200 : 304, "", "application/json");
    rule.headers.emplace_back("Last-Modified", formatHttpDate(city->second.*date));
    return rule;
  }

  Rule articles(const RecordedRequest& request) {
    std::string refusal;
    const auto form = formOf(request, &refusal);
    if (!form) {
      return badRequest(refusal);
    }
    std::unique_lock lock(mutex_);
    const auto city = data_.cities.find(field(*form, "city_id"));
    // An unknown city or platform still answers 200, with a JSON error object carrying
    // kUnknownCityErrorId; the archive route answers 404 instead.
    if (city == data_.cities.end() || field(*form, "platform") != "ios") {
      return json("{\"error\":{\"id\":" + std::to_string(kUnknownCityErrorId) + "}}");
    }
    std::string records = city->second.records;
    // Working on a copy lets the base rewrite run without holding the lock.
    lock.unlock();
    return json(withUploadBase(std::move(records)));
  }

  Rule archive(const RecordedRequest& request) {
    std::string refusal;
    const auto form = formOf(request, &refusal);
    if (!form) {
      return badRequest(refusal);
    }
    std::lock_guard lock(mutex_);
    const auto city = data_.cities.find(field(*form, "city_id"));
    if (city == data_.cities.end() || field(*form, "platform") != "ios") {
      return answer(404, "", "text/plain");
    }
    // The archive bytes are copied into the rule while the lock is still held.
    return answer(200, city->second.archive, "application/zip");
  }

  Rule login(const RecordedRequest& request) {
    std::string refusal;
    const auto form = formOf(request, &refusal);
    if (!form) {
      return badRequest(refusal);
    }
    // The client leaves out fields whose value is empty.
    const auto picker = data_.passwords.find(field(*form, "email"));
    // No lock is taken, since passwords never change after load. A missing email field looks up ""
    // and gives error 10301, the one for an unknown address; a wrong or missing password gives
    // 10302.
    if (picker == data_.passwords.end()) {
      return json("{\"login\":false,\"error\":{\"id\":10301}}");
    }
    if (picker->second != field(*form, "password")) {
      return json("{\"login\":false,\"error\":{\"id\":10302}}");
    }
    return json("{\"login\":true}");
  }

  std::mutex mutex_;  // guards the cities of data_; catalog and passwords never change
  GuideData data_;
  Server guide_;
  Server upload_;
  Server media_;
};

GuideService::GuideService(const std::filesystem::path& dataFolder, Options options)
    : impl_(std::make_unique<Impl>(dataFolder, options)) {}

// Stops the three servers before impl_ is destroyed.
GuideService::~GuideService() {
  stop();
}

// Appends "/" to the guide server's base URL; uploadBase and mediaBase return their server's base
// URL unchanged.
std::string GuideService::guideRoot() const {
  return impl_->guide().baseUrl() + "/";
}

std::string GuideService::apiBase() const {
  return guideRoot() + "app/";
}

std::string GuideService::uploadBase() const {
  return impl_->upload().baseUrl();
}

std::string GuideService::mediaBase() const {
  return impl_->media().baseUrl();
}

Server& GuideService::guide() {
  return impl_->guide();
}

Server& GuideService::upload() {
  return impl_->upload();
}

Server& GuideService::media() {
  return impl_->media();
}

void GuideService::stop() {
  impl_->guide().stop();
  impl_->upload().stop();
  impl_->media().stop();
}

// A change counts from the next update check: moving articlesDate past a client's
// If-Modified-Since turns its 304 into 200.
void GuideService::setArticlesDate(const std::string& cityId, std::time_t date) {
  impl_->change(cityId, [date](GuideCity& city) { city.articlesDate = date; });
}

void GuideService::setArchiveDate(const std::string& cityId, std::time_t date) {
  impl_->change(cityId, [date](GuideCity& city) { city.archiveDate = date; });
}

void GuideService::replaceRecords(const std::string& cityId, std::string json) {
  // Records are stored as given and rewritten only when served, so any "{upload}/" markers in them
  // get the upload base at that point.
  impl_->change(cityId, [&json](GuideCity& city) { city.records = std::move(json); });
}

void GuideService::serveArchive(const std::string& cityId, std::string bytes) {
  impl_->change(cityId, [&bytes](GuideCity& city) { city.archive = std::move(bytes); });
}

std::string GuideService::servedRecords(const std::string& cityId) const {
  return impl_->servedRecords(cityId);
}

}  // namespace standin
