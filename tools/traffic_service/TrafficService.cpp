/*
 * Runs a local HTTP server whose single catch-all handler first looks for a script matching the
 * request's glob path and otherwise builds the answer from the folder tree of the current
 * situation. Scripts, the situation and the record offset live in Impl behind one mutex; handler
 * threads copy what they need under the lock and read files without it. start must come before
 * port, baseUrl or the URL getters, which throw otherwise. stop keeps the server object, so
 * records stay readable but the service cannot be started again.
 */
#include "tools/traffic_service/TrafficService.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tools/standin/glob.h"
#include "tools/traffic_service/ContentCoding.h"
#include "tools/traffic_service/TrafficServiceTree.h"

namespace standin {

namespace {

constexpr std::string_view kTilePrefix = "/Traffic/2.0/";
constexpr std::string_view kCustomPrefix = "/modtraffic-";

// The path the script API's globs match (see TrafficService.h).
std::string_view globPath(std::string_view path) {
  // Example: "/Traffic/2.0/VxTraffic/20/7/1/5/" gives "VxTraffic/20/7/1/5/", and
  // "/modtraffic-20.txt" gives "modtraffic-20.txt"; the view points into the given path, so it
  // must not outlive it.
  if (path.starts_with(kTilePrefix)) {
    return path.substr(kTilePrefix.size());
  }
  return path.starts_with('/') ? path.substr(1) : path;
}

struct Script {
  std::string pathGlob;
  Rule rule;
  // Answers the request from the tree, after the rule's delay.
  bool fromTree = false;
  std::size_t remaining = 0;  // 0: kept
};

}  // namespace

class TrafficService::Impl {
 public:
  // firstSituation_ is declared before situation_, so it copies `situation` before situation_
  // moves from it; reordering those members would copy a moved-from string.
  Impl(std::filesystem::path root, std::string situation)
      : root_(std::move(root)), firstSituation_(situation), situation_(std::move(situation)) {
    std::error_code code;
    if (!std::filesystem::is_directory(root_, code)) {
      throw std::invalid_argument("traffic-service: " + root_.string() + " is not a folder");
    }
  }

  ~Impl() { stop(); }

  std::uint16_t start(Options options) {
    std::lock_guard lock(mutex_);
    if (server_) {
      throw std::runtime_error("traffic-service: already started");
    }
    // Any root folder in the options is dropped, so the Server gets none, and every path is
    // answered by the handler below from root_.
    options.root.reset();
    server_ = std::make_unique<Server>(std::move(options));
    server_->on("*", "/**").handle([this](const RecordedRequest& request) { return answer(request); });
    return server_->port();
  }

  void stop() {
    std::lock_guard lock(mutex_);
    if (server_) {
      // server_ is kept, so requests() still returns the records and a later start() throws.
      server_->stop();
    }
  }

  Server& server() const {
    std::lock_guard lock(mutex_);
    if (!server_) {
      throw std::logic_error("traffic-service: not started");
    }
    return *server_;
  }

  void switchSituation(std::string situation) {
    std::lock_guard lock(mutex_);
    situation_ = std::move(situation);
  }

  std::string situation() const {
    std::lock_guard lock(mutex_);
    return situation_;
  }

  void script(Script script) {
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(script));
  }

  void reset() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
    situation_ = firstSituation_;
    // The server's records are not cleared; saving their count hides them from requests() and
    // hits(). Example: with 7 records at reset and 10 later, requests() returns the last 3.
    recordsBefore_ = server_ ? server_->requests().size() : 0;
  }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mutex_);
    if (!server_) {
      return {};
    }
    std::vector<RecordedRequest> all = server_->requests();
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(
                                             std::min(recordsBefore_, all.size())));
    return all;
  }

 private:
  Rule answer(const RecordedRequest& request) {
    std::optional<Script> scripted;
    std::string situation;
    {
      // The situation is copied and the first matching script is picked under the lock; file
      // reading and coding happen after it is released, so a slow answer does not hold up script
      // calls or other requests.
      std::lock_guard lock(mutex_);
      situation = situation_;
      const std::string_view path = globPath(request.path);
      // Scripts are tried in the order given, so an earlier script for the same glob answers until
      // it runs out.
      for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
        if (!globMatches(it->pathGlob, path)) {
          continue;
        }
        scripted = *it;
        if (it->remaining == 1) {
          scripts_.erase(it);
        } else if (it->remaining > 1) {
          --it->remaining;
        }
        break;
      }
    }
    // Scripted answers other than stalls go out as given, with no content coding.
    if (scripted && !scripted->fromTree) {
      return scripted->rule;
    }
    // A tree is built for each request from the copied situation, so switchSituation takes effect
    // from the next request.
    Rule rule = treeAnswer(TrafficServiceTree(root_, situation), request.path);
    if (rule.status == 200) {
      codeForClient(rule, request.header("Accept-Encoding").value_or(""));
    }
    if (scripted) {
      // A stall keeps the tree's answer and takes only the script's delay.
      rule.delay = scripted->rule.delay;
    }
    return rule;
  }

  static Rule treeAnswer(const TrafficServiceTree& tree, std::string_view path) {
    if (path.starts_with(kTilePrefix)) {
      return tree.tileAnswer(path.substr(kTilePrefix.size()));
    }
    if (path.starts_with(kCustomPrefix)) {
      // substr(1) drops the leading '/', leaving a bare file name such as "modtraffic-20.txt".
      return tree.customFile(path.substr(1));
    }
    return Rule::text("", 404);
  }

  const std::filesystem::path root_;
  const std::string firstSituation_;
  mutable std::mutex mutex_;
  std::string situation_;
  std::deque<Script> scripts_;
  std::size_t recordsBefore_ = 0;
  std::unique_ptr<Server> server_;
};

TrafficService::TrafficService(std::filesystem::path root, std::string situation)
    : impl_(std::make_unique<Impl>(std::move(root), std::move(situation))) {}

TrafficService::~TrafficService() = default;

std::uint16_t TrafficService::start(Options options) {
  return impl_->start(std::move(options));
}

void TrafficService::stop() {
  impl_->stop();
}

std::uint16_t TrafficService::port() const {
  return impl_->server().port();
}

std::string TrafficService::baseUrl() const {
  return impl_->server().baseUrl();
}

std::string TrafficService::flowServiceUrl() const {
  return baseUrl() + kFlowPath;
}

std::string TrafficService::incidentServiceUrl() const {
  return baseUrl() + kIncidentPath;
}

void TrafficService::switchSituation(const std::string& situation) {
  impl_->switchSituation(situation);
}

std::string TrafficService::situation() const {
  return impl_->situation();
}

void TrafficService::script(const std::string& pathGlob, Rule rule, std::size_t uses) {
  impl_->script({pathGlob, std::move(rule), false, uses});
}

void TrafficService::fail(const std::string& pathGlob, int httpStatus, std::size_t uses) {
  script(pathGlob, Rule::text("", httpStatus), uses);
}

void TrafficService::stall(const std::string& pathGlob, std::chrono::milliseconds duration,
                           std::size_t uses) {
  Rule rule;
  rule.delay = duration;
  impl_->script({pathGlob, std::move(rule), true, uses});
}

void TrafficService::respondRaw(const std::string& pathGlob, std::string bytes,
                                std::size_t uses) {
  script(pathGlob, Rule::text(std::move(bytes)), uses);
}

void TrafficService::respondStatus(const std::string& pathGlob, std::string_view statusText,
                                   std::size_t uses) {
  script(pathGlob, Rule::text(std::string(statusText)), uses);
}

void TrafficService::reset() {
  impl_->reset();
}

std::vector<RecordedRequest> TrafficService::requests() const {
  return impl_->requests();
}

std::size_t TrafficService::hits(const std::string& pathGlob) const {
  const std::vector<RecordedRequest> all = requests();
  // Counts over requests(), so only requests since the last reset are seen.
  return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const auto& request) {
    return globMatches(pathGlob, globPath(request.path));
  }));
}

bool TrafficService::waitForHits(const std::string& pathGlob, std::size_t count,
                                 std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Polls every 5 ms; a count already reached returns true even with a zero timeout, and the
  // deadline is checked only between polls.
  while (hits(pathGlob) < count) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace standin
