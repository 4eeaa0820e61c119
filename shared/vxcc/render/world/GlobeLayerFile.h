#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// One globe layer file, or a world texture atlas, which is laid out alike: a table of little-endian 32-bit absolute tile offsets, then the
// tiles, each running up to the next tile's offset and the last one to the end of the
// file. The file stays open so tiles can be read from it later.
class GlobeLayerFile {
 public:
  struct TileRange {
    uint32_t offset = 0;
    uint32_t length = 0;
  };

  // Opens the file and reads its table of `tileCount` offsets. False, leaving the layer
  // unavailable, for a missing file or a table that does not fit the file: shorter than
  // the table, an offset inside the table or past the end, or offsets going backwards.
  bool open(const std::string& path, uint32_t tileCount);
  bool available() const { return file_ != nullptr; }
  uint32_t tileCount() const;
  // False for an index outside the table.
  bool tileRange(uint32_t index, TileRange& range) const;
  // The tile's bytes; false for an index outside the table, a tile longer than
  // `maxBytes` or a failed read. Safe from several threads at once.
  bool readTile(uint32_t index, std::vector<uint8_t>& bytes, std::size_t maxBytes) const;

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  std::unique_ptr<std::FILE, FileCloser> file_;
  // The tiles' offsets followed by the file size, which closes the last tile.
  std::vector<uint32_t> bounds_;
};
