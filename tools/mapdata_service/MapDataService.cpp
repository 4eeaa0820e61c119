/*
 * Wraps a standin Server behind a private Impl that owns the served folder, the path prefix and
 * the server, all under one mutex. An empty root makes Impl create a temporary folder and remove
 * it on destruction. Scripts given before start() queue in pending_ and are registered in their
 * original order when the server starts; later ones are registered at once. File helpers write
 * straight into the folder on disk. Query helpers prepend the prefix and forward to the server,
 * answering 0, empty or false before start().
 */
#include "tools/mapdata_service/MapDataService.h"

#include <stdlib.h>

#include <fstream>
#include <mutex>
#include <stdexcept>

#include "tools/datafolder_fixture/DataFolderFixture.h"
#include "tools/standin/gzip.h"

namespace standin {
namespace {

namespace fs = std::filesystem;

fs::path makeTemporaryFolder() {
  std::string pattern = (fs::temp_directory_path() / "mapdata-service-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so `pattern` then holds the created folder's path.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mapdata-service: cannot create a temporary folder");
  }
  return pattern;
}

struct PendingScript {
  std::string pathGlob;
  Rule rule;
  std::size_t uses;
};

}  // namespace

class MapDataService::Impl {
 public:
  Impl(fs::path root, std::string prefix)
      : ownsRoot_(root.empty()),
        root_(ownsRoot_ ? makeTemporaryFolder() : std::move(root)),
        prefix_(std::move(prefix)) {
    if (prefix_.empty() || prefix_.front() != '/' || prefix_.back() != '/') {
      throw std::invalid_argument("mapdata-service: the prefix begins and ends with '/'");
    }
  }

  ~Impl() {
    // Stopping first ensures no request is being served while the owned folder is removed.
    stop();
    if (ownsRoot_) {
      std::error_code ignored;
      fs::remove_all(root_, ignored);
    }
  }

  std::uint16_t start(Options options) {
    std::lock_guard lock(mutex_);
    if (server_) {
      throw std::runtime_error("mapdata-service: already started");
    }
    // Port 0 asks for an ephemeral port; the caller's port, root, prefix and file type are always
    // overridden.
    options.port = 0;
    options.root = root_;
    options.rootPrefix = prefix_;
    options.fileContentType = "application/octet-stream";
    server_ = std::make_unique<Server>(std::move(options));
    // Queued scripts are applied in the order they were given, which keeps the precedence between
    // scripts for the same and for different globs.
    for (PendingScript& pending : pending_) {
      apply(pending);
    }
    pending_.clear();
    return server_->port();
  }

  void stop() {
    std::lock_guard lock(mutex_);
    if (server_) {
      server_->stop();
    }
  }

  void script(std::string pathGlob, Rule rule, std::size_t uses) {
    std::lock_guard lock(mutex_);
    PendingScript pending{std::move(pathGlob), std::move(rule), uses};
    if (server_) {
      apply(pending);
    } else {
      pending_.push_back(std::move(pending));
    }
  }

  // The server, once started; records and holds read through it.
  Server* server() const {
    // The pointer outlives the lock. server_ is set only once, in start(), and is never reset, so
    // the pointer stays valid as long as Impl.
    std::lock_guard lock(mutex_);
    return server_.get();
  }

  const fs::path& root() const { return root_; }
  const std::string& prefix() const { return prefix_; }

 private:
  void apply(PendingScript& pending) {
    // "GET" also answers HEAD; the service serves nothing else.
    Route route = server_->on("GET", prefix_ + pending.pathGlob);
    // kKept (0) registers a rule that never runs out; any other count lets the rule answer that
    // many requests.
    if (pending.uses == kKept) {
      route.always(std::move(pending.rule));
    } else {
      route.next(pending.uses, std::move(pending.rule));
    }
  }

  const bool ownsRoot_;
  const fs::path root_;
  const std::string prefix_;
  mutable std::mutex mutex_;
  std::unique_ptr<Server> server_;
  std::vector<PendingScript> pending_;
};

MapDataService::MapDataService(std::filesystem::path root, std::string prefix)
    : impl_(std::make_unique<Impl>(std::move(root), std::move(prefix))) {}

MapDataService::~MapDataService() = default;

std::uint16_t MapDataService::start(Options options) {
  return impl_->start(std::move(options));
}

void MapDataService::stop() {
  impl_->stop();
}

std::uint16_t MapDataService::port() const {
  const Server* server = impl_->server();
  // Answers 0 before start().
  return server ? server->port() : 0;
}

std::string MapDataService::mapServerUrl() const {
  const Server* server = impl_->server();
  if (server == nullptr) {
    throw std::logic_error("mapdata-service: not started");
  }
  return server->baseUrl() + impl_->prefix();
}

const std::filesystem::path& MapDataService::root() const {
  return impl_->root();
}

const std::string& MapDataService::prefix() const {
  return impl_->prefix();
}

void MapDataService::putFile(const std::string& relativePath, const std::string& bytes) const {
  const fs::path file = impl_->root() / relativePath;
  // The parent folders must exist before the aside file can be opened in them.
  fs::create_directories(file.parent_path());
  // Written aside and renamed: a request never sees half a file, and the new file (a new
  // inode) always gets a new entity tag.
  const fs::path aside = file.string() + ".putting";
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      throw std::runtime_error("mapdata-service: cannot write " + file.string());
    }
  }
  // rename replaces any existing file at `file`.
  fs::rename(aside, file);
}

void MapDataService::putVersionList(const std::string& listText,
                                    const std::string& fileName) const {
  putFile("v1/" + fileName, listText);
}

void MapDataService::putMetaFiles(unsigned version) const {
  const std::string folder = "v1/" + std::to_string(version) + "/meta/";
  for (const char* name : kGzippedMetaFiles) {
    // Each meta file is stored gzip-compressed under its name plus ".gz", while version.txt stays
    // plain.
    putFile(folder + name + ".gz", gzipCompress(metaFileBytes(version, name)));
  }
  putFile(folder + "version.txt", metaFileBytes(version, "version.txt"));
}

std::string MapDataService::metaFileBytes(unsigned version, const std::string& name) {
  return DataFolderFixture::opaqueMetaBytes(version, name);
}

void MapDataService::script(const std::string& pathGlob, MapDataScript script, std::size_t uses) {
  impl_->script(pathGlob, script.rule(), uses);
}

void MapDataService::failThenServe(const std::string& pathGlob, std::size_t failures, int status) {
  // Zero failures scripts nothing; passing 0 through would mean kKept and fail every request.
  if (failures > 0) {
    script(pathGlob, MapDataScript::failure(status), failures);
  }
}

void MapDataService::releaseHeld() {
  if (Server* server = impl_->server()) {
    server->releaseHeld();
  }
}

bool MapDataService::waitForHeld(std::size_t count, std::chrono::milliseconds timeout) const {
  Server* server = impl_->server();
  // The recorded requests keep full paths, so globs given relative to the prefix are widened with
  // it here and in hits().
  return server != nullptr && server->waitForHeld(count, timeout);
}

std::vector<RecordedRequest> MapDataService::requests() const {
  const Server* server = impl_->server();
  return server ? server->requests() : std::vector<RecordedRequest>{};
}

std::size_t MapDataService::hits(const std::string& pathGlob, std::string_view method) const {
  const Server* server = impl_->server();
  return server ? server->hits(impl_->prefix() + pathGlob, method) : 0;
}

bool MapDataService::waitForHits(const std::string& pathGlob, std::size_t count,
                                 std::chrono::milliseconds timeout, std::string_view method) const {
  const Server* server = impl_->server();
  return server != nullptr &&
         server->waitForHits(impl_->prefix() + pathGlob, count, timeout, method);
}

std::string MapDataService::target(const RecordedRequest& request) {
  // The query is appended only when there is one, so a bare path gets no trailing "?".
  return request.query.empty() ? request.path : request.path + "?" + request.query;
}

}  // namespace standin
