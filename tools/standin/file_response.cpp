/*
 * Answers GET and HEAD requests for files in a Folder using cpp-httplib. It checks the method,
 * looks up the path, opens the file and uses fstat on that descriptor to confirm a regular file.
 * It sets the entity tag and date, then applies If-Modified-Since, If-Range and Range in that
 * order. The body is streamed by a content provider that captures a shared OpenFile, so the
 * descriptor stays open for as long as the provider is held.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <string_view>

#include "tools/standin/byte_range.h"
#include "tools/standin/file_validators.h"
#include "tools/standin/http_date.h"
#include "tools/standin/responses.h"

namespace standin {
namespace {

// Owns one descriptor and closes it on destruction. Copying is deleted so the descriptor is closed
// only once.
class OpenFile {
 public:
  explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
  ~OpenFile() { ::close(descriptor_); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // Reads up to `length` bytes at `offset` and writes them to `sink`; false when the
  // file ended early (it shrank while being sent) or the client went away.
  bool copyTo(httplib::DataSink& sink, std::uint64_t offset, std::size_t length) const {
    // At most 64 KiB per call; httplib calls the provider again with a later offset for the
    // remainder.
    std::array<char, 64 * 1024> buffer;
    const std::size_t wanted = std::min(length, buffer.size());
    ssize_t got;
    do {
      // pread reads at an absolute offset without moving a shared file position, and a read
      // interrupted by a signal is retried.
      got = ::pread(descriptor_, buffer.data(), wanted, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    // A read of 0 means the file ended before the promised length.
    if (got <= 0) {
      return false;
    }
    return sink.write(buffer.data(), static_cast<std::size_t>(got));
  }

 private:
  int descriptor_;
};

void respondWithStatus(httplib::Response& response, int status, std::string_view text) {
  response.status = status;
  response.set_content(std::string(text) + "\n", "text/plain");
}

}  // namespace

void respondFromFolder(const Folder& folder, const httplib::Request& request,
                       httplib::Response& response) {
  if (request.method != "GET" && request.method != "HEAD") {
    response.set_header("Allow", "GET, HEAD");
    respondWithStatus(response, 405, "Method Not Allowed");
    return;
  }
  const Folder::Lookup lookup = folder.find(request.path);
  if (lookup.kind == Folder::Lookup::Kind::Refused) {
    respondWithStatus(response, 403, "Forbidden");
    return;
  }
  // Files that were not found and files that fail to open both get 404; refused paths already got
  // 403.
  const int descriptor = lookup.kind == Folder::Lookup::Kind::Found
                             ? ::open(lookup.file.c_str(), O_RDONLY | O_CLOEXEC)
                             : -1;
  if (descriptor < 0) {
    respondWithStatus(response, 404, "Not Found");
    return;
  }
  // Wrapping the descriptor at once means every early return below closes it.
  auto file = std::make_shared<OpenFile>(descriptor);
  struct stat status {};
  // Checking the opened descriptor covers the file actually read, even if the path changed after
  // `find`.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    respondWithStatus(response, 404, "Not Found");
    return;
  }
  const auto size = static_cast<std::uint64_t>(status.st_size);
  const FileValidators validators = validatorsOf(status);
  response.set_header("ETag", validators.entityTag);
  response.set_header("Last-Modified", validators.lastModified);
  // Set before the 304 check, so a not-modified answer still carries the validators.
  response.set_header("Accept-Ranges", "bytes");

  // A file whose modification time is no later than the client's date is answered 304 with no
  // body.
  if (const auto since = parseHttpDate(request.get_header_value("If-Modified-Since"));
      since && status.st_mtime <= *since) {
    response.status = 304;
    return;
  }

  // A range is only for the version the client holds: a stale "If-Range" validator gets
  // the whole file.
  const std::string ifRange = request.get_header_value("If-Range");
  // If-Range must equal the tag or date string exactly; an absent header sets no condition.
  const bool sameVersion =
      ifRange.empty() || ifRange == validators.entityTag || ifRange == validators.lastModified;
  const RangeRequest range =
      sameVersion ? resolveRange(request.get_header_value("Range"), size) : RangeRequest{};
  if (range.kind == RangeRequest::Kind::Unsatisfiable) {
    response.set_header("Content-Range", unsatisfiedContentRange(size));
    respondWithStatus(response, 416, "Range Not Satisfiable");
    return;
  }
  std::uint64_t first = 0;
  std::uint64_t length = size;
  response.status = 200;
  if (range.kind == RangeRequest::Kind::Partial) {
    first = range.first;
    length = range.length;
    response.status = 206;
    response.set_header("Content-Range", contentRange(range, size));
  }
  const std::string type = folder.contentType(lookup.file);
  // Only an empty file reaches this with length 0, since partial ranges are never empty.
  if (length == 0) {
    response.set_content(std::string(), type);
    return;
  }
  response.set_content_provider(
      static_cast<std::size_t>(length), type,
      [file, first](std::size_t offset, std::size_t remaining, httplib::DataSink& sink) {
        // Provider offsets count from the start of the body; for range 500-999, offset 0 reads
        // file position 500.
        return file->copyTo(sink, first + offset, remaining);
      });
}

}  // namespace standin
