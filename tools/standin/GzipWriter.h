#pragma once

// Header-only, so that codec tests of the engine base can use it without the server kit.

#include <zlib.h>

#include <string>

namespace standin {

// Builds gzip files through zlib's own writer (deflateInit2 with window bits 31), with
// the optional header fields set through deflateSetHeader.
struct GzipWriter {
  std::string extra;    // FEXTRA when not empty
  std::string name;     // FNAME when not empty
  std::string comment;  // FCOMMENT when not empty
  bool headerCrc = false;
  int level = Z_DEFAULT_COMPRESSION;

  std::string write(const std::string& data) const {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      return {};
    }
    gz_header header{};
    std::string extraCopy = extra;
    std::string nameCopy = name;
    std::string commentCopy = comment;
    if (!extra.empty()) {
      header.extra = reinterpret_cast<Bytef*>(extraCopy.data());
      header.extra_len = static_cast<uInt>(extraCopy.size());
    }
    if (!name.empty()) {
      header.name = reinterpret_cast<Bytef*>(nameCopy.data());
    }
    if (!comment.empty()) {
      header.comment = reinterpret_cast<Bytef*>(commentCopy.data());
    }
    header.hcrc = headerCrc ? 1 : 0;
    header.os = 3;
    deflateSetHeader(&stream, &header);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
  }
};

// A zlib-format buffer (header and Adler-32) of `data`.
inline std::string zlibCompress(const std::string& data, int level = Z_DEFAULT_COMPRESSION) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                level) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

// Raw deflate data (no header), as some servers send for the "deflate" coding.
inline std::string rawDeflate(const std::string& data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return {};
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace standin
