/*
 * Builds the bytes of the placeholder search index and writes the two files a package carries, the
 * header-only token file and an empty position table.
 */
#include "tools/mapc/compile/EmptySearchIndex.h"

#include "tools/mapc/compile/StagedOutput.h"
#include "tools/mapc/format/ByteWriter.h"

namespace mapc {

namespace {

// Two bytes of format word and four 32-bit fields: 2 + 4 × 4 = 18.
constexpr uint32_t kHeaderBytes = 18;

}  // namespace

std::string emptySearchIndexBytes() {
  ByteWriter writer;
  writer.u16(0);             // format word
  writer.u32(0);             // tokens
  writer.u32(0);             // objects
  writer.u32(kHeaderBytes);  // the object list follows the header
  writer.u32(0);             // token groups
  return writer.bytes();
}

bool writeEmptySearchIndex(const std::filesystem::path& folder, const std::string& name,
                           std::string& error) {
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  for (const auto& [file, bytes] : {std::pair{name + ".vxi", emptySearchIndexBytes()},
                                    std::pair{name + ".vxi.dat", std::string()}}) {
    // A failed create_directories is reported at the first file, so the message names NAME.vxi
    // rather than the folder.
    if (code || !writeFile(folder / file, bytes)) {
      error = "cannot write " + (folder / file).string();
      return false;
    }
  }
  return true;
}

}  // namespace mapc
