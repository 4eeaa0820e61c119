#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace mapc {

// Writes a whole file; false when it cannot be written completely.
bool writeFile(const std::filesystem::path& path, const std::string& bytes);

// Outputs built beside their targets and renamed into place together once every one of
// them is complete, so a failed run leaves no partial folder or file where a reader
// looks. Staged paths that are not committed are removed on destruction.
class StagedOutput {
 public:
  StagedOutput() = default;
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;
  ~StagedOutput();

  // The path to write instead of `target`: ".<name>.partial" in the target's folder,
  // emptied of what an earlier failed run left.
  std::filesystem::path stage(const std::filesystem::path& target);

  // Replaces each target by its staged path, in staging order.
  bool commit(std::string& error);

 private:
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> staged_;  // partial, target
};

}  // namespace mapc
