/*
 * Downloads one address into a partial file named by the MD5 of the address. A later attempt
 * continues that file with a Range request, guarded by If-Range with the stored validator. The
 * finished file is renamed into the target folder. Each start or resume makes an Attempt whose
 * Observer writes on the client's worker thread. pause, cancel and expire stop that attempt and
 * raise generation_, so progress and end blocks queued by older attempts are dropped. State goes
 * Ready, Executing, Ended (end queued) and then Finished when the handler runs; Paused and
 * Cancelled come from outside. The lock on the download is taken before the lock on the attempt,
 * never the other way round.
 */
#include "platform/http/ResumableDownload.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

#include "platform/appfolders/AppFolders.h"
#include "platform/digest/Md5.h"
#include "platform/files/FileOperations.h"
#include "platform/http/CurlWorker.h"
#include "platform/http/Reachability.h"
#include "platform/runloop/Dispatch.h"
#include "platform/text/PercentEncoding.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kIncompleteFolderName = "Incomplete";
constexpr const char* kValidatorSuffix = ".validator";
// A validator is an ETag or a date; anything longer is not kept.
constexpr std::size_t kMaxValidatorBytes = 1024;

std::int64_t fileSize(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  // A missing or unreadable file counts as 0 bytes, so the next attempt starts from the beginning.
  return error ? 0 : static_cast<std::int64_t>(size);
}

fs::path validatorPath(const fs::path& partial) {
  // The validator sits beside its partial file, in the same folder, with ".validator" appended.
  return fs::path(partial.string() + kValidatorSuffix);
}

std::string readValidator(const fs::path& partial) {
  std::ifstream in(validatorPath(partial), std::ios::binary);
  // Reads one byte more than the limit, to tell a 1024-byte validator from a longer one. A missing
  // file gives gcount 0 and so an empty string.
  std::string text(kMaxValidatorBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text.size() > kMaxValidatorBytes ? std::string() : text;
}

// A non-negative decimal number of at most 18 digits, so it fits any signed 64-bit sum.
std::optional<std::int64_t> decimal(std::string_view text) {
  // At most 18 digits stays below the 19-digit int64 maximum, with room for a sum of two such
  // values.
  if (text.empty() || text.size() > 18) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars takes a leading minus for signed types, so value < 0 rejects "-5". The end check
  // rejects trailing text such as "12abc".
  if (error != std::errc() || end != text.data() + text.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

// "bytes FIRST-LAST/TOTAL" (TOTAL may be "*"): the first byte, or none when the header is
// malformed or contradicts itself.
std::optional<std::int64_t> contentRangeStart(std::string_view header) {
  constexpr std::string_view kUnit = "bytes ";
  if (!header.starts_with(kUnit)) {
    return std::nullopt;
  }
  header.remove_prefix(kUnit.size());
  const auto dash = header.find('-');
  const auto slash = header.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) {
    return std::nullopt;
  }
  const auto first = decimal(header.substr(0, dash));
  const auto last = decimal(header.substr(dash + 1, slash - dash - 1));
  const std::string_view totalText = header.substr(slash + 1);
  if (!first || !last || *last < *first) {
    return std::nullopt;
  }
  if (totalText != "*") {
    const auto total = decimal(totalText);
    // last counts from zero, so total must exceed it: "bytes 0-99/100" passes and "bytes 0-99/99"
    // is refused.
    if (!total || *total <= *last) {
      return std::nullopt;
    }
  }
  return first;
}

HttpError badAnswer(long status, std::string message) {
  return HttpError{HttpErrorKind::Status, status, std::move(message),
                   HttpErrorCode::kBadServerResponse};
}

void removeQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// Why a file of `bytes` breaks its bound: more bytes than it may have or, once the file is
// complete, another size than it must have. None within the bound.
std::optional<HttpError> boundRefusal(const std::optional<FileSizeBound>& bound, long status,
                                      std::int64_t bytes, bool complete) {
  if (!bound) {
    return std::nullopt;
  }
  // Checked before the exact size, so an overlong file reports kDataLengthExceedsMaximum. Example:
  // max 1000 exact; 1001 bytes is too many, and a complete file of 999 bytes is the wrong size.
  if (bytes > bound->maxBytes) {
    return HttpError{HttpErrorKind::WrongSize, status,
                     "The file passes its size of " + std::to_string(bound->maxBytes) + " bytes.",
                     HttpErrorCode::kDataLengthExceedsMaximum};
  }
  if (complete && bound->exact && bytes != bound->maxBytes) {
    return HttpError{HttpErrorKind::WrongSize, status,
                     "The file has " + std::to_string(bytes) + " bytes, not its size of " +
                         std::to_string(bound->maxBytes) + ".",
                     HttpErrorCode::kBadServerResponse};
  }
  return std::nullopt;
}

}  // namespace

// The shared state of one request between the download and the worker thread. Once
// `stopped` is set under `mutex`, the attempt writes and reports nothing more.
struct ResumableDownload::Attempt {
  // Guards stopped and every callback of the attempt's Observer.
  std::mutex mutex;
  bool stopped = false;
  HttpTransfer transfer;
};

// Writes one request's body into the partial file, on the worker thread.
class ResumableDownload::Observer final : public TransferObserver {
 public:
  // Taken when the attempt begins, so setters called later do not change an attempt that is
  // running.
  struct Setup {
    // Held weakly, so a transfer in flight does not keep the download alive.
    std::weak_ptr<ResumableDownload> download;
    std::shared_ptr<Attempt> attempt;
    // The download's generation_ when the attempt began; deliverProgress and deliverEnd drop
    // anything from an older one.
    std::uint64_t generation = 0;
    std::string address;
    fs::path partial;
    fs::path target;
    // The size of the partial file when the request was made, and the start of its Range.
    std::int64_t offset = 0;
    bool overwrites = true;
    std::optional<FileSizeBound> bound;
  };

  explicit Observer(Setup setup) : setup_(std::move(setup)) {}
  ~Observer() override { closeFile(); }

  void response(const HttpResponse& response) override {
    std::lock_guard lock(setup_.attempt->mutex);
    // Once the attempt is stopped, nothing more is recorded or written.
    if (setup_.attempt->stopped) {
      return;
    }
    status_ = response.status;
    if (response.status >= 300 && response.status <= 399) {
      const auto location = response.header("Location");
      // An empty or missing Location leads nowhere, and one equal to the address itself would
      // loop.
      if (!location || location->empty() || *location == setup_.address) {
        failure_ = badAnswer(response.status, "The answer redirects nowhere else.");
      } else {
        // The body of the redirect is ignored. The end reports success with this address, and no
        // file is moved.
        redirect_ = *location;
      }
      return;
    }
    // The partial file no longer fits the resource; it is dropped so the next attempt starts from
    // zero.
    if (response.status == 416) {
      dropPartial();
      failure_ = badAnswer(416, "The server refused the range of the partial file.");
      return;
    }
    // Other statuses fail without touching the partial file, so it can still be continued later.
    if (response.status != 200 && response.status != 206) {
      failure_ = badAnswer(response.status, "The server answered with status " +
                                                std::to_string(response.status) + ".");
      return;
    }
    std::int64_t start = 0;
    // A 206 must start at the offset asked for. Example: asking from 500, "bytes 400-999/1000" is
    // refused and the partial file is dropped.
    if (response.status == 206) {
      const auto first = contentRangeStart(response.header("Content-Range").value_or(""));
      if (!first || *first != setup_.offset) {
        dropPartial();
        failure_ = badAnswer(206, "The server sent another range than the one asked for.");
        return;
      }
      // For a 200, start stays 0. The server sent the whole body, either ignoring Range or because
      // If-Range did not match, and openPartial truncates the file.
      start = *first;
    }
    if (const auto length = response.header("Content-Length")) {
      const auto parsed = decimal(*length);
      if (!parsed) {
        failure_ = badAnswer(response.status, "The answer's length is not a number.");
        return;
      }
      // The length of this answer's body, not of the whole file.
      requestExpected_ = *parsed;
    }
    offset_ = start;
    // Example: offset 500 with Content-Length 300 gives 800. With no length, both values stay -1
    // (unknown).
    fileExpected_ = requestExpected_ < 0 ? -1 : offset_ + requestExpected_;
    // A length that breaks the bound refuses the file before a byte of its body is read.
    if (fileExpected_ >= 0) {
      // Example: an exact bound of 1000 with 800 expected is refused here as the wrong size,
      // before any byte is read.
      if (auto refusal = boundRefusal(setup_.bound, response.status, fileExpected_, true)) {
        dropPartial();
        failure_ = std::move(refusal);
        return;
      }
    }
    // A file error is kept in failure_; data() then returns it, which stops the transfer.
    if (auto error = openPartial(response)) {
      failure_ = std::move(error);
    }
  }

  std::optional<HttpError> data(const char* bytes, std::size_t size) override {
    std::unique_lock lock(setup_.attempt->mutex);
    if (setup_.attempt->stopped) {
      // Returning an error makes the worker stop the transfer of a stopped attempt.
      return HttpError{HttpErrorKind::Network, status_, "Stopped.", HttpErrorCode::kCancelled};
    }
    if (failure_) {
      return failure_;  // the body of a refused answer is not wanted
    }
    // The body of a redirect is discarded.
    if (redirect_) {
      return std::nullopt;
    }
    // A body without a length may never end: it is cut at the first byte past the bound.
    if (auto refusal = boundRefusal(setup_.bound, status_,
                                    offset_ + received_ + static_cast<std::int64_t>(size), false)) {
      // The descriptor is closed before the partial file is removed.
      closeFile();
      dropPartial();
      failure_ = std::move(refusal);
      return failure_;
    }
    // write may take fewer bytes than asked, so the loop goes on until every byte is written, and
    // a call cut short by EINTR is retried.
    for (std::size_t written = 0; written < size;) {
      const ssize_t result = ::write(descriptor_, bytes + written, size - written);
      if (result < 0 && errno == EINTR) {
        continue;
      }
      // A result of 0 also fails, so the loop cannot spin without progress.
      if (result <= 0) {
        failure_ = HttpError{HttpErrorKind::File, status_,
                             std::string("The partial file could not be written: ") +
                                 std::strerror(errno),
                             HttpErrorCode::kCannotWriteFile};
        return failure_;
      }
      written += static_cast<std::size_t>(result);
    }
    received_ += static_cast<std::int64_t>(size);
    // The progress is built while the lock is held, so the counters are consistent.
    const ResumableProgress progress{size, received_, requestExpected_, offset_ + received_,
                                     fileExpected_};
    lock.unlock();
    // The download's own lock is taken only once the attempt's is released: pause and
    // cancel take them the other way round.
    if (auto download = setup_.download.lock()) {
      // Counts the bytes of this request only; beginAttempt resets it to 0.
      download->totalBytesRead_.store(progress.requestBytesReceived);
      download->deliverProgress(setup_.generation, progress);
    }
    return std::nullopt;
  }

  void finished(const HttpResponse&, const std::optional<HttpError>& error,
                bool cancelled) override {
    std::unique_lock lock(setup_.attempt->mutex);
    // The descriptor is closed before moveIntoPlace renames the file.
    closeFile();
    // A stopped or cancelled attempt reports nothing and keeps its partial file for a later
    // resume.
    if (setup_.attempt->stopped || cancelled) {
      return;
    }
    // The observer's own failure takes precedence over the worker's error.
    std::optional<HttpError> outcome = failure_ ? failure_ : error;
    std::string finalAddress = setup_.address;
    if (!outcome && redirect_) {
      finalAddress = *redirect_;
    } else if (!outcome && requestExpected_ >= 0 && received_ != requestExpected_) {
      outcome = HttpError{HttpErrorKind::Network, status_, "The answer ended early.",
                          HttpErrorCode::kNetworkConnectionLost};
    } else if (!outcome) {
      // Without a Content-Length, the exact size can only be checked here, at the end.
      outcome = boundRefusal(setup_.bound, status_, offset_ + received_, true);
      if (outcome) {
        dropPartial();
      } else {
        // The file is moved into place only once every check has passed.
        outcome = moveIntoPlace();
      }
    }
    lock.unlock();
    // If the download is gone, the outcome is not delivered, though the file may already have been
    // moved.
    auto download = setup_.download.lock();
    if (download == nullptr) {
      return;
    }
    if (outcome) {
      // The action holds a copy of the error; the handlers are read when the queued block runs.
      download->deliverEnd(setup_.generation,
                           [error = *outcome](const SuccessHandler&, const FailureHandler& failure) {
                             if (failure) {
                               failure(error);
                             }
                           });
    } else {
      download->deliverEnd(setup_.generation, [finalAddress](const SuccessHandler& success,
                                                             const FailureHandler&) {
        if (success) {
          success(finalAddress);
        }
      });
    }
  }

 private:
  // Opens the partial file for this answer: appended to for a 206, begun anew for a 200,
  // with the answer's validator kept beside it.
  std::optional<HttpError> openPartial(const HttpResponse& response) {
    std::error_code ignored;
    // Errors are ignored here; open() below reports a folder that is missing.
    fs::create_directories(setup_.partial.parent_path(), ignored);
    // O_APPEND for a 206 continues the partial file, and O_TRUNC for a 200 discards the bytes it
    // had. Mode 0600.
    const int mode = response.status == 206 ? O_APPEND : O_TRUNC;
    descriptor_ = ::open(setup_.partial.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | mode, 0600);
    if (descriptor_ < 0) {
      return HttpError{HttpErrorKind::File, response.status,
                       std::string("The partial file could not be made: ") + std::strerror(errno),
                       HttpErrorCode::kCannotWriteFile};
    }
    // The validator is written only for a 200. A 206 keeps the validator of the answer that began
    // the file.
    if (response.status == 200) {
      // An ETag is preferred over Last-Modified.
      std::string validator = response.header("ETag").value_or("");
      if (validator.empty()) {
        validator = response.header("Last-Modified").value_or("");
      }
      if (validator.empty() || validator.size() > kMaxValidatorBytes) {
        // The old validator is removed, so no stale If-Range goes out with the new partial file.
        removeQuietly(validatorPath(setup_.partial));
      } else {
        std::ofstream out(validatorPath(setup_.partial), std::ios::binary | std::ios::trunc);
        out << validator;
      }
    }
    return std::nullopt;
  }

  std::optional<HttpError> moveIntoPlace() {
    std::error_code error;
    // symlink_status makes a symlink at the target count as existing even when it dangles.
    if (!setup_.overwrites && fs::exists(fs::symlink_status(setup_.target, error))) {
      return HttpError{HttpErrorKind::File, status_, "The finished file exists already.",
                       HttpErrorCode::kCannotWriteFile};
    }
    fs::create_directories(setup_.target.parent_path(), error);
    // rename overwrites error, so only the rename decides the result; the outcome of
    // create_directories is dropped.
    fs::rename(setup_.partial, setup_.target, error);
    if (error) {
      return HttpError{HttpErrorKind::File, status_,
                       "The finished file could not be moved into place: " + error.message(),
                       HttpErrorCode::kCannotWriteFile};
    }
    // The validator goes once its partial file has become the finished file.
    removeQuietly(validatorPath(setup_.partial));
    return std::nullopt;
  }

  void dropPartial() {
    removeQuietly(setup_.partial);
    removeQuietly(validatorPath(setup_.partial));
  }

  void closeFile() {
    if (descriptor_ >= 0) {
      ::close(descriptor_);
      descriptor_ = -1;
    }
  }

  // offset_ is where this answer's body starts in the file, and received_ counts the bytes of this
  // answer only.
  Setup setup_;
  int descriptor_ = -1;
  long status_ = 0;
  std::int64_t offset_ = 0;
  std::int64_t received_ = 0;
  std::int64_t requestExpected_ = -1;
  std::int64_t fileExpected_ = -1;
  std::optional<std::string> redirect_;
  std::optional<HttpError> failure_;
};

fs::path ResumableDownload::incompleteFolder() {
  // Partial files live under the application's temporary folder.
  return AppFolders::standard().tmp() / kIncompleteFolderName;
}

fs::path ResumableDownload::partialFilePathForAddress(std::string_view address) {
  // The same address always maps to the same partial file, so a later download can continue it.
  return incompleteFolder() / md5Hex(address);
}

std::optional<std::string> ResumableDownload::fileNameForAddress(std::string_view address) {
  std::string_view path = address.substr(0, address.find_first_of("?#"));
  if (const auto scheme = path.find("://"); scheme != std::string_view::npos) {
    path.remove_prefix(scheme + 3);
    const auto slash = path.find('/');
    // An address with a scheme but no path gives an empty name.
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
  }
  const auto last = path.rfind('/');
  // The last segment is percent-decoded and must pass isPlainPathComponent; otherwise there is no
  // name, and start() fails.
  std::string name = percentDecode(last == std::string_view::npos ? path : path.substr(last + 1));
  if (!isPlainPathComponent(name)) {
    return std::nullopt;
  }
  return name;
}

void ResumableDownload::removePartialFilesExcept(
    const std::vector<std::pair<std::string, FileSizeBound>>& wanted) {
  // std::less<> allows lookups without building a key string.
  std::map<std::string, std::int64_t, std::less<>> kept;  // partial file name: its most bytes
  for (const auto& [address, bound] : wanted) {
    kept.emplace(md5Hex(address), bound.maxBytes);
  }
  const fs::path folder = incompleteFolder();
  // Paths are collected first and removed afterwards, so the folder is not changed while it is
  // being iterated.
  std::vector<fs::path> doomed;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    std::string name = entry.path().filename().string();
    // A validator file is judged by the name of its partial file.
    if (name.ends_with(kValidatorSuffix)) {
      name.resize(name.size() - std::char_traits<char>::length(kValidatorSuffix));
    }
    const auto found = kept.find(name);
    // Removed when the address is not wanted or when its partial file is over the bound. A missing
    // partial file counts as 0 bytes, so a wanted validator without one stays.
    if (found == kept.end() || fileSize(folder / name) > found->second) {
      doomed.push_back(entry.path());
    }
  }
  for (const fs::path& path : doomed) {
    removeItem(path);
  }
}

std::shared_ptr<ResumableDownload> ResumableDownload::create(HttpClient& client,
                                                             HttpRequest request,
                                                             fs::path targetFolder) {
  // The constructor is private, so make_shared cannot be used. A shared_ptr owner is needed
  // because weak_from_this is passed to the observer and to queued blocks.
  return std::shared_ptr<ResumableDownload>(
      new ResumableDownload(client, std::move(request), std::move(targetFolder)));
}

ResumableDownload::ResumableDownload(HttpClient& client, HttpRequest request,
                                     fs::path targetFolder)
    : client_(client),
      request_(std::move(request)),
      targetFolder_(std::move(targetFolder)),
      fileName_(fileNameForAddress(request_.url)),
      partialPath_(partialFilePathForAddress(request_.url)) {}

ResumableDownload::~ResumableDownload() {
  std::lock_guard lock(mutex_);
  // Stops the attempt, so callbacks of its observer that come later write and report nothing.
  stopAttempt();
  endBackgroundTask();
}

void ResumableDownload::setProgressHandler(ProgressHandler handler) {
  std::lock_guard lock(mutex_);
  progress_ = std::move(handler);
}

void ResumableDownload::setCompletionHandlers(SuccessHandler success, FailureHandler failure) {
  std::lock_guard lock(mutex_);
  success_ = std::move(success);
  failure_ = std::move(failure);
}

void ResumableDownload::setExpirationHandler(ExpirationHandler handler) {
  std::lock_guard lock(mutex_);
  expiration_ = std::move(handler);
}

void ResumableDownload::setProgressQueue(std::shared_ptr<DispatchQueue> queue) {
  std::lock_guard lock(mutex_);
  progressQueue_ = std::move(queue);
}

void ResumableDownload::setCompletionQueue(std::shared_ptr<DispatchQueue> queue) {
  std::lock_guard lock(mutex_);
  completionQueue_ = std::move(queue);
}

std::shared_ptr<DispatchQueue> ResumableDownload::completionQueue() const {
  std::lock_guard lock(mutex_);
  return completionQueue_;
}

void ResumableDownload::setDeletesFileOnCancel(bool deletes) {
  std::lock_guard lock(mutex_);
  deletesFileOnCancel_ = deletes;
}

void ResumableDownload::setOverwritesFile(bool overwrites) {
  std::lock_guard lock(mutex_);
  overwritesFile_ = overwrites;
}

void ResumableDownload::setFileSizeBound(std::optional<FileSizeBound> bound) {
  std::lock_guard lock(mutex_);
  sizeBound_ = bound;
}

fs::path ResumableDownload::targetPath() const {
  // Empty when the address names no plain file.
  return fileName_ ? targetFolder_ / *fileName_ : fs::path();
}

fs::path ResumableDownload::partialFilePath() const {
  return partialPath_;
}

void ResumableDownload::deletePartialFile() const {
  removeQuietly(partialPath_);
  removeQuietly(validatorPath(partialPath_));
}

void ResumableDownload::start() {
  std::unique_lock lock(mutex_);
  // Only a Ready download starts; after a pause, resume() continues it.
  if (state_ != State::Ready) {
    return;
  }
  if (!fileName_) {
    // The lock is released because failBeforeRequest takes mutex_ itself.
    lock.unlock();
    failBeforeRequest(badAnswer(0, "The address names no plain file."));
    return;
  }
  // Only a definite "not reachable" refuses; an undetermined status, with monitoring off, lets the
  // request go.
  if (Reachability::shared().status() == Reachability::kNotReachable) {
    lock.unlock();
    failBeforeRequest(HttpError{HttpErrorKind::Network, 0, "The network cannot be reached.",
                                HttpErrorCode::kNotConnectedToInternet});
    return;
  }
  state_ = State::Executing;
  beginAttempt();
}

void ResumableDownload::pause() {
  std::lock_guard lock(mutex_);
  // From Ended, raising the generation drops the queued end, so no completion handler runs.
  if (state_ != State::Executing && state_ != State::Ended) {
    return;
  }
  stopAttempt();
  // Invalidates the progress and end blocks that the stopped attempt has queued.
  ++generation_;
  state_ = State::Paused;
  endBackgroundTask();
}

void ResumableDownload::resume() {
  std::lock_guard lock(mutex_);
  if (state_ != State::Paused) {
    return;
  }
  state_ = State::Executing;
  // The new attempt continues from the size of the partial file.
  beginAttempt();
}

void ResumableDownload::cancel() {
  std::lock_guard lock(mutex_);
  // Ready, Executing, Ended and Paused downloads can all be cancelled.
  if (state_ == State::Finished || state_ == State::Cancelled) {
    return;
  }
  stopAttempt();
  ++generation_;
  state_ = State::Cancelled;
  endBackgroundTask();
  // Otherwise the partial file is kept, so a later download of the same address can continue it.
  if (deletesFileOnCancel_) {
    deletePartialFile();
  }
}

bool ResumableDownload::isExecuting() const {
  std::lock_guard lock(mutex_);
  // Ended still counts as executing until the completion runs.
  return state_ == State::Executing || state_ == State::Ended;
}

bool ResumableDownload::isPaused() const {
  std::lock_guard lock(mutex_);
  return state_ == State::Paused;
}

bool ResumableDownload::isFinished() const {
  std::lock_guard lock(mutex_);
  return state_ == State::Finished;
}

bool ResumableDownload::isCancelled() const {
  std::lock_guard lock(mutex_);
  return state_ == State::Cancelled;
}

void ResumableDownload::beginAttempt() {
  // Called with mutex_ held.
  std::int64_t offset = fileSize(partialPath_);
  // A partial file past its bound (or, for an exact size, at it: a complete file was never
  // moved into place) cannot be continued.
  if (sizeBound_ && (offset > sizeBound_->maxBytes ||
                     (sizeBound_->exact && offset > 0 && offset == sizeBound_->maxBytes))) {
    // Example: with an exact bound of 1000, a partial file of 1000 bytes is deleted and the
    // download restarts from 0.
    deletePartialFile();
    offset = 0;
  }
  HttpRequest request = request_;
  // The worker does not follow redirects, so the observer sees the 3xx and reports its Location.
  request.followRedirects = false;
  if (offset > 0) {
    // An open-ended range from the offset: 500 becomes "bytes=500-".
    request.headers.emplace_back("Range", "bytes=" + std::to_string(offset) + "-");
    if (const std::string validator = readValidator(partialPath_); !validator.empty()) {
      // If the resource changed since the partial file began, the server answers 200 with the
      // whole body, which openPartial truncates into the file.
      request.headers.emplace_back("If-Range", validator);
    }
  }
  totalBytesRead_.store(0);
  // A fresh Attempt for each request; the previous one was already stopped or released.
  attempt_ = std::make_shared<Attempt>();
  // The Setup captures the current generation, settings and bound.
  auto observer = std::make_shared<Observer>(
      Observer::Setup{weak_from_this(), attempt_, generation_, request_.url, partialPath_,
                      targetPath(), offset, overwritesFile_, sizeBound_});
  // Begun once across attempts; pause, cancel, expire and deliverEnd end it.
  if (backgroundTask_ == Application::kInvalidBackgroundTask) {
    backgroundTask_ = Application::shared().beginBackgroundTask(
        [weak = weak_from_this()] {
          // Held weakly, so the background task does not keep the download alive.
          if (auto self = weak.lock()) {
            self->expire();
          }
        });
  }
  auto control = std::make_shared<TransferControl>();
  // The worker delivers nothing before its thread takes the transfer up, but a stopping
  // worker ends it at once as cancelled, which the observer ignores.
  attempt_->transfer = client_.worker_->start(std::move(request), std::move(observer), control);
}

void ResumableDownload::stopAttempt() {
  if (attempt_ == nullptr) {
    return;
  }
  {
    // stopped is set under the attempt's mutex, so a callback already running finishes first and
    // every later one sees it.
    std::lock_guard lock(attempt_->mutex);
    attempt_->stopped = true;
  }
  // The worker's transfer is cancelled after the flag is set.
  attempt_->transfer.cancel();
  attempt_.reset();
}

void ResumableDownload::endBackgroundTask() {
  if (backgroundTask_ != Application::kInvalidBackgroundTask) {
    Application::shared().endBackgroundTask(backgroundTask_);
    backgroundTask_ = Application::kInvalidBackgroundTask;
  }
}

void ResumableDownload::expire() {
  ExpirationHandler handler;
  {
    std::lock_guard lock(mutex_);
    // The background task is ended first, whatever the state.
    endBackgroundTask();
    if (state_ != State::Executing && state_ != State::Ended) {
      return;
    }
    // The attempt stops as in pause(), and the download becomes Paused.
    stopAttempt();
    ++generation_;
    state_ = State::Paused;
    handler = expiration_;
  }
  // The handler runs outside the lock, so it may call resume() or cancel().
  if (handler) {
    handler();
  }
}

void ResumableDownload::deliverProgress(std::uint64_t generation,
                                        const ResumableProgress& progress) {
  std::shared_ptr<DispatchQueue> queue;
  {
    std::lock_guard lock(mutex_);
    queue = progressQueue_;
  }
  DispatchQueue& target = queue != nullptr ? *queue : mainQueue();
  // Held weakly, so a queued block does not keep the download alive.
  target.async([weak = weak_from_this(), generation, progress] {
    auto self = weak.lock();
    if (self == nullptr) {
      return;
    }
    ProgressHandler handler;
    {
      std::lock_guard lock(self->mutex_);
      // Chunks queued before the end still count; a pause or cancel drops them.
      if (self->generation_ != generation || self->state_ == State::Paused ||
          self->state_ == State::Cancelled) {
        return;
      }
      handler = self->progress_;
    }
    if (handler) {
      handler(progress);
    }
  });
}

void ResumableDownload::deliverEnd(std::uint64_t generation, EndAction action) {
  std::shared_ptr<DispatchQueue> queue;
  {
    std::lock_guard lock(mutex_);
    // Only the first end of the current generation passes, while Executing; the move to Ended
    // makes any later end drop.
    if (generation_ != generation || state_ != State::Executing) {
      return;
    }
    state_ = State::Ended;
    // The attempt is released here, since its observer has finished.
    attempt_.reset();
    endBackgroundTask();
    queue = completionQueue_;
  }
  DispatchQueue& target = queue != nullptr ? *queue : mainQueue();
  target.async([weak = weak_from_this(), generation, action = std::move(action)] {
    auto self = weak.lock();
    if (self == nullptr) {
      return;
    }
    SuccessHandler success;
    FailureHandler failure;
    {
      std::lock_guard lock(self->mutex_);
      // A pause or cancel between queuing and running drops the end.
      if (self->generation_ != generation || self->state_ != State::Ended) {
        return;
      }
      // The state becomes Finished before the handlers run, and they run outside the lock.
      self->state_ = State::Finished;
      success = self->success_;
      failure = self->failure_;
    }
    action(success, failure);
  });
}

void ResumableDownload::failBeforeRequest(HttpError error) {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    // The state was Ready; setting Executing lets deliverEnd accept the failure without raising
    // the generation.
    state_ = State::Executing;
    generation = generation_;
  }
  deliverEnd(generation, [error = std::move(error)](const SuccessHandler&,
                                                     const FailureHandler& failure) {
    if (failure) {
      failure(error);
    }
  });
}

}  // namespace platform
