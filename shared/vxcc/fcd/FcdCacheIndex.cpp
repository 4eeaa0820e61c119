/*
 * Reads and writes the FCD cache's index file, one line per entry of the form "<trip
 * id><marker><value>", and checks every file operation against the cache-file-name rule. Reading
 * streams the file in bounded pieces into IndexReader, which tests each entry against the name
 * rule, duplicates, the entry caps and the files actually on disk. Writing emits the same line
 * format from the two maps.
 */
#include "shared/vxcc/fcd/FcdCacheIndex.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <utility>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/text/DecimalNumber.h"

namespace {

constexpr std::string_view kFileMarker = "[@/0]";
constexpr std::string_view kCounterMarker = "[@/1]";
// A line is read in pieces of at most this many characters, each judged alone.
constexpr std::size_t kPieceCharacters = 254;
// Every trip with a cached file, and the trip being recorded.
constexpr std::size_t kMaxCounters = FcdCacheIndex::kMaxFiles + 1;

// Counts matches that do not overlap; a piece with two markers of any kind is then rejected by
// take.
std::size_t occurrences(std::string_view text, std::string_view marker) {
  std::size_t count = 0;
  for (std::size_t at = text.find(marker); at != std::string_view::npos;
       at = text.find(marker, at + marker.size())) {
    ++count;
  }
  return count;
}

// The next piece of a line: up to and including its line break, or kPieceCharacters
// characters. False at the end of the file.
bool readPiece(std::FILE* file, std::string& piece) {
  piece.clear();
  // A line longer than the limit continues in the next piece, which begins mid-line and normally
  // holds no marker, so take drops it.
  while (piece.size() < kPieceCharacters) {
    const int character = getc_unlocked(file);
    if (character == EOF) {
      break;
    }
    piece.push_back(static_cast<char>(character));
    if (character == '\n') {
      break;
    }
  }
  return !piece.empty();
}

class IndexReader {
 public:
  explicit IndexReader(const std::string& folder) : folder_(folder) {}

  void take(std::string_view piece) {
    if (!piece.empty() && piece.back() == '\n') {
      piece.remove_suffix(1);
    }
    const std::size_t files = occurrences(piece, kFileMarker);
    const std::size_t counters = occurrences(piece, kCounterMarker);
    // Exactly one marker of either kind is needed, else the piece is skipped silently. Example:
    // "t1[@/0]123" gives trip "t1" and file "123", and "t1[@/1]7" sets trip t1's counter.
    if (files + counters != 1) {
      return;
    }
    const std::string_view marker = files == 1 ? kFileMarker : kCounterMarker;
    const std::size_t at = piece.find(marker);
    const std::string tripId(piece.substr(0, at));
    const std::string_view value = piece.substr(at + marker.size());
    if (files == 1) {
      takeFile(tripId, std::string(value));
    } else {
      takeCounter(tripId, value);
    }
  }

  FcdCacheIndex index;

 private:
  void takeFile(const std::string& tripId, const std::string& name) {
    const char* reason = nullptr;
    // Checks run cheapest first, so the disk is only queried for a well-formed, new name while
    // there is room. The duplicate check spans all trips, so a file belongs to at most one trip.
    if (!isFcdCacheFileName(name)) {
      reason = "not a cache file name";
    } else if (names_.count(name) != 0) {
      reason = "listed before";
    } else if (names_.size() >= FcdCacheIndex::kMaxFiles) {
      reason = "the index is full";
    } else if (fcdCacheFileSize(folder_, name) <= 0) {
      reason = "no cached file of that name";
    }
    if (reason != nullptr) {
      engineLog(EngineLogModule::Fcd, "Cache entry '%s' of trip %s dropped: %s", name.c_str(),
                tripId.c_str(), reason);
      return;
    }
    names_.insert(name);
    index.tripFiles[tripId].push_back(name);
  }

  void takeCounter(const std::string& tripId, std::string_view value) {
    // A trip that is already counted may always be updated, so a later line for the same trip
    // overwrites the earlier value even when the map is full.
    if (index.chunkCounters.size() >= kMaxCounters && index.chunkCounters.count(tripId) == 0) {
      engineLog(EngineLogModule::Fcd, "Chunk counter of trip %s dropped: the index is full",
                tripId.c_str());
      return;
    }
    index.chunkCounters[tripId] = parseLeadingInteger(value);
  }

  // Refers to read's argument, which outlives the reader.
  const std::string& folder_;
  std::set<std::string> names_;
};

}  // namespace

FcdCacheIndex FcdCacheIndex::read(const std::string& folder) {
  if (folder.empty()) {
    return {};
  }
  // A link planted under the index's name is not followed, and a FIFO does not block.
  std::FILE* file = openRegularFileForReading(folder + kFileName, false);
  if (file == nullptr) {
    return {};
  }
  IndexReader reader(folder);
  std::string piece;
  while (readPiece(file, piece)) {
    reader.take(piece);
  }
  std::fclose(file);
  return std::move(reader.index);
}

bool FcdCacheIndex::write(const std::string& folder) const {
  if (folder.empty()) {
    return false;
  }
  std::string text;
  // Maps iterate in key order, so files come out grouped by trip with trip ids sorted and each
  // trip's files in list order, followed by all counters.
  for (const auto& [tripId, files] : tripFiles) {
    for (const std::string& name : files) {
      text.append(tripId).append(kFileMarker).append(name).push_back('\n');
    }
  }
  for (const auto& [tripId, counter] : chunkCounters) {
    text.append(tripId).append(kCounterMarker).append(std::to_string(counter)).push_back('\n');
  }
  return writeFileAtomically(folder + kFileName, text);
}

std::size_t FcdCacheIndex::tripCount() const {
  std::size_t trips = 0;
  for (const auto& entry : tripFiles) {
    trips += entry.second.empty() ? 0 : 1;
  }
  return trips;
}

bool isFcdCacheFileName(std::string_view name) {
  if (name.empty() || name.size() > 20) {
    return false;
  }
  for (const char character : name) {
    if (character < '0' || character > '9') {
      return false;
    }
  }
  return true;
}

int64_t fcdCacheFileSize(const std::string& folder, const std::string& name) {
  if (folder.empty() || !isFcdCacheFileName(name)) {
    return -1;
  }
  struct stat status {};
  // lstat together with S_ISREG answers -1 alike for links, folders, FIFOs and missing entries; a
  // link to a regular file is not followed.
  if (::lstat((folder + name).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return -1;
  }
  return static_cast<int64_t>(status.st_size);
}

bool removeFcdCacheFile(const std::string& folder, const std::string& name) {
  if (fcdCacheFileSize(folder, name) < 0) {
    return false;
  }
  // unlink never removes a folder and removes a link itself, never its target, should
  // the entry have changed since the check.
  return ::unlink((folder + name).c_str()) == 0;
}
