/*
 * Decodes a gzip stream in stages that only move forward. Header bytes are buffered until
 * parseHeader can measure the whole header. The rest goes through ZlibInflater straight into the
 * downstream while crc_ is updated. After the deflate data, eight trailer bytes are collected and
 * compared with that CRC and the inflater's output count. A failure is final, and gunzipBuffer
 * runs one unpacker over a whole buffer.
 */
#include "shared/vxcc/base/GzipUnpack.h"

#include <algorithm>

namespace {

constexpr uint8_t kId1 = 0x1F;
constexpr uint8_t kId2 = 0x8B;
constexpr uint8_t kDeflate = 8;
constexpr uint8_t kFlagHeaderCrc = 2;
constexpr uint8_t kFlagExtra = 4;
constexpr uint8_t kFlagName = 8;
constexpr uint8_t kFlagComment = 16;
constexpr uint8_t kReservedFlags = 0xE0;
constexpr std::size_t kFixedHeaderSize = 10;
constexpr std::size_t kTrailerSize = 8;

uint32_t readLittleEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
         (uint32_t{bytes[3]} << 24);
}

}  // namespace

// crc32 with no data gives the starting CRC; negative window bits put zlib in raw mode because the
// header is parsed here, and a failed init makes every consume return false.
gzipUnpack::gzipUnpack(ConsumeInterface& downstream)
    : downstream_(downstream), crc_(crc32(0, nullptr, 0)) {
  if (!inflater_.init(-MAX_WBITS)) {
    stage_ = Stage::kFailed;
  }
}

bool gzipUnpack::fail() {
  inflater_.end();
  stage_ = Stage::kFailed;
  return false;
}

// Each fixed byte is checked as soon as it is buffered, so a wrong first byte fails at once
// instead of waiting for ten bytes.
long gzipUnpack::parseHeader() const {
  const std::size_t size = header_.size();
  if (size >= 1 && header_[0] != kId1) {
    return -1;
  }
  if (size >= 2 && header_[1] != kId2) {
    return -1;
  }
  if (size >= 3 && header_[2] != kDeflate) {
    return -1;
  }
  if (size >= 4 && (header_[3] & kReservedFlags) != 0) {
    return -1;
  }
  if (size < kFixedHeaderSize) {
    return 0;
  }
  const uint8_t flags = header_[3];
  std::size_t position = kFixedHeaderSize;
  if (flags & kFlagExtra) {
    if (size < position + 2) {
      return 0;
    }
    // The extra field is a two-byte little-endian length plus that many bytes; they may not all be
    // buffered yet, which the final comparison catches.
    position += 2 + (std::size_t{header_[position]} | (std::size_t{header_[position + 1]} << 8));
  }
  // Name and comment are zero-terminated: with flag 8 and the bytes 'a', 0 after the fixed part,
  // position goes 10, 11, then 12 past the terminator.
  for (const uint8_t flag : {kFlagName, kFlagComment}) {
    if ((flags & flag) == 0) {
      continue;
    }
    while (position < size && header_[position] != 0) {
      ++position;
    }
    if (position >= size) {
      return 0;
    }
    ++position;
  }
  // The header CRC is skipped, not checked.
  if (flags & kFlagHeaderCrc) {
    position += 2;
  }
  return position <= size ? static_cast<long>(position) : 0;
}

// The trailer may arrive split over several calls; only the bytes still missing from eight are
// copied.
bool gzipUnpack::takeTrailer(const uint8_t* bytes, std::size_t length) {
  const std::size_t take = std::min(length, kTrailerSize - trailerSize_);
  std::copy(bytes, bytes + take, trailer_ + trailerSize_);
  trailerSize_ += take;
  if (trailerSize_ < kTrailerSize) {
    return true;
  }
  const uint32_t expectedCrc = readLittleEndian32(trailer_);
  const uint32_t expectedSize = readLittleEndian32(trailer_ + 4);
  // The stored size is the output length modulo 2^32, hence the cast of totalOut.
  if (expectedCrc != static_cast<uint32_t>(crc_) ||
      expectedSize != static_cast<uint32_t>(inflater_.totalOut())) {
    return fail();
  }
  inflater_.end();
  stage_ = Stage::kComplete;
  return true;
}

bool gzipUnpack::consume(const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (stage_ == Stage::kFailed) {
    return false;
  }
  // A header that is still incomplete keeps every byte so that parseHeader can rescan from the
  // start on the next call.
  if (stage_ == Stage::kHeader) {
    header_.insert(header_.end(), bytes, bytes + length);
    const long headerLength = parseHeader();
    if (headerLength < 0) {
      return fail();
    }
    if (headerLength == 0) {
      return true;
    }
    stage_ = Stage::kBody;
    // Inflate what followed the header from a copy, then let the header buffer go.
    std::vector<uint8_t> rest(header_.begin() + headerLength, header_.end());
    header_.clear();
    header_.shrink_to_fit();
    return rest.empty() || consume(rest.data(), rest.size());
  }
  if (stage_ == Stage::kBody) {
    std::size_t used = 0;
    // used tells how many input bytes belonged to the deflate data; whatever follows them in this
    // call is trailer.
    const auto result = inflater_.inflateInto(bytes, length, used, downstream_, &crc_);
    if (result == ZlibInflater::Result::kError) {
      return fail();
    }
    if (result == ZlibInflater::Result::kNeedMore) {
      return true;
    }
    stage_ = Stage::kTrailer;
    bytes += used;
    length -= used;
  }
  if (stage_ == Stage::kTrailer) {
    return takeTrailer(bytes, length);
  }
  // Bytes after a complete member are not part of the body.
  return true;
}

bool gzipUnpack::close() {
  const bool complete = stage_ == Stage::kComplete;
  if (!complete) {
    fail();
  }
  return complete;
}

// close comes first in the expression so it runs even when consume failed, ending the inflater
// either way.
bool gunzipBuffer(const void* bytes, std::size_t length, ConsumeInterface& consumer) {
  gzipUnpack unpacker(consumer);
  const bool consumed = unpacker.consume(bytes, length);
  return unpacker.close() && consumed;
}
