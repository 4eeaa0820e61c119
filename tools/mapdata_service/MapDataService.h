#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/standin/recorded_request.h"
#include "tools/standin/rule.h"
#include "tools/standin/server.h"

namespace standin {

// How the map data service answers the requests that one script matches. The default
// serves the stored file as it is; the factories replace the answer, and the modifiers
// change how it is delivered. Scripted answers go out whole unless `ranged()`: Range is
// otherwise honoured only by requests that no script answers. Stalls and holds end at the
// server's wait limit.
struct MapDataScript {
  int status = 200;
  // Replaces the stored file's bytes; unset: the file as stored (404 when there is none).
  std::optional<std::string> body;
  std::chrono::milliseconds stallBeforeHeaders{0};
  std::optional<Stall> stallInBody;
  // Hangs up after this many body bytes, under a Content-Length for the whole body.
  std::optional<std::size_t> closeAfterBytes;
  // Adds "Content-Encoding: gzip" while the bytes stay as they are.
  bool gzipEncodingHeader = false;
  // Waits for MapDataService::releaseHeld() (or the wait limit) before answering.
  bool hold = false;
  // Sent as given, after the script's own (a second "Content-Type" replaces the first).
  std::vector<std::pair<std::string, std::string>> extraHeaders;
  // "Transfer-Encoding: chunked", without a length.
  bool chunkedBody = false;
  // The stored file's requested range, as requests without a script get it.
  bool rangeOfFile = false;
  // A body that never ends (see Rule::endlessBodyCap), in place of any other.
  bool endlessBody = false;

  // A bare answer with `status` (404, 500, 503, ...).
  static MapDataScript failure(int status);
  static MapDataScript bytes(std::string body);
  static MapDataScript empty();
  // `size` pseudo-random bytes, the same for the same seed.
  static MapDataScript garbage(std::size_t size, std::uint32_t seed = 1);
  // A valid gzip body that inflates to `expandedSize` zero bytes.
  static MapDataScript gzipBomb(std::uint64_t expandedSize = std::uint64_t{1} << 30);
  // A redirect (301, 302, 303, 307 or 308) to `location`, without a body.
  static MapDataScript redirect(std::string location, int status = 302);
  // Filler bytes without a length that go on until the client hangs up (or 1 GiB, far
  // past any file a client under test may take, so that the service stops by itself).
  static MapDataScript endless();

  MapDataScript& stallBefore(std::chrono::milliseconds duration);
  MapDataScript& stallAfter(std::size_t bytes, std::chrono::milliseconds duration);
  MapDataScript& closeAfter(std::size_t bytes);
  MapDataScript& withGzipEncoding();
  MapDataScript& held();
  MapDataScript& header(std::string name, std::string value);
  MapDataScript& chunked();
  // Serves the range the request asks for (of the stored file only), so that a drop or a
  // stall can hit a resumed download.
  MapDataScript& ranged();

  // The kit's rule that plays this script.
  Rule rule() const;
};

// A stand-in of the map data service on 127.0.0.1: it serves a folder verbatim under
// a path prefix, to GET and HEAD (HTTP/1.0 "Connection: close" requests too), every
// file as "application/octet-stream" and never compressed by the server. One
// "Range: bytes=a-b" or "bytes=a-" gives 206 with Content-Range, and a start at or past
// the end 416. The query is ignored for the lookup. Scripts answer matching paths
// first, and every request is recorded in arrival order.
//
// Paths given to the service (files, script globs, hit counts) are relative to the
// prefix, e.g. "v1/20150413/meta/roads.gz" or "v1/*/cache/*.rng"; recorded requests
// keep the full path as it arrived.
class MapDataService {
 public:
  static constexpr const char* kDefaultPrefix = "/vxemaps/versioned/full/";
  // A script's `uses` for one that never runs out.
  static constexpr std::size_t kKept = 0;
  // The six meta files served as "<name>.gz"; "version.txt" is served plain.
  static constexpr const char* kGzippedMetaFiles[] = {"roads",          "attributes", "elevations",
                                                      "bikeAttributes", "shapes",     "pois"};

  // Serves `root`; an empty path gives a private temporary folder, removed with the
  // service. `prefix` begins and ends with '/'.
  explicit MapDataService(std::filesystem::path root = {}, std::string prefix = kDefaultPrefix);
  ~MapDataService();
  MapDataService(const MapDataService&) = delete;
  MapDataService& operator=(const MapDataService&) = delete;

  // Starts listening on an ephemeral port and returns it. `options` sets time-outs,
  // wait limits and threads; port, folder and prefix are the service's own.
  // Throws std::runtime_error when it cannot listen or was started before.
  std::uint16_t start(Options options = {});
  // Stops listening and joins every server thread; the records stay readable.
  void stop();

  std::uint16_t port() const;
  // "http://127.0.0.1:PORT" + prefix: the engine's map server address.
  std::string mapServerUrl() const;
  const std::filesystem::path& root() const;
  const std::string& prefix() const;

  // Stores a file under the served folder (parents are created).
  void putFile(const std::string& relativePath, const std::string& bytes) const;
  // "v1/<fileName>": the map version list, as the text given.
  void putVersionList(const std::string& listText,
                      const std::string& fileName = "version.txt") const;
  // "v1/<version>/meta/": each of kGzippedMetaFiles as the gzip of
  // metaFileBytes(version, name), and "version.txt" as metaFileBytes(version,
  // "version.txt") unpacked.
  void putMetaFiles(unsigned version) const;
  // Opaque bytes that differ between versions and files: the data folder fixture's
  // meta bytes, so a fetched file can be compared with a locally built one.
  static std::string metaFileBytes(unsigned version, const std::string& name);

  // Answers the next `uses` requests whose relative path matches `pathGlob` (kKept:
  // every later one), after the scripts given for the same glob before. A glob's
  // scripts are tried before those of globs named after it. Works before and after
  // start().
  void script(const std::string& pathGlob, MapDataScript script, std::size_t uses = kKept);
  // The first `failures` requests get `status`, later ones the file.
  void failThenServe(const std::string& pathGlob, std::size_t failures, int status = 503);

  // Lets every held request be answered.
  void releaseHeld();
  bool waitForHeld(std::size_t count, std::chrono::milliseconds timeout) const;

  std::vector<RecordedRequest> requests() const;
  // Requests whose relative path matches `pathGlob` and whose method is `method`.
  std::size_t hits(const std::string& pathGlob, std::string_view method = "*") const;
  // Waits until `count` requests match; false on time-out.
  bool waitForHits(const std::string& pathGlob, std::size_t count,
                   std::chrono::milliseconds timeout, std::string_view method = "*") const;

  // Path and query of a recorded request as sent: "/prefix/v1/x?a=b".
  static std::string target(const RecordedRequest& request);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace standin
