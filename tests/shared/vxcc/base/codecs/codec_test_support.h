#pragma once

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "shared/vxcc/base/streams/ConsumeInterface.h"

// A sink that keeps what it is given and can be told to refuse after some bytes.
class StringSink : public ConsumeInterface {
 public:
  explicit StringSink(std::size_t refuseAfter = std::string::npos) : refuseAfter_(refuseAfter) {}

  bool close() override {
    closed = true;
    return true;
  }
  bool reserve(uint32_t) override { return true; }
  bool consume(const void* data, size_t length) override {
    if (bytes.size() + length > refuseAfter_) {
      return false;
    }
    bytes.append(static_cast<const char*>(data), length);
    ++pieces;
    largestPiece = std::max(largestPiece, length);
    return true;
  }

  std::string bytes;
  int pieces = 0;
  std::size_t largestPiece = 0;
  bool closed = false;

 private:
  std::size_t refuseAfter_;
};

// Feeds `data` to the sink cut at the given ascending offsets; false at the first refusal.
inline bool feedSplit(ConsumeInterface& sink, const std::string& data,
                      const std::vector<std::size_t>& cuts) {
  std::size_t begin = 0;
  for (const std::size_t cut : cuts) {
    if (cut <= begin || cut >= data.size()) {
      continue;
    }
    if (!sink.consume(data.data() + begin, cut - begin)) {
      return false;
    }
    begin = cut;
  }
  return sink.consume(data.data() + begin, data.size() - begin);
}

inline std::vector<std::size_t> randomCuts(std::mt19937& random, std::size_t size, int count) {
  std::vector<std::size_t> cuts;
  if (size < 2) {
    return cuts;
  }
  std::uniform_int_distribution<std::size_t> offset(1, size - 1);
  for (int i = 0; i < count; ++i) {
    cuts.push_back(offset(random));
  }
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

inline std::string randomText(std::mt19937& random, std::size_t size) {
  // Compressible but not trivial: words from a small alphabet with random bytes mixed in.
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> letter('a', 'h');
  std::string text(size, '\0');
  for (char& c : text) {
    c = static_cast<char>(byte(random) < 32 ? byte(random) : letter(random));
  }
  return text;
}

// Flips, inserts or cuts bytes at random.
inline std::string mutate(std::mt19937& random, std::string data) {
  if (data.empty()) {
    return data;
  }
  std::uniform_int_distribution<std::size_t> position(0, data.size() - 1);
  std::uniform_int_distribution<int> kind(0, 2);
  std::uniform_int_distribution<int> bit(0, 7);
  switch (kind(random)) {
    case 0:
      data[position(random)] ^= static_cast<char>(1 << bit(random));
      break;
    case 1:
      data.insert(position(random), 1, static_cast<char>(bit(random) * 31));
      break;
    default:
      data.resize(position(random));
      break;
  }
  return data;
}

// The shared data folder: YPK_SHARED_DIR, else "../shared" beside the source tree.
inline std::string sharedDataFolder() {
  if (const char* shared = std::getenv("YPK_SHARED_DIR")) {
    return shared;
  }
  std::string source = __FILE__;
  return source.substr(0, source.rfind("/tests/")) + "/../shared";
}

// The OpenStreetMap extract of Monaco from the shared data folder.
inline std::string readMonacoExtract() {
  std::ifstream file(sharedDataFolder() + "/data/osm/monaco.osm.pbf", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
