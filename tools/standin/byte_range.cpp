/*
 * Turns a single-range "Range" header into a start and length within a resource of known size, or
 * into "unsatisfiable". Anything it cannot use (another unit, a comma, a missing dash, bad digits
 * or a reversed range) yields the whole resource. `position` accepts digits only, and
 * `startsWithBytesUnit` matches the unit ignoring ASCII case. `contentRange` and
 * `unsatisfiedContentRange` format the matching response headers.
 */
#include "tools/standin/byte_range.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "tools/standin/headers.h"

namespace standin {
namespace {

// Digits only: from_chars alone would accept a sign, and overflow must not wrap.
std::optional<std::uint64_t> position(std::string_view digits) {
  // Rejects the empty string, signs and embedded spaces before from_chars sees them.
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A value beyond 64 bits comes back as an error, so the header is answered with the whole
  // resource rather than a wrapped number.
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

bool startsWithBytesUnit(std::string_view header) {
  static constexpr std::string_view kUnit = "bytes=";
  if (header.size() < kUnit.size()) {
    return false;
  }
  for (std::size_t i = 0; i < kUnit.size(); ++i) {
    const char c = header[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kUnit[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

RangeRequest resolveRange(std::string_view header, std::uint64_t size) {
  const RangeRequest whole;
  header = trimmedSpaces(header);
  if (!startsWithBytesUnit(header)) {
    return whole;
  }
  // Skips the six characters of "bytes=".
  const std::string_view spec = trimmedSpaces(header.substr(6));
  const std::size_t dash = spec.find('-');
  // A comma means several ranges, which are served as the whole resource.
  if (spec.find(',') != std::string_view::npos || dash == std::string_view::npos) {
    return whole;
  }
  const std::string_view firstText = trimmedSpaces(spec.substr(0, dash));
  const std::string_view lastText = trimmedSpaces(spec.substr(dash + 1));

  if (firstText.empty()) {
    // A suffix: the final N bytes.
    const auto suffix = position(lastText);
    if (!suffix) {
      return whole;
    }
    // A zero suffix, or any suffix of an empty resource, has no bytes to send.
    if (*suffix == 0 || size == 0) {
      return {RangeRequest::Kind::Unsatisfiable};
    }
    // For size 1000, "-300" gives first 700 and length 300; "-5000" is clamped to all 1000 bytes.
    const std::uint64_t length = std::min(*suffix, size);
    return {RangeRequest::Kind::Partial, size - length, length};
  }

  const auto first = position(firstText);
  if (!first) {
    return whole;
  }
  // An open end such as "500-" runs to the last byte once clamped below.
  std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
  if (!lastText.empty()) {
    const auto parsed = position(lastText);
    if (!parsed || *parsed < *first) {
      return whole;
    }
    last = *parsed;
  }
  // A start at or past the end is unsatisfiable; this includes every start when the size is 0.
  if (*first >= size) {
    return {RangeRequest::Kind::Unsatisfiable};
  }
  // For size 1000, "500-1999" becomes 500 to 999, length 500.
  last = std::min(last, size - 1);
  return {RangeRequest::Kind::Partial, *first, last - *first + 1};
}

std::string contentRange(const RangeRequest& range, std::uint64_t size) {
  // resolveRange never yields a partial range of length 0, so the end position computed here is
  // never below `first`.
  return "bytes " + std::to_string(range.first) + "-" +
         std::to_string(range.first + range.length - 1) + "/" + std::to_string(size);
}

std::string unsatisfiedContentRange(std::uint64_t size) {
  return "bytes */" + std::to_string(size);
}

}  // namespace standin
