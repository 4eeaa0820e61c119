#include "tools/routeserver_service/RouteServerService.h"

#include <mutex>
#include <stdexcept>

#include "tools/standin/glob.h"

namespace standin {
namespace {

// A handler answers every later request; a rule the next `uses` of them.
struct PendingAnswer {
  std::string pathGlob;
  Answer answer;
  std::size_t uses;
};

// A path holding the service's words anywhere: any base, any "tor/NAME/" segment.
const char* servicePathGlob(RouteServerService::Service service) {
  switch (service) {
    case RouteServerService::Service::kRoute:
      return "**calcroute/json/**";
    case RouteServerService::Service::kReachableArea:
      return "**DriveHull/json/**";
    case RouteServerService::Service::kEcho:
      return "**echo/json/**";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

RouteServerService::Request recordOf(const RecordedRequest& request) {
  // Pairs are decoded anew on each requests() call, not when the request arrives.
  return {request.path, request.query, decodeQueryPairs(request.query)};
}

Rule jsonAnswer(std::string body, int httpStatus) {
  Rule rule = Rule::text(std::move(body), httpStatus);
  rule.headers.emplace_back("Content-Type", "application/json");
  return rule;
}

}  // namespace

class RouteServerService::Impl {
 public:
  // The default usage answer (apiCode 600, HTTP 200, never running out) is queued ahead of every
  // scripted answer.
  Impl() { pending_.push_back({kUsagePath, jsonAnswer(statusBody(600, 200), 200), kKept}); }

  std::uint16_t start(Options options) {
    std::lock_guard lock(mutex_);
    if (server_) {
      throw std::runtime_error("routeserver-service: already started");
    }
    // Any root in the options is dropped before the server is built.
    options.root.reset();
    server_ = std::make_unique<Server>(std::move(options));
    // Replayed in the order given, then dropped; from here answer() applies each answer directly.
    for (PendingAnswer& pending : pending_) {
      apply(pending);
    }
    pending_.clear();
    return server_->port();
  }

  void stop() {
    std::lock_guard lock(mutex_);
    if (server_) {
      // server_ is kept after stop, so records stay readable and a second start still throws.
      server_->stop();
    }
  }

  void answer(std::string pathGlob, Answer answer, std::size_t uses) {
    std::lock_guard lock(mutex_);
    PendingAnswer pending{std::move(pathGlob), std::move(answer), uses};
    if (server_) {
      apply(pending);
    } else {
      pending_.push_back(std::move(pending));
    }
  }

  // The pointer outlives the lock because server_ is never reset once set.
  Server* server() const {
    std::lock_guard lock(mutex_);
    return server_.get();
  }

 private:
  void apply(PendingAnswer& pending) {
    Route route = server_->on("*", pending.pathGlob);
    // A handler ignores uses (answer(Service, Handler) passes kKept); a rule with kKept answers
    // every later request, otherwise only the next `uses`.
    if (Handler* handler = std::get_if<Handler>(&pending.answer)) {
      route.handle(std::move(*handler));
    } else if (pending.uses == kKept) {
      route.always(std::move(std::get<Rule>(pending.answer)));
    } else {
      route.next(pending.uses, std::move(std::get<Rule>(pending.answer)));
    }
  }

  mutable std::mutex mutex_;
  std::unique_ptr<Server> server_;
  std::vector<PendingAnswer> pending_;
};

RouteServerService::RouteServerService() : impl_(std::make_unique<Impl>()) {}

RouteServerService::~RouteServerService() = default;

std::uint16_t RouteServerService::start(Options options) {
  return impl_->start(std::move(options));
}

void RouteServerService::stop() {
  impl_->stop();
}

std::uint16_t RouteServerService::port() const {
  const Server* server = impl_->server();
  return server ? server->port() : 0;
}

std::string RouteServerService::baseUrl() const {
  const Server* server = impl_->server();
  if (server == nullptr) {
    throw std::logic_error("routeserver-service: not started");
  }
  // The trailing '/' is added here, so the result ends in '/'.
  return server->baseUrl() + "/";
}

std::string RouteServerService::statusBody(int apiCode, int httpCode) {
  return "{\"status\":{\"apiCode\":" + std::to_string(apiCode) +
         ",\"httpCode\":" + std::to_string(httpCode) + "}}";
}

void RouteServerService::answer(std::string body, std::size_t uses, int httpStatus) {
  // Usage answers bind to the exact kUsagePath, not a glob with wildcards.
  impl_->answer(kUsagePath, jsonAnswer(std::move(body), httpStatus), uses);
}

void RouteServerService::answer(Service service, std::string body, std::size_t uses,
                                int httpStatus) {
  answer(service, jsonAnswer(std::move(body), httpStatus), uses);
}

void RouteServerService::answer(Service service, Rule rule, std::size_t uses) {
  impl_->answer(servicePathGlob(service), std::move(rule), uses);
}

void RouteServerService::answer(Service service, Handler handler) {
  impl_->answer(servicePathGlob(service), std::move(handler), kKept);
}

std::vector<RouteServerService::Request> RouteServerService::requests() const {
  std::vector<Request> records;
  if (const Server* server = impl_->server()) {
    for (const RecordedRequest& request : server->requests()) {
      records.push_back(recordOf(request));
    }
  }
  return records;
}

std::vector<RouteServerService::Request> RouteServerService::requests(Service service) const {
  std::vector<Request> records;
  if (const Server* server = impl_->server()) {
    for (const RecordedRequest& request : server->requests()) {
      // Filtered by the same glob the answers are bound to, so these are the requests those
      // answers see.
      if (globMatches(servicePathGlob(service), request.path)) {
        records.push_back(recordOf(request));
      }
    }
  }
  return records;
}

bool RouteServerService::waitForHits(Service service, std::size_t count,
                                     std::chrono::milliseconds timeout) const {
  const Server* server = impl_->server();
  return server != nullptr && server->waitForHits(servicePathGlob(service), count, timeout);
}

void RouteServerService::answerStatus(int apiCode, int httpCode, std::size_t uses) {
  answer(statusBody(apiCode, httpCode), uses);
}

std::vector<std::string> RouteServerService::usageQueries() const {
  std::vector<std::string> queries;
  if (const Server* server = impl_->server()) {
    for (const RecordedRequest& request : server->requests()) {
      // Exact match: a path with anything after kUsagePath is not counted.
      if (request.path == kUsagePath) {
        queries.push_back(request.query);
      }
    }
  }
  return queries;
}

bool RouteServerService::waitForUsageReports(std::size_t count,
                                             std::chrono::milliseconds timeout) const {
  const Server* server = impl_->server();
  return server != nullptr && server->waitForHits(kUsagePath, count, timeout);
}

Server* RouteServerService::server() const {
  return impl_->server();
}

}  // namespace standin
