#pragma once

#include <filesystem>
#include <string_view>

// The diagnostic log "ypk.log" in a documents folder: a header line when the file
// is made, then one entry per call, appended and never rotated. Best effort: an
// entry that cannot be written is lost silently.
class DiagnosticLog {
 public:
  explicit DiagnosticLog(std::filesystem::path documents);

  void append(std::string_view message) const;

 private:
  std::filesystem::path file_;
};
