/*
 * Holds one server's routes in the order they were first named, behind one mutex. Route handles
 * reach their entry by index. take walks the entries and answers from the first matching one that
 * has a queued rule, using up one of its uses, or else has a kept answer.
 */
#include "tools/standin/route_table.h"

#include "tools/standin/glob.h"

namespace standin {
namespace {

// A GET route also catches HEAD requests.
bool methodMatches(std::string_view routeMethod, std::string_view requestMethod) {
  return routeMethod == "*" || routeMethod == requestMethod ||
         (routeMethod == "GET" && requestMethod == "HEAD");
}

}  // namespace

Route& Route::next(std::size_t times, Rule rule) {
  table_->enqueue(index_, times, std::move(rule));
  return *this;
}

Route& Route::always(Rule rule) {
  table_->keep(index_, std::move(rule));
  return *this;
}

Route& Route::handle(Handler handler) {
  table_->keep(index_, std::move(handler));
  return *this;
}

Route RouteTable::route(std::string method, std::string pathGlob) {
  std::lock_guard lock(mutex_);
  // A route is found again only by the exact method and glob text, so "GET" with "/a*" and "*"
  // with "/a*" are separate entries.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].method == method && entries_[i].pathGlob == pathGlob) {
      return Route(*this, i);
    }
  }
  entries_.push_back(Entry{std::move(method), std::move(pathGlob), {}, std::nullopt});
  return Route(*this, entries_.size() - 1);
}

std::optional<Answer> RouteTable::take(std::string_view method, std::string_view path) {
  std::lock_guard lock(mutex_);
  for (Entry& entry : entries_) {
    if (!methodMatches(entry.method, method) || !globMatches(entry.pathGlob, path)) {
      continue;
    }
    // Example: next(2, a) then next(1, b) answers a, a, b and then the kept answer; each use
    // decrements the front rule's remaining count until it is popped.
    if (!entry.queue.empty()) {
      QueuedRule& front = entry.queue.front();
      Answer answer = front.rule;
      if (--front.remaining == 0) {
        entry.queue.pop_front();
      }
      return answer;
    }
    if (entry.kept) {
      return entry.kept;
    }
  }
  return std::nullopt;
}

void RouteTable::enqueue(std::size_t index, std::size_t times, Rule rule) {
  if (times == 0) {
    return;
  }
  std::lock_guard lock(mutex_);
  entries_.at(index).queue.push_back(QueuedRule{std::move(rule), times});
}

void RouteTable::keep(std::size_t index, Answer answer) {
  std::lock_guard lock(mutex_);
  entries_.at(index).kept = std::move(answer);
}

}  // namespace standin
