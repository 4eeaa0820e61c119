/*
 * Builds MapDataScript values through factories that set the answer and modifiers that return
 * *this, so calls chain, as in bytes(x).stallAfter(n, d).held(). rule() then translates the
 * collected fields into the standin Rule that the server plays.
 */
#include "tools/mapdata_service/MapDataService.h"
#include "tools/standin/gzip.h"

namespace standin {
namespace {

constexpr const char* kOctetStream = "application/octet-stream";
// The byte cap on an endless body, 2^30 bytes (1 GiB).
constexpr std::uint64_t kEndlessBodyCap = std::uint64_t{1} << 30;

}  // namespace

MapDataScript MapDataScript::failure(int status) {
  MapDataScript script;
  script.status = status;
  // The body is set to an empty string rather than left unset, so rule() sends an empty text body
  // instead of the stored file.
  script.body = std::string();
  return script;
}

MapDataScript MapDataScript::bytes(std::string body) {
  MapDataScript script;
  script.body = std::move(body);
  return script;
}

MapDataScript MapDataScript::empty() {
  return bytes(std::string());
}

MapDataScript MapDataScript::garbage(std::size_t size, std::uint32_t seed) {
  // xorshift32; a zero state would stay zero.
  std::uint32_t state = seed == 0 ? 0x9e3779b9u : seed;
  std::string body(size, '\0');
  for (char& byte : body) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Each byte is the top byte of the state after one step, so the same seed always gives the
    // same bytes.
    byte = static_cast<char>(state >> 24);
  }
  return bytes(std::move(body));
}

MapDataScript MapDataScript::gzipBomb(std::uint64_t expandedSize) {
  return bytes(standin::gzipBomb(expandedSize));
}

MapDataScript MapDataScript::redirect(std::string location, int status) {
  // Built on failure(), so the redirect carries an empty body rather than the stored file.
  MapDataScript script = failure(status);
  script.extraHeaders.emplace_back("Location", std::move(location));
  return script;
}

MapDataScript MapDataScript::endless() {
  MapDataScript script;
  script.endlessBody = true;
  return script;
}

MapDataScript& MapDataScript::stallBefore(std::chrono::milliseconds duration) {
  stallBeforeHeaders = duration;
  return *this;
}

MapDataScript& MapDataScript::stallAfter(std::size_t bytes, std::chrono::milliseconds duration) {
  stallInBody = Stall{bytes, duration};
  return *this;
}

MapDataScript& MapDataScript::closeAfter(std::size_t bytes) {
  closeAfterBytes = bytes;
  return *this;
}

MapDataScript& MapDataScript::withGzipEncoding() {
  gzipEncodingHeader = true;
  return *this;
}

MapDataScript& MapDataScript::held() {
  hold = true;
  return *this;
}

MapDataScript& MapDataScript::header(std::string name, std::string value) {
  extraHeaders.emplace_back(std::move(name), std::move(value));
  return *this;
}

MapDataScript& MapDataScript::chunked() {
  chunkedBody = true;
  return *this;
}

MapDataScript& MapDataScript::ranged() {
  rangeOfFile = true;
  return *this;
}

Rule MapDataScript::rule() const {
  // A set body or an endless one gives a text rule (an endless one with empty text). Otherwise the
  // rule serves the stored file.
  Rule rule = body || endlessBody ? Rule::text(body.value_or(std::string())) : Rule::file();
  rule.status = status;
  rule.headers.emplace_back("Content-Type", kOctetStream);
  if (gzipEncodingHeader) {
    rule.headers.emplace_back("Content-Encoding", "gzip");
  }
  rule.delay = stallBeforeHeaders;
  rule.stall = stallInBody;
  rule.dropAfter = closeAfterBytes;
  rule.hold = hold;
  rule.chunked = chunkedBody;
  // ranged() has no effect once a body replaces the file.
  rule.fileRange = rangeOfFile && !body;
  rule.endlessBodyCap = endlessBody ? kEndlessBodyCap : 0;
  for (const auto& [name, value] : extraHeaders) {
    // Removes every Content-Type already present, the default and any earlier extra one, so the
    // last Content-Type given wins.
    if (name == "Content-Type") {
      std::erase_if(rule.headers, [](const auto& header) { return header.first == "Content-Type"; });
    }
    rule.headers.emplace_back(name, value);
  }
  return rule;
}

}  // namespace standin
