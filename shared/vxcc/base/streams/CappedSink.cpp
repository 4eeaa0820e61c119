#include "shared/vxcc/base/streams/CappedSink.h"

bool CappedSink::close() {
  return target_.close() && !overLimit_;
}

bool CappedSink::reserve(uint32_t size) {
  // A reservation is only a hint; one past the limit is clipped rather than refused,
  // since the bytes themselves may still fit.
  const std::size_t room = limit_ - passed_;
  return target_.reserve(static_cast<uint32_t>(size < room ? size : room));
}

bool CappedSink::consume(const void* data, size_t length) {
  if (overLimit_ || length > limit_ - passed_) {
    overLimit_ = true;
    return false;
  }
  if (!target_.consume(data, length)) {
    return false;
  }
  passed_ += length;
  return true;
}
