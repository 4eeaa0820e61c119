/*
 * Wraps libcurl's easy interface in one blocking call for tests. fetch configures a handle from
 * FetchOptions, gathers the body and each non-empty header line into a Fetched, and frees the
 * handle before returning. A namespace-scope object runs curl_global_init at static start-up and
 * curl_global_cleanup at exit. Fetched::header then searches the gathered lines afterwards.
 */
#include "tests/tools/standin/http_fetch.h"

#include <algorithm>
#include <cctype>

namespace standin::testing {
namespace {

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl_global_cleanup(); }
};
const CurlGlobal curlGlobal;

struct BodyTarget {
  std::string* body;
  std::size_t abortAfterBytes;
};

// Write callback: it appends the slice first, so once a non-zero abortAfterBytes is reached the
// body may overshoot by the rest of that slice. Returning 0 then makes curl_easy_perform stop with
// a write error.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
  auto* bodyTarget = static_cast<BodyTarget*>(target);
  bodyTarget->body->append(data, size * count);
  if (bodyTarget->abortAfterBytes != 0 && bodyTarget->body->size() >= bodyTarget->abortAfterBytes) {
    return 0;  // libcurl hangs up when fewer bytes are taken than offered
  }
  return size * count;
}

// Header callback: it strips trailing CR and LF and drops the blank line that ends a header block.
// With redirects followed, the lines of every response land in the same vector.
size_t appendHeader(char* data, size_t size, size_t count, void* target) {
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.pop_back();
  }
  if (!line.empty()) {
    static_cast<std::vector<std::string>*>(target)->push_back(line);
  }
  return size * count;
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

// The scan continues past a match, so the last occurrence wins, which after a redirect is the
// final response's. The colon in the prefix stops a name from matching a longer header name. Only
// leading spaces are trimmed, and a value of nothing but spaces becomes "".
std::string Fetched::header(const std::string& name) const {
  const std::string prefix = lowered(name) + ":";
  std::string found;
  for (const std::string& line : headerLines) {
    if (lowered(line.substr(0, prefix.size())) == prefix) {
      found = line.substr(prefix.size());
      found.erase(0, found.find_first_not_of(' '));
    }
  }
  return found;
}

Fetched fetch(const std::string& url, const FetchOptions& options) {
  Fetched fetched;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    fetched.result = CURLE_FAILED_INIT;
    return fetched;
  }
  curl_slist* headers = nullptr;
  for (const std::string& header : options.headers) {
    headers = curl_slist_append(headers, header.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // An empty proxy string turns proxies off, including any set through environment variables.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Keeps dot segments and similar paths unnormalised, so the server receives the path exactly as
  // written.
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  // A zero timeout means libcurl applies no time limit.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
  // bodyTarget lives in this stack frame, which outlasts the transfer because curl_easy_perform
  // finishes before fetch returns.
  BodyTarget bodyTarget{&fetched.body, options.abortAfterBytes};
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bodyTarget);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, appendHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &fetched.headerLines);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_HTTP_TRANSFER_DECODING, options.decodeTransfer ? 1L : 0L);
  if (options.decodeContent) {
    // An empty string makes libcurl advertise every encoding it supports and decode the response
    // body.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  }
  // HEAD goes through NOBODY rather than a custom method; otherwise libcurl would wait for a body
  // after the headers.
  if (options.method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (options.method != "GET") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, options.method.c_str());
  }
  // Setting POSTFIELDS makes the request a POST unless CUSTOMREQUEST above names another method.
  // The explicit size lets the body contain zero bytes.
  if (!options.body.empty()) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, options.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(options.body.size()));
  }
  fetched.result = curl_easy_perform(curl);
  // The status stays 0 when no response arrived.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &fetched.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return fetched;
}

}  // namespace standin::testing
