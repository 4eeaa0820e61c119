#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/clock/ThreadCpuClock.h"

struct GumboInternalNode;
struct GumboInternalOutput;

namespace platform {

class HtmlParserArena;

// A document parsed by the HTML parser (gumbo) within a budget of memory and time.
// Everything the parser allocates comes from an arena of ours, which counts the bytes and
// the clock as it hands them out: past the budget it leaves the parser by a long jump
// (gumbo is C and holds nothing but the arena's memory) and the arena is freed whole,
// tree and all. Parse errors are recorded up to `maxErrors` only (-1: all of them, within
// the budget): gumbo copies its stack of open elements into each. The text must outlive the
// parse, which points into it.
class HtmlParse {
 public:
  enum class Status { Parsed, TooLarge, TooSlow };

  HtmlParse(std::string_view html, std::size_t maxBytes, ThreadCpuClock::time_point deadline,
            int maxErrors);
  ~HtmlParse();
  HtmlParse(const HtmlParse&) = delete;
  HtmlParse& operator=(const HtmlParse&) = delete;

  Status status() const { return status_; }
  // The "html" element; null unless parsed.
  const GumboInternalNode* root() const;
  // Errors recorded, at most `maxErrors`.
  std::size_t errors() const;
  // Bytes the parser took from the arena.
  std::size_t bytesUsed() const;

 private:
  std::unique_ptr<HtmlParserArena> arena_;
  GumboInternalOutput* output_ = nullptr;
  Status status_ = Status::Parsed;
};

}  // namespace platform
