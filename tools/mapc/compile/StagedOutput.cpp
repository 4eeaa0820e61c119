/*
 * Writes whole files and stages output paths as hidden ".partial" siblings of their targets.
 * Callers take a path from stage, write there, and then commit, which swaps each partial into its
 * target in staging order. Whatever is still staged when the object dies is deleted.
 */
#include "tools/mapc/compile/StagedOutput.h"

#include <fstream>

namespace mapc {

namespace fs = std::filesystem;

bool writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Close happens before the check so that a failure while flushing is also reported as false.
  return static_cast<bool>(out);
}

// commit clears staged_ on success, so this only removes partials from a run that never committed
// or whose commit failed part-way.
StagedOutput::~StagedOutput() {
  std::error_code code;
  for (const auto& [partial, target] : staged_) {
    fs::remove_all(partial, code);
  }
}

fs::path StagedOutput::stage(const fs::path& target) {
  fs::path normal = target.lexically_normal();
  // A path with a trailing separator such as "data/v1/" has an empty filename, so its parent
  // "data/v1" is used and the partial becomes "data/.v1.partial".
  if (!normal.has_filename()) {
    normal = normal.parent_path();
  }
  const fs::path partial = normal.parent_path() / ("." + normal.filename().string() + ".partial");
  std::error_code code;
  fs::remove_all(partial, code);
  staged_.emplace_back(partial, normal);
  return partial;
}

bool StagedOutput::commit(std::string& error) {
  std::error_code code;
  for (const auto& [partial, target] : staged_) {
    // The old target is removed first because a rename onto a non-empty folder fails. When the
    // rename fails, entries before it stay in place and staged_ is kept, so the destructor removes
    // the remaining partials.
    fs::remove_all(target, code);
    fs::rename(partial, target, code);
    if (code) {
      error = "cannot move " + partial.string() + " into place: " + code.message();
      return false;
    }
  }
  staged_.clear();
  return true;
}

}  // namespace mapc
