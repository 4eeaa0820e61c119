/*
 * Holds back the first byte of a deflate-coded body until the second one arrives, uses the pair to
 * choose zlib or raw deflate for the inflater, then feeds it both bytes and every later chunk,
 * moving from kStart through kBody to kComplete or kFailed. Once complete, further bytes are
 * accepted and dropped; once failed, every call is refused.
 */
#include "shared/vxcc/base/codecs/DeflateUnpack.h"

namespace {

// The zlib header test: the low four bits of CMF name deflate (8), the window exponent is at most
// 7, and CMF*256+FLG is a multiple of 31; for example 0x78 0x9C gives 30876, which is 31*996.
bool isZlibHeader(uint8_t cmf, uint8_t flg) {
  return (cmf & 0x0F) == Z_DEFLATED && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
}

}  // namespace

bool deflateUnpack::inflate(const uint8_t* bytes, std::size_t length) {
  std::size_t used = 0;
  switch (inflater_.inflateInto(bytes, length, used, downstream_, nullptr)) {
    case ZlibInflater::Result::kError:
      inflater_.end();
      stage_ = Stage::kFailed;
      return false;
    case ZlibInflater::Result::kEnd:
      inflater_.end();
      stage_ = Stage::kComplete;
      return true;
    case ZlibInflater::Result::kNeedMore:
      return true;
  }
  return false;
}

bool deflateUnpack::start(const uint8_t* bytes, std::size_t length) {
  // The first byte may arrive alone; it is kept and the choice waits for the next call, which
  // comes back here with haveFirstByte_ already set.
  if (!haveFirstByte_) {
    firstByte_ = bytes[0];
    haveFirstByte_ = true;
    ++bytes;
    --length;
    if (length == 0) {
      return true;
    }
  }
  const bool zlibFormat = isZlibHeader(firstByte_, bytes[0]);
  if (!inflater_.init(zlibFormat ? MAX_WBITS : -MAX_WBITS)) {
    stage_ = Stage::kFailed;
    return false;
  }
  stage_ = Stage::kBody;
  // The saved first byte is inflated first, and the rest follows only if that byte neither ended
  // nor failed the stream.
  return inflate(&firstByte_, 1) && (stage_ != Stage::kBody || inflate(bytes, length));
}

bool deflateUnpack::consume(const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  switch (stage_) {
    case Stage::kFailed:
      return false;
    case Stage::kComplete:
      return true;
    case Stage::kStart:
      return length == 0 || start(bytes, length);
    case Stage::kBody:
      return inflate(bytes, length);
  }
  return false;
}

bool deflateUnpack::close() {
  const bool complete = stage_ == Stage::kComplete;
  inflater_.end();
  if (!complete) {
    stage_ = Stage::kFailed;
  }
  return complete;
}
