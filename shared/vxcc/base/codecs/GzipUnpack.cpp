/*
 * Walks a gzip member byte by byte through the header fields its flags select, then hands the
 * deflate data to a raw inflater that also updates a running CRC-32, and finally collects the
 * eight trailer bytes and compares them with that CRC and the inflater's output count. One consume
 * call may span several stages, each taking the bytes the stage before it left. A failure ends the
 * inflater, and every later consume is refused.
 */
#include "shared/vxcc/base/codecs/GzipUnpack.h"

#include <algorithm>

#include "shared/vxcc/base/codecs/DecodeLimits.h"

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

// Raw mode, because this class parses the gzip header itself; if setup fails the object starts in
// kFailed and refuses all input.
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

bool gzipUnpack::headerHas(HeaderField field) const {
  switch (field) {
    case HeaderField::kExtraLength:
      return (flags_ & kFlagExtra) != 0;
    case HeaderField::kExtra:
      return (flags_ & kFlagExtra) != 0 && extraLength_ > 0;
    case HeaderField::kName:
      return (flags_ & kFlagName) != 0;
    case HeaderField::kComment:
      return (flags_ & kFlagComment) != 0;
    case HeaderField::kHeaderCrc:
      return (flags_ & kFlagHeaderCrc) != 0;
    case HeaderField::kFixed:
    case HeaderField::kDone:
      return true;
  }
  return true;
}

// Skips the fields the flags leave out: with only FNAME set, kFixed moves straight to kName, and
// after the name's NUL it passes kComment and kHeaderCrc to kDone. kExtra is also skipped when its
// length is zero, since no byte could ever end it.
void gzipUnpack::nextHeaderField() {
  fieldRead_ = 0;
  do {
    field_ = static_cast<HeaderField>(static_cast<int>(field_) + 1);
  } while (!headerHas(field_));
  if (field_ == HeaderField::kDone) {
    stage_ = Stage::kBody;
  }
}

std::size_t gzipUnpack::takeHeader(const uint8_t* bytes, std::size_t length) {
  std::size_t taken = 0;
  while (taken < length && stage_ == Stage::kHeader) {
    // Counted before each byte is read, so the whole header, fixed part included, is bounded
    // however its optional fields split it.
    if (++headerRead_ > DecodeLimits::kGzipHeaderBytes) {
      fail();
      return taken;
    }
    const uint8_t byte = bytes[taken++];
    const std::size_t index = fieldRead_++;
    switch (field_) {
      case HeaderField::kFixed: {
        // Bytes 4 to 9 (time, extra flags, system) are read but not checked.
        const bool wrong = (index == 0 && byte != kId1) || (index == 1 && byte != kId2) ||
                           (index == 2 && byte != kDeflate) ||
                           (index == 3 && (byte & kReservedFlags) != 0);
        if (wrong) {
          fail();
          return taken;
        }
        if (index == 3) {
          flags_ = byte;
        }
        if (fieldRead_ == kFixedHeaderSize) {
          nextHeaderField();
        }
        break;
      }
      case HeaderField::kExtraLength:
        // Little-endian: index 0 is the low byte and index 1 is shifted up by eight.
        extraLength_ |= std::size_t{byte} << (8 * index);
        if (fieldRead_ == 2) {
          nextHeaderField();
        }
        break;
      case HeaderField::kExtra:
        // The extra field's bytes are only counted and then dropped.
        if (fieldRead_ == extraLength_) {
          nextHeaderField();
        }
        break;
      case HeaderField::kName:
      case HeaderField::kComment:
        if (byte == 0) {
          nextHeaderField();
        }
        break;
      case HeaderField::kHeaderCrc:
        if (fieldRead_ == 2) {
          nextHeaderField();
        }
        break;
      case HeaderField::kDone:
        break;
    }
  }
  return taken;
}

bool gzipUnpack::takeTrailer(const uint8_t* bytes, std::size_t length) {
  // The trailer may be split across calls; at most the bytes still missing are taken, and anything
  // after them is ignored.
  const std::size_t take = std::min(length, kTrailerSize - trailerSize_);
  std::copy(bytes, bytes + take, trailer_ + trailerSize_);
  trailerSize_ += take;
  if (trailerSize_ < kTrailerSize) {
    return true;
  }
  const uint32_t expectedCrc = readLittleEndian32(trailer_);
  const uint32_t expectedSize = readLittleEndian32(trailer_ + 4);
  // Both values are compared as 32 bits; the size field holds the output length modulo 2^32, so
  // only the low bits of totalOut count.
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
  if (stage_ == Stage::kHeader) {
    const std::size_t taken = takeHeader(bytes, length);
    bytes += taken;
    length -= taken;
    // The header did not finish in this chunk: the answer is true unless it was malformed or too
    // long.
    if (stage_ != Stage::kBody) {
      return stage_ != Stage::kFailed;
    }
  }
  if (stage_ == Stage::kBody) {
    std::size_t used = 0;
    const auto result = inflater_.inflateInto(bytes, length, used, downstream_, &crc_);
    if (result == ZlibInflater::Result::kError) {
      return fail();
    }
    if (result == ZlibInflater::Result::kNeedMore) {
      return true;
    }
    // The deflate stream has ended; the bytes it did not use begin the trailer.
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

// consume runs first, and close always runs after it so the inflater is ended even when consume
// failed; the result needs both to succeed.
bool gunzipBuffer(const void* bytes, std::size_t length, ConsumeInterface& consumer) {
  gzipUnpack unpacker(consumer);
  const bool consumed = unpacker.consume(bytes, length);
  return unpacker.close() && consumed;
}
