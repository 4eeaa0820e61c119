#pragma once

#include <cstddef>
#include <string>

namespace platform {

// How a page is shown: whole; truncated to what fits the limits; as its plain text, when
// styling or laying it out would pass their budgets; or refused, with a short error shown
// in its place.
enum class WebPageOutcome { Whole, Truncated, PlainText, Refused };

// What a web view laid out for the page it shows, as the layout engine built it.
struct WebPageReport {
  WebPageOutcome outcome = WebPageOutcome::Whole;
  // Why the page is not shown whole ("nested too deeply", "too many style rules").
  std::string reason;
  // The layout engine's elements (tags, words, blank characters), the deepest nesting
  // (text included), the table grid slots and the most table cells inside one another.
  std::size_t elements = 0;
  int depth = 0;
  std::size_t tableCells = 0;
  int tableNesting = 0;
  // The bytes of the page's pictures, decoded.
  std::size_t decodedPictureBytes = 0;
  // The page was not read or measured again: its verdict came from an earlier opening.
  bool remembered = false;
};

}  // namespace platform
