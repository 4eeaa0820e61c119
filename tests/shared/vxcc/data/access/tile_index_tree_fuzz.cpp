// Tree files from outside: load and walk with every kind of query.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "shared/vxcc/data/access/TileIndexTree.h"

// loadFromFile takes a path, so each input is written to a per-process temporary file, loaded, and
// removed straight away. The world box spans the whole int32 range. All results are thrown away:
// the run only checks that loading and every query kind survive arbitrary bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/ypk-tree-fuzz-" + std::to_string(getpid());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return 0;
  }
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  TileIndexTree tree;
  tree.loadFromFile(path);
  std::remove(path.c_str());
  const TileBox world{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  std::vector<uint32_t> ids;
  std::vector<TileBox> boxes;
  std::vector<uint8_t> levels;
  tree.queryWithBoxes(world, 31, ids, boxes, levels);
  tree.query({0, 0, 100, 100}, 2, 5, ids);
  std::map<uint32_t, uint32_t> entries;
  tree.queryEntries(world, 31, entries);
  return 0;
}
