/*
 * Codes a response body for the client's Accept-Encoding: gzip is only flagged on the rule, while
 * deflate packs a zlib stream here.
 */
#include "tools/traffic_service/ContentCoding.h"

#include <zlib.h>

#include <string>

namespace standin {

namespace {

bool names(std::string_view list, std::string_view coding) {
  return list.find(coding) != std::string_view::npos;
}

}  // namespace

void codeForClient(Rule& rule, std::string_view acceptEncoding) {
  if (names(acceptEncoding, "gzip")) {
    rule.gzip = true;
    return;
  }
  if (!names(acceptEncoding, "deflate")) {
    return;
  }
  // compressBound gives the worst-case size; compress2 shrinks size to the bytes written, and on
  // failure the body and headers stay unchanged.
  uLongf size = compressBound(static_cast<uLong>(rule.body.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                reinterpret_cast<const Bytef*>(rule.body.data()),
                static_cast<uLong>(rule.body.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    return;
  }
  packed.resize(size);
  rule.body = std::move(packed);
  rule.headers.emplace_back("Content-Encoding", "deflate");
}

}  // namespace standin
