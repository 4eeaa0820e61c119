#include "shared/vxcc/base/streams/ReadWholeFile.h"

#include "shared/vxcc/base/streams/FileOrMemoryReader.h"

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FileOrMemoryReader reader;
  if (!reader.open(path.c_str(), false)) {
    return false;
  }
  const MemoryStream& loaded = *reader.memory();
  if (loaded.size() == 0) {
    return false;
  }
  bytes.assign(loaded.start(), loaded.dataEnd());
  return true;
}
