#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/standin/recorded_request.h"
#include "tools/standin/rule.h"

namespace standin {

// Computes the answer to a request; runs on a server thread.
using Handler = std::function<Rule(const RecordedRequest&)>;

// How a route answers: a fixed rule or a handler of the test's own.
using Answer = std::variant<Rule, Handler>;

class RouteTable;

// A method and path glob of one server. Requests that match take the queued rules
// first, one request each, and then the kept answer; a route with neither lets the
// request go on to later routes and the served folder. Valid while its server lives.
class Route {
 public:
  // Answers the next `times` matching requests with `rule`, after those queued before.
  Route& next(std::size_t times, Rule rule);
  // Answers every matching request once the queued rules are used up.
  Route& always(Rule rule);
  Route& handle(Handler handler);

 private:
  friend class RouteTable;
  Route(RouteTable& table, std::size_t index) : table_(&table), index_(index) {}

  RouteTable* table_;
  std::size_t index_;
};

// The routes of one server, in the order they were first named.
class RouteTable {
 public:
  // The route for `method` ("*": any; "GET" also answers "HEAD") and `pathGlob`;
  // naming the same pair again gives the same route.
  Route route(std::string method, std::string pathGlob);

  // Takes the answer for a request, using up one queued rule if that is what answers.
  std::optional<Answer> take(std::string_view method, std::string_view path);

 private:
  friend class Route;

  struct QueuedRule {
    Rule rule;
    std::size_t remaining;
  };
  struct Entry {
    std::string method;
    std::string pathGlob;
    std::deque<QueuedRule> queue;
    std::optional<Answer> kept;
  };

  void enqueue(std::size_t index, std::size_t times, Rule rule);
  void keep(std::size_t index, Answer answer);

  std::mutex mutex_;
  std::deque<Entry> entries_;
};

}  // namespace standin
