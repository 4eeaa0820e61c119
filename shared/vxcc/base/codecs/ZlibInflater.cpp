/*
 * Wraps a zlib inflate stream. init (re)starts it with a chosen window format and keeps the heap
 * output area across restarts. inflateInto feeds input in chunks and drains the output area into
 * the downstream, updating an optional CRC and a running output total. end or the destructor
 * releases the zlib state. inflateInto returns kError until an init has succeeded.
 */
#include "shared/vxcc/base/codecs/ZlibInflater.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr std::size_t kOutputAreaSize = 64 * 1024;

}  // namespace

ZlibInflater::~ZlibInflater() {
  end();
}

bool ZlibInflater::init(int windowBits) {
  // Ending first lets init restart a stream already in use without leaking zlib's internal state.
  end();
  if (!area_) {
    area_.reset(new (std::nothrow) Bytef[kOutputAreaSize]);
    if (!area_) {
      return false;
    }
  }
  // Zeroed so zalloc and zfree are null, which makes zlib use its default allocator.
  stream_ = z_stream{};
  ready_ = inflateInit2(&stream_, windowBits) == Z_OK;
  totalOut_ = 0;
  return ready_;
}

void ZlibInflater::end() {
  if (ready_) {
    inflateEnd(&stream_);
    ready_ = false;
  }
}

ZlibInflater::Result ZlibInflater::inflateInto(const uint8_t* bytes, std::size_t length,
                                               std::size_t& used, ConsumeInterface& downstream,
                                               uLong* crc) {
  used = 0;
  if (!ready_) {
    return Result::kError;
  }
  Bytef* const area = area_.get();
  while (used < length) {
    // avail_in is a uInt, so input longer than its maximum is fed over several rounds of the outer
    // loop.
    const std::size_t feed = std::min<std::size_t>(length - used, std::numeric_limits<uInt>::max());
    stream_.next_in = const_cast<Bytef*>(bytes + used);
    stream_.avail_in = static_cast<uInt>(feed);
    int status = Z_OK;
    do {
      stream_.next_out = area;
      stream_.avail_out = kOutputAreaSize;
      status = inflate(&stream_, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
        return Result::kError;
      }
      // Whatever inflate wrote this pass is handed on at once, so the area can be reused on the
      // next pass.
      const std::size_t produced = kOutputAreaSize - stream_.avail_out;
      if (produced > 0) {
        if (crc != nullptr) {
          *crc = crc32(*crc, area, static_cast<uInt>(produced));
        }
        totalOut_ += produced;
        if (!downstream.consume(area, produced)) {
          return Result::kError;
        }
      }
      // Z_BUF_ERROR with room left means every input byte was taken.
    } while (status == Z_OK && (stream_.avail_in > 0 || stream_.avail_out == 0));
    // Counts what zlib took from this chunk. After Z_STREAM_END the rest stays untaken, so used
    // can be less than length.
    used += feed - stream_.avail_in;
    if (status == Z_STREAM_END) {
      return Result::kEnd;
    }
    if (stream_.avail_in > 0) {
      // No progress with room to write: never spin on the same bytes.
      return Result::kError;
    }
  }
  // All input was taken without reaching the stream's end, so the caller must supply more.
  return Result::kNeedMore;
}
