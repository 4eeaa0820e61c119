#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include <json/reader.h>
#include <json/value.h>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/streams/ReadWholeFile.h"
#include "shared/vxcc/fcd/FcdPacket.h"
#include "shared/vxcc/fcd/FcdStyledJson.h"

namespace {

struct PartTags {
  std::string_view start;
  std::string_view end;
};

constexpr PartTags kInitTags{"<INIT_PART>\n", "</INIT_PART>\n"};
constexpr PartTags kPositionsTags{"<POSITIONS_PART>\n", "</POSITIONS_PART>\n"};
constexpr PartTags kAccelerationsTags{"<ACCELERATIONS_PART>\n", "</ACCELERATIONS_PART>\n"};
constexpr PartTags kSignsTags{"<SIGNS_PART>\n", "</SIGNS_PART>\n"};
constexpr PartTags kImagesTags{"<BINARIES_PART>\n", "</BINARIES_PART>\n"};
constexpr std::size_t kTagBytes =
    kInitTags.start.size() + kInitTags.end.size() + kPositionsTags.start.size() +
    kPositionsTags.end.size() + kAccelerationsTags.start.size() +
    kAccelerationsTags.end.size() + kSignsTags.start.size() + kSignsTags.end.size() +
    kImagesTags.start.size() + kImagesTags.end.size();

constexpr std::string_view kBarometerHeader = "Barometer data\n";
// Sign objects are shallow; a deeper piece is not a sign, and its styled text would grow
// with the square of its depth.
constexpr int kSignDepthLimit = 16;

void appendPart(std::string& out, const PartTags& tags, std::string_view content) {
  out += tags.start;
  out += content;
  out += tags.end;
}

// The bytes between the first start tag and the end tag after it; empty when either is
// missing.
std::string partOf(std::string_view content, const PartTags& tags) {
  const std::size_t start = content.find(tags.start);
  if (start == std::string_view::npos) {
    return {};
  }
  const std::size_t from = start + tags.start.size();
  const std::size_t end = content.find(tags.end, from);
  if (end == std::string_view::npos) {
    return {};
  }
  return std::string(content.substr(from, end - from));
}

// An accelerations text split at the line "Barometer data": the acceleration lines before
// it and the barometer lines after it.
struct AccelerationsSplit {
  std::string_view accelerations;
  std::string_view barometer;
  bool hasBarometer = false;
};

AccelerationsSplit splitAtBarometerHeader(std::string_view text) {
  std::size_t at = 0;
  while ((at = text.find(kBarometerHeader, at)) != std::string_view::npos) {
    if (at == 0 || text[at - 1] == '\n') {
      return {text.substr(0, at), text.substr(at + kBarometerHeader.size()), true};
    }
    ++at;
  }
  return {text, {}, false};
}

// The next piece of a signs text: from `from` to the "}" that closes the object opened
// first, counting braces outside JSON strings. A "}" with no object open ends a piece too
// (one that will not parse). Empty when no "}" follows.
std::string_view nextSignPiece(std::string_view signs, std::size_t& from) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (std::size_t i = from; i < signs.size(); ++i) {
    const char c = signs[i];
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth <= 0) {
      const std::string_view piece = signs.substr(from, i + 1 - from);
      from = i + 1;
      return piece;
    }
  }
  from = signs.size();
  return {};
}

bool parseSign(std::string_view piece, Json::Value& sign) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["failIfExtra"] = true;
  builder["stackLimit"] = kSignDepthLimit;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    return reader->parse(piece.data(), piece.data() + piece.size(), &sign, &errors) &&
           sign.isObject();
  } catch (const std::exception&) {
    // Nesting past the depth limit is reported by an exception.
    return false;
  }
}

// A JSON number as a 64-bit integer: truncated, and held at the ends of the range.
int64_t saturatedInt64(const Json::Value& value) {
  if (value.isInt64()) {
    return value.asInt64();
  }
  if (value.isUInt64()) {
    return std::numeric_limits<int64_t>::max();
  }
  const double number = value.asDouble();
  if (number >= 0x1p63) {
    return std::numeric_limits<int64_t>::max();
  }
  if (number <= -0x1p63) {
    return std::numeric_limits<int64_t>::min();
  }
  return static_cast<int64_t>(number);
}

const Json::Value* memberOf(const Json::Value& object, std::string_view name) {
  return object.find(name.data(), name.data() + name.size());
}

// Moves the sign's image offset behind `imageBytes` already held by the destination. A
// sign whose "rsrDataBlob" is not an object has no offset to move and stays as it is.
void rebaseImageOffset(Json::Value& sign, std::size_t imageBytes) {
  const Json::Value* blob = memberOf(sign, "rsrDataBlob");
  if (blob != nullptr && !blob->isObject()) {
    return;
  }
  int64_t offset = 0;
  if (blob != nullptr) {
    const Json::Value* stored = memberOf(*blob, "Offset");
    if (stored != nullptr && stored->isNumeric()) {
      offset = saturatedInt64(*stored);
    }
  }
  int64_t sum = 0;
  if (__builtin_add_overflow(offset, static_cast<int64_t>(imageBytes), &sum)) {
    sum = std::numeric_limits<int64_t>::max();
  }
  sign["rsrDataBlob"]["Offset"] = Json::Int64{sum};
}

}  // namespace

bool FcdPacket::writeToFile(const std::string& path) const {
  std::string file;
  file.reserve(fileBytes());
  appendPart(file, kInitTags, initTrip);
  appendPart(file, kPositionsTags, positions);
  appendPart(file, kAccelerationsTags, accelerations);
  appendPart(file, kSignsTags, signs);
  appendPart(file, kImagesTags, images);
  return writeFileAtomically(path, file);
}

std::shared_ptr<FcdPacket> FcdPacket::readFromFile(const std::string& tripId, int32_t chunkId,
                                                   const VXFcdInitParams& parameters,
                                                   const std::string& path) {
  std::string content;
  if (readRegularFileCapped(path, kMaxFileBytes, content) != CappedReadResult::kRead ||
      content.empty()) {
    return nullptr;
  }
  auto packet = std::make_shared<FcdPacket>();
  packet->uri = uriFor(parameters, tripId, chunkId);
  packet->initTrip = partOf(content, kInitTags);
  packet->positions = partOf(content, kPositionsTags);
  packet->accelerations = partOf(content, kAccelerationsTags);
  packet->signs = partOf(content, kSignsTags);
  packet->images = partOf(content, kImagesTags);
  return packet;
}

bool FcdPacket::append(const FcdPacket& source) {
  const AccelerationsSplit mine = splitAtBarometerHeader(accelerations);
  const AccelerationsSplit theirs = splitAtBarometerHeader(source.accelerations);
  const bool hasBarometer = mine.hasBarometer || theirs.hasBarometer;
  const std::string& mergedInit =
      initTrip.size() < source.initTrip.size() ? source.initTrip : initTrip;

  // Everything but the restyled signs is known before a byte is copied, so a merge past
  // the bound (a huge destination included) is refused without building it.
  const std::size_t fixedBytes =
      kTagBytes + mergedInit.size() + positions.size() + source.positions.size() +
      mine.accelerations.size() + theirs.accelerations.size() +
      (hasBarometer ? kBarometerHeader.size() : 0) + mine.barometer.size() +
      theirs.barometer.size() + signs.size() + images.size() + source.images.size();
  if (fixedBytes > kMaxFileBytes) {
    return false;
  }
  std::string mergedSigns = signs;
  std::size_t from = 0;
  while (from < source.signs.size()) {
    const std::string_view piece = nextSignPiece(source.signs, from);
    Json::Value sign;
    if (piece.empty() || !parseSign(piece, sign)) {
      continue;
    }
    rebaseImageOffset(sign, images.size());
    mergedSigns += fcdStyledJson(sign);
    if (fixedBytes - signs.size() + mergedSigns.size() > kMaxFileBytes) {
      return false;
    }
  }

  std::string mergedAccelerations;
  mergedAccelerations.reserve(accelerations.size() + source.accelerations.size());
  mergedAccelerations += mine.accelerations;
  mergedAccelerations += theirs.accelerations;
  if (hasBarometer) {
    mergedAccelerations += kBarometerHeader;
    mergedAccelerations += mine.barometer;
    mergedAccelerations += theirs.barometer;
  }
  initTrip = mergedInit;
  accelerations = std::move(mergedAccelerations);
  positions.append(source.positions);
  signs = std::move(mergedSigns);
  images.append(source.images);
  return true;
}

std::size_t FcdPacket::fileBytes() const {
  return kTagBytes + initTrip.size() + positions.size() + accelerations.size() +
         signs.size() + images.size();
}
