/*
 * Appends timestamped entries to a log file in the documents folder, and writes a header only when
 * this call is the one that creates the file. Each call opens and closes the file itself.
 */
#include "app/core/DiagnosticLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/dates/DateFormatter.h"

namespace {

// Loops because write may accept fewer bytes than asked. An error or a zero-byte write gives up
// and returns false, and callers ignore that.
bool writeAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0) {
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

DiagnosticLog::DiagnosticLog(std::filesystem::path documents)
    : file_(std::move(documents) / "ypk.log") {}

void DiagnosticLog::append(std::string_view message) const {
  const std::string date = platform::describe(platform::now());
  // O_EXCL makes exactly one writer the creator, so the header appears once.
  const int created = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (created >= 0) {
    writeAll(created, "Yonder by log file created " + date + "\n\n");
    ::close(created);
  }
  // Opened again in append mode so each entry lands at the current end, even when other writers
  // are appending too.
  const int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  writeAll(fd, "\n" + date + "\n" + std::string(message));
  ::close(fd);
}
