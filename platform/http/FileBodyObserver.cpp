/*
 * Writes an answer's body to a file from the worker thread, then reports the end through the Ended
 * callback. response() decides from the status whether the body is kept at all. data() opens the
 * file on the first accepted chunk and appends each chunk. finished() turns a status outside 200
 * to 299 into an error, makes an empty file for such an answer that had no body, and closes the
 * file. On an error or a cancel it removes the file before calling Ended.
 */
#include "platform/http/FileBodyObserver.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {

FileBodyObserver::FileBodyObserver(std::filesystem::path file, Ended ended)
    : file_(std::move(file)), ended_(std::move(ended)) {}

// Removes a half-written file when the observer goes away with its stream still open.
FileBodyObserver::~FileBodyObserver() {
  discard();
}

void FileBodyObserver::response(const HttpResponse& response) {
  accepted_ = response.isSuccess();
}

// A second call with the stream already open does nothing, so data() can call it for every chunk.
std::optional<HttpError> FileBodyObserver::open() {
  if (stream_ != nullptr) {
    return std::nullopt;
  }
  // "wb" truncates any file already at the path.
  stream_ = std::fopen(file_.c_str(), "wb");
  if (stream_ == nullptr) {
    return HttpError{HttpErrorKind::File, 0,
                     "The file " + file_.string() + " could not be made: " + std::strerror(errno)};
  }
  return std::nullopt;
}

std::optional<HttpError> FileBodyObserver::data(const char* bytes, std::size_t size) {
  if (!accepted_) {
    return std::nullopt;  // the body of a refused answer is not wanted
  }
  if (auto error = open()) {
    return error;
  }
  if (std::fwrite(bytes, 1, size, stream_) != size) {
    return HttpError{
        HttpErrorKind::File, 0,
        "The file " + file_.string() + " could not be written: " + std::strerror(errno)};
  }
  return std::nullopt;
}

void FileBodyObserver::discard() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
  }
}

void FileBodyObserver::finished(const HttpResponse& response, const std::optional<HttpError>& error,
                                bool cancelled) {
  std::optional<HttpError> outcome = error;
  // The status is checked first. A refused answer never opened the file, because data() skips its
  // body, so discard() below finds nothing to remove.
  if (!cancelled && !outcome && !response.isSuccess()) {
    outcome = HttpError{HttpErrorKind::Status, response.status,
                        "The server answered with status " + std::to_string(response.status) + "."};
  }
  if (!cancelled && !outcome) {
    // Makes the file for a 200 to 299 answer that had no body, so a success always leaves a file,
    // possibly an empty one.
    outcome = open();
  }
  if (!cancelled && !outcome) {
    // fclose can fail while writing out buffered bytes; the file is then incomplete and is
    // removed.
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!closed) {
      outcome = HttpError{HttpErrorKind::File, response.status,
                          "The file " + file_.string() + " could not be written."};
      std::error_code ignored;
      std::filesystem::remove(file_, ignored);
    }
  } else {
    discard();
  }
  // Errors made by this observer carry a status of 0; here they get the answer's status, and a
  // Status error keeps its own.
  if (outcome && outcome->status == 0) {
    outcome->status = response.status;
  }
  ended_(response, outcome, cancelled);
}

}  // namespace platform
