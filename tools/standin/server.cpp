#include "tools/standin/server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tools/standin/byte_range.h"
#include "tools/standin/file_validators.h"
#include "tools/standin/folder.h"
#include "tools/standin/gate.h"
#include "tools/standin/request_log.h"
#include "tools/standin/responses.h"

namespace standin {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
// Bounds what one request may make the server hold in memory.
constexpr std::size_t kLargestRequestBody = 64 * 1024 * 1024;
// httplib matches every route pattern against the whole path; this one matches any.
constexpr const char* kAnyPath = R"([\s\S]*)";

// httplib parses multipart bodies into parts instead of keeping them; the type is
// taken away before it reads the body and given back when the request is recorded,
// so the recorded body is what the client sent. Both happen on the worker thread
// that serves the request, one request after another.
thread_local std::optional<std::string> multipartContentType;

httplib::Request& mutableRequest(const httplib::Request& request) {
  // httplib hands its own, non-const request object to the handlers as const.
  return const_cast<httplib::Request&>(request);
}

void setAsideMultipartType(const httplib::Request& request) {
  // Cleared first so a type left on this worker thread by an earlier request is never carried
  // over.
  multipartContentType.reset();
  auto& headers = mutableRequest(request).headers;
  const auto type = headers.find("Content-Type");
  // rfind at position 0 is a prefix test, so "multipart/form-data; boundary=x" matches but a type
  // that merely contains the text does not.
  if (type != headers.end() && type->second.rfind("multipart/form-data", 0) == 0) {
    multipartContentType = type->second;
    headers.erase(type);
  }
}

// The framing of an answer is the script's alone: without this httplib would cut
// bodies to a requested range by itself and compress them when the client accepts it.
void keepFramingOurs(const httplib::Request& request) {
  auto& mutableOne = mutableRequest(request);
  mutableOne.ranges.clear();
  mutableOne.headers.erase("Accept-Encoding");
}

RecordedRequest record(const httplib::Request& request) {
  // The type is restored on the live request too, so later steps see the header the client sent.
  if (multipartContentType) {
    mutableRequest(request).headers.emplace("Content-Type", *multipartContentType);
    multipartContentType.reset();
  }
  RecordedRequest recorded;
  recorded.method = request.method;
  recorded.path = request.path;
  // The query is cut from the raw target after the first '?', so it keeps its encoding; with no
  // '?' it stays empty.
  if (const std::size_t question = request.target.find('?'); question != std::string::npos) {
    recorded.query = request.target.substr(question + 1);
  }
  for (const auto& [name, value] : request.headers) {
    recorded.headers.emplace_back(name, value);
  }
  recorded.body = request.body;
  return recorded;
}

// Rounds up to whole seconds with a floor of one: 5000 ms gives 5, 1500 ms gives 2 and 0 ms gives
// 1.
std::time_t wholeSeconds(std::chrono::milliseconds duration) {
  return static_cast<std::time_t>(
      std::max<std::chrono::milliseconds::rep>(1, (duration.count() + 999) / 1000));
}

}  // namespace

class Server::Impl {
 public:
  explicit Impl(Options options) : gate_(options.waitLimit) {
    if (options.root) {
      folder_.emplace(*options.root, options.rootPrefix, options.fileContentType);
    }
    // A workerThreads of 0 still yields one worker.
    const std::size_t threads = std::max<std::size_t>(1, options.workerThreads);
    http_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http_.set_read_timeout(options.ioTimeout);
    http_.set_write_timeout(options.ioTimeout);
    http_.set_keep_alive_timeout(wholeSeconds(options.ioTimeout));
    http_.set_tcp_nodelay(true);
    // httplib's default adds SO_REUSEPORT, which lets a second listener on the same
    // port share, and silently split, the connections meant for this one.
    http_.set_socket_options([](socket_t socket) {
      const int yes = 1;
      setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http_.set_payload_max_length(kLargestRequestBody);
    http_.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
      setAsideMultipartType(request);
      return httplib::Server::HandlerResponse::Unhandled;
    });
    auto serve = [this](const httplib::Request& request, httplib::Response& response) {
      this->serve(request, response);
    };
    // Every route uses the match-all pattern, so RouteTable does the path matching, not httplib.
    http_.Get(kAnyPath, serve);
    http_.Post(kAnyPath, serve);
    http_.Put(kAnyPath, serve);
    http_.Patch(kAnyPath, serve);
    http_.Delete(kAnyPath, serve);
    http_.Options(kAnyPath, serve);

    // For port 0 the system picks a free port, which is read back from the bind; a nonzero port
    // that is taken throws.
    if (options.port == 0) {
      const int chosen = http_.bind_to_any_port(kLoopback);
      if (chosen <= 0) {
        throw std::runtime_error("standin: cannot listen on 127.0.0.1");
      }
      port_ = static_cast<std::uint16_t>(chosen);
    } else {
      if (!http_.bind_to_port(kLoopback, options.port)) {
        throw std::runtime_error("standin: cannot listen on 127.0.0.1:" +
                                 std::to_string(options.port));
      }
      port_ = options.port;
    }
    // listenEnded_ is atomic because the listener thread sets it while the constructor's wait loop
    // reads it.
    listener_ = std::thread([this] {
      http_.listen_after_bind();
      listenEnded_ = true;
    });
    // stop() only reaches a server that is already in its accept loop.
    while (!http_.is_running() && !listenEnded_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The thread is joined before throwing, because destroying a still-joinable std::thread would
    // terminate the program.
    if (listenEnded_) {
      listener_.join();
      throw std::runtime_error("standin: the accept loop ended at once");
    }
  }

  ~Impl() { stop(); }

  void stop() {
    // The mutex and the joinable check make a second or concurrent call, such as the destructor's
    // after stop(), return without acting.
    std::lock_guard lock(stopMutex_);
    if (!listener_.joinable()) {
      return;
    }
    // The gate is closed first so held, delayed and stalled requests end early instead of keeping
    // their workers busy until the wait limit while the join waits.
    gate_.close();
    http_.stop();
    listener_.join();
  }

  std::uint16_t port() const { return port_; }
  RouteTable& routes() { return routes_; }
  const RequestLog& log() const { return log_; }
  Gate& gate() { return gate_; }

 private:
  void serve(const httplib::Request& request, httplib::Response& response) {
    // Recording comes first, so every request, even one answered with a 404 or a 500, reaches the
    // log and wakes waitForHits. It also comes before keepFramingOurs, so the log keeps the
    // client's Accept-Encoding header.
    const RecordedRequest recorded = record(request);
    log_.add(recorded);
    keepFramingOurs(request);

    std::optional<Answer> answer = routes_.take(request.method, request.path);
    if (!answer) {
      if (folder_) {
        respondFromFolder(*folder_, request, response);
      } else {
        respondWithRule(Rule::text("Not Found\n", 404), response, gate_);
      }
      return;
    }
    Rule rule = ruleFor(*answer, recorded);
    // A file rule for a path the folder lacks, or on a server with no root, answers 404 instead of
    // the rule's own status.
    if (rule.fileBody && !takeFileBody(rule, request.path)) {
      respondWithRule(Rule::text("Not Found\n", 404), response, gate_);
      return;
    }
    if (rule.fileBody && rule.fileRange) {
      applyRange(rule, recorded);
    }
    // The hold and then the delay both run on this worker thread before any byte is sent.
    if (rule.hold) {
      gate_.hold();
    }
    if (rule.delay.count() > 0) {
      gate_.pause(rule.delay);
    }
    respondWithRule(rule, response, gate_);
  }

  bool takeFileBody(Rule& rule, const std::string& path) const {
    std::optional<std::string> bytes = folder_ ? folder_->contents(path) : std::nullopt;
    if (!bytes) {
      return false;
    }
    rule.body = std::move(*bytes);
    const std::filesystem::path file = folder_->find(path).file;
    // Headers the rule already names take precedence; the file's type, ETag and Last-Modified only
    // fill the gaps.
    if (!findHeader(rule.headers, "Content-Type")) {
      rule.headers.emplace_back("Content-Type", folder_->contentType(file));
    }
    if (const auto validators = validatorsOf(file)) {
      if (!findHeader(rule.headers, "ETag")) {
        rule.headers.emplace_back("ETag", validators->entityTag);
      }
      if (!findHeader(rule.headers, "Last-Modified")) {
        rule.headers.emplace_back("Last-Modified", validators->lastModified);
      }
    }
    return true;
  }

  // Cuts a file answer to the request's range, when its validator still holds.
  static void applyRange(Rule& rule, const RecordedRequest& recorded) {
    // An empty or missing If-Range never blocks the range. A non-empty one must equal the ETag or
    // Last-Modified exactly, or else the whole file goes out with the rule's status.
    const std::string ifRange = recorded.header("If-Range").value_or("");
    if (!ifRange.empty() && ifRange != findHeader(rule.headers, "ETag").value_or("") &&
        ifRange != findHeader(rule.headers, "Last-Modified").value_or("")) {
      return;
    }
    const auto size = static_cast<std::uint64_t>(rule.body.size());
    // A range that is neither unsatisfiable nor partial leaves the rule untouched. For a partial
    // range with first 200 and length 100, bytes 200 to 299 go out with status 206.
    const RangeRequest range = resolveRange(recorded.header("Range").value_or(""), size);
    if (range.kind == RangeRequest::Kind::Unsatisfiable) {
      rule.status = 416;
      rule.headers.emplace_back("Content-Range", unsatisfiedContentRange(size));
      rule.body.clear();
    } else if (range.kind == RangeRequest::Kind::Partial) {
      rule.status = 206;
      rule.headers.emplace_back("Content-Range", contentRange(range, size));
      rule.body = rule.body.substr(range.first, range.length);
    }
  }

  // A handler's exception, standard or not, becomes a 500 text answer instead of escaping the
  // worker thread.
  static Rule ruleFor(const Answer& answer, const RecordedRequest& recorded) {
    if (const Rule* rule = std::get_if<Rule>(&answer)) {
      return *rule;
    }
    try {
      return std::get<Handler>(answer)(recorded);
    } catch (const std::exception& error) {
      return Rule::text(std::string("handler failed: ") + error.what() + "\n", 500);
    } catch (...) {
      return Rule::text("handler failed\n", 500);
    }
  }

  std::optional<Folder> folder_;
  RouteTable routes_;
  RequestLog log_;
  Gate gate_;
  httplib::Server http_;
  std::uint16_t port_ = 0;
  std::atomic<bool> listenEnded_{false};
  std::thread listener_;
  std::mutex stopMutex_;
};

Server::Server(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Server::~Server() = default;

std::uint16_t Server::port() const {
  return impl_->port();
}

std::string Server::baseUrl() const {
  return std::string("http://") + kLoopback + ":" + std::to_string(port());
}

void Server::stop() {
  impl_->stop();
}

Route Server::on(std::string method, std::string pathGlob) {
  return impl_->routes().route(std::move(method), std::move(pathGlob));
}

std::vector<RecordedRequest> Server::requests() const {
  return impl_->log().all();
}

std::size_t Server::hits(std::string_view pathGlob, std::string_view method) const {
  return impl_->log().hits(pathGlob, method);
}

// The method is the last parameter here but the second in RequestLog::waitForHits.
bool Server::waitForHits(std::string_view pathGlob, std::size_t count,
                         std::chrono::milliseconds timeout, std::string_view method) const {
  return impl_->log().waitForHits(pathGlob, method, count, timeout);
}

std::size_t Server::heldCount() const {
  return impl_->gate().held();
}

bool Server::waitForHeld(std::size_t count, std::chrono::milliseconds timeout) {
  return impl_->gate().waitForHeld(count, timeout);
}

void Server::releaseHeld() {
  impl_->gate().release();
}

}  // namespace standin
