#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace standin {

// What a "Range" header asks of a resource of known size. Only single ranges are
// served as such; a header that is malformed, names another unit or asks for several
// ranges is answered with the whole resource, which a server is free to do.
struct RangeRequest {
  enum class Kind { Whole, Partial, Unsatisfiable };
  Kind kind = Kind::Whole;
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};

RangeRequest resolveRange(std::string_view header, std::uint64_t size);

// "bytes 500-999/1000" for a partial answer.
std::string contentRange(const RangeRequest& range, std::uint64_t size);

// "bytes */1000" for a range that lies outside the resource.
std::string unsatisfiedContentRange(std::uint64_t size);

}  // namespace standin
