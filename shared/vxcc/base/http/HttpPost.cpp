/*
 * Builds a POST body in memory and sends it once over a fresh connection. addPart appends framed
 * parts to `body`. send() refuses a body that lost a part, then connect() parses the URL and opens
 * a connection, and sendRequest() writes the head, the body and, for multipart, the closing
 * delimiter. When the answer is wanted, an HttpRequest reads it over the same connection slot into
 * `answer`, capped in size. The manager's activity is begun only after the completeness and online
 * checks pass.
 */
#include "shared/vxcc/base/http/HttpPost.h"

#include "shared/vxcc/base/streams/CappedSink.h"
#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/http/HttpConnect.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/HttpRequest.h"
#include "shared/vxcc/base/http/HttpUrl.h"

namespace tessara::HTTP {

namespace {

// Reports whether the stream took all of the text; addPart chains these with && so the first
// refusal stops the part.
bool append(MemoryStream& stream, const std::string& text) {
  return stream.consume(text.data(), text.size());
}

}  // namespace

HttpPost::HttpPost(bool readAnswerFlag, int postKind, std::string postBoundary)
    : kind(postKind), boundary(std::move(postBoundary)), readAnswer(readAnswerFlag) {}

HttpPost::~HttpPost() = default;

bool HttpPost::addPart(const std::string& partType, const std::string& name,
                       const std::string& fileName, const void* bytes, std::size_t length) {
  // && stops at the first refused append, so a part is either whole or cut at the first piece the
  // body could not hold.
  const bool appended =
      append(body, "--" + boundary + "\r\n") &&
      append(body, "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
                       fileName + "\"\r\n") &&
      append(body, "Content-Type: " + partType + "\r\n") &&
      append(body, "Content-Transfer-Encoding: binary\r\n\r\n") && body.consume(bytes, length);
  // Whatever of the part did get in stays: the body is wrong from here on, so it is never
  // sent.
  bodyComplete_ = bodyComplete_ && appended;
  return appended;
}

void HttpPost::contentType(std::string& out) const {
  // A multipart body announces its boundary: boundary "xyz" gives "multipart/mixed;boundary=xyz".
  // Any other kind is labelled as XML.
  out = kind == kMultipart ? "multipart/mixed;boundary=" + boundary : "text/xml";
}

std::string HttpPost::closingDelimiter() const {
  // The closing line is never stored in `body`; sendRequest sends it after the body and counts it
  // in Content-Length. A plain body gets none.
  return kind == kMultipart ? "--" + boundary + "--" : std::string();
}

bool HttpPost::connect() {
  // Any earlier connection is dropped first, so a failed parse leaves none open.
  connection.reset();
  HttpUrl parsed;
  if (!parseHttpUrl(url, parsed)) {
    return false;
  }
  host = parsed.host;
  port = parsed.port;
  path = parsed.path;
  HttpRoute route;
  connection = openHttpConnection(parsed, route);
  viaProxy = route.viaProxy;
  proxyHost = route.proxyHost;
  proxyPort = route.proxyPort;
  return connection != nullptr;
}

bool HttpPost::sendRequest() {
  const std::string closing = closingDelimiter();
  std::string type;
  contentType(type);
  std::string text = httpRequestHead("POST", url, path, host, port, viaProxy);
  text += "Content-type: " + type + "\r\n";
  // The length counts the body plus the closing delimiter sent after it: a 100-byte body with
  // boundary "b" adds "--b--", 5 bytes, giving 105.
  text += "Content-Length: " + std::to_string(body.size() + closing.size()) + "\r\n\r\n";
  // Stops at the first failed send; an empty closing text is not sent at all.
  return connection->sendAll(text.data(), text.size()) &&
         connection->sendAll(body.start(), body.size()) &&
         (closing.empty() || connection->sendAll(closing.data(), closing.size()));
}

bool HttpPost::send(const std::string& postUrl) {
  url = postUrl;
  HttpManager& manager = HttpManager::getInstance();
  // This check comes before the online check, so an incomplete post never begins a manager
  // activity.
  if (!bodyComplete_) {
    engineLogError(EngineLogModule::HttpManager, "post not sent: a part of its body was lost");
    return false;
  }
  if (!manager.isOnline()) {
    return false;
  }
  manager.beginActivity();
  // connect() runs first, so sendRequest only ever sees a non-null connection.
  bool result = connect() && sendRequest();
  if (result && readAnswer) {
    CappedSink capped(answer, DecodeLimits::kPostAnswerBytes);
    // The reader uses this post's `connection` as its slot, so its receive() resets this post's
    // connection when it is done.
    HttpRequest reader(&connection, &capped);
    result = reader.receive(false);
    if (!result) {
      status = reader.status;
    }
  }
  // The activity ends with the overall outcome, including connect and send failures.
  manager.endActivity(result);
  return result;
}

}  // namespace tessara::HTTP
