#pragma once

// Header-only, so that codec tests of the engine base can use it without the server kit.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace standin {

// Builds a chunked body: the data cut into chunks of the given sizes (the last size
// repeats), each size line with an optional extension, then the last chunk, trailer
// lines and the final line break.
struct ChunkedWriter {
  std::vector<std::size_t> chunkSizes{16384};
  std::string extension;              // e.g. ";name=value", added to every size line
  std::vector<std::string> trailers;  // e.g. "X-Checksum: 1", without line breaks
  bool upperCaseHex = false;

  std::string write(const std::string& data) const {
    std::string out;
    std::size_t offset = 0;
    std::size_t index = 0;
    while (offset < data.size()) {
      const std::size_t size =
          std::min(chunkSizes[std::min(index, chunkSizes.size() - 1)], data.size() - offset);
      ++index;
      if (size == 0) {
        continue;
      }
      char line[32];
      std::snprintf(line, sizeof(line), upperCaseHex ? "%zX" : "%zx", size);
      out += line;
      out += extension;
      out += "\r\n";
      out.append(data, offset, size);
      out += "\r\n";
      offset += size;
    }
    out += "0" + extension + "\r\n";
    for (const auto& trailer : trailers) {
      out += trailer + "\r\n";
    }
    out += "\r\n";
    return out;
  }
};

}  // namespace standin
