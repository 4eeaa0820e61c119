#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/base/http/HttpConnection.h"

namespace tessara::HTTP {

// One synchronous HTTP/1.0 POST of a body assembled in memory: named parts separated by
// a boundary (kind 1), or a plain "text/xml" body (any other kind).
class HttpPost {
 public:
  static constexpr int kMultipart = 1;

  HttpPost(bool readAnswer, int kind, std::string boundary);
  virtual ~HttpPost();

  HttpPost(const HttpPost&) = delete;
  HttpPost& operator=(const HttpPost&) = delete;

  // Appends one part. The next delimiter follows the data directly, without a line break:
  // the receiving service reads the framing this way. False when the body cannot hold it;
  // the post is then incomplete and send() refuses it.
  bool addPart(const std::string& contentType, const std::string& name,
               const std::string& fileName, const void* bytes, std::size_t length);
  void contentType(std::string& out) const;
  // True when everything was sent and, when the answer is read, it had status 200 and
  // fitted DecodeLimits::kPostAnswerBytes. False without sending when a part was lost.
  bool send(const std::string& url);

  int kind;
  MemoryStream body{4096};
  std::string boundary;
  std::string url;
  std::string host;
  uint16_t port = 0;
  std::string path;
  int16_t status = 0;  // status of a failed answer, 0 otherwise
  bool viaProxy = false;
  std::string proxyHost;
  int proxyPort = 0;
  std::unique_ptr<HttpConnection> connection;
  MemoryStream answer{65536};
  bool readAnswer;

 private:
  bool connect();
  bool sendRequest();
  std::string closingDelimiter() const;

  bool bodyComplete_ = true;
};

}  // namespace tessara::HTTP
