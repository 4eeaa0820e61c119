#pragma once

#include <chrono>
#include <cstddef>

namespace platform {

// What one page may cost the web view, in one place. Pages come from a content server, so
// each cost of reading, styling and laying one out is bounded by what it builds: the parser
// works within a budget of memory and time, the tree it builds is measured after the
// parser's own nesting rules, and the layout engine's tree is measured again before layout.
// What passes a count is cut off there (the page shows what fits); a page that cannot be
// read within its budget is refused.
struct HtmlLimits {
  // The largest document the view takes: twice the largest profile page a guide holds.
  static constexpr std::size_t kMaximumDocumentBytes = 8 * 1024 * 1024;
  // What the parser may allocate while reading one document. It spends up to 60 bytes per
  // byte of dense markup (a node, its vectors and the tag's text for every tag), so this
  // reads about a megabyte of nothing but tags, and any document of mostly text. The markup
  // written for the layout engine is read within the same budget, counting the errors its
  // parser records without bound, each with a copy of the stack of open elements: the
  // layout engine's parser then allocates no more.
  static constexpr std::size_t kMaximumParseBytes = 64 * 1024 * 1024;
  // The layout engine makes an element of every tag, every word, every blank character and
  // every CJK ideograph, at 350 bytes (a word) to 2 KiB (a table cell) each, and builds and
  // lays one out in 4 (a word) to 50 microseconds (a table cell) in a release build: this
  // many stay within about 100 MiB, and within half a second unless most are table cells.
  // An article holds a few thousand; 100 KB of article text, 23,000.
  static constexpr std::size_t kMaximumElements = 50000;
  // The layout engine recurses a few frames per level of nesting (text included) when it
  // builds, styles, lays out and draws a document, and its parser checks scopes by walking
  // the whole stack of open elements: 512 levels keep both small on the main thread's stack.
  static constexpr int kMaximumNesting = 512;
  // Table layout measures every cell again for each table around it, so its cost grows by
  // a factor per level: cells (by markup or by style) may nest this deep.
  static constexpr int kMaximumTableNesting = 8;
  // The layout engine allocates each table's grid whole, rows times columns, where a row
  // is as wide as the spans of its cells and of the cells above that still cover it; each
  // slot takes about a hundred bytes and is visited in every pass. Summed over the page.
  static constexpr std::size_t kMaximumTableCells = 100000;
  // The HTML standard's clamps of a cell's spans (it reads larger values as these).
  static constexpr long kMaximumColspan = 1000;
  static constexpr long kMaximumRowspan = 65534;
  // Style matching tries every selector on every tag, 20 to 40 ns a try: ten million tries
  // stay within a few hundred milliseconds. Past them the page is shown as plain text.
  static constexpr std::size_t kMaximumStyleMatches = 10000000;
  static constexpr std::size_t kMaximumStyleSheetBytes = 1024 * 1024;
  static constexpr int kMaximumImportDepth = 4;
  // Pixels of a page's pictures, decoded at 4 bytes each, counted from the pictures'
  // headers before decoding: 64 MiB is sixteen full-screen pictures at scale 2.
  static constexpr std::size_t kMaximumDecodedImageBytes = 64ull * 1024 * 1024;
  // Verdicts on pages remembered in the process, by digest of the page, so that a page is
  // read and measured at full cost once: this many, holding at most these bytes of
  // prepared markup and text.
  static constexpr std::size_t kRememberedPages = 64;
  static constexpr std::size_t kRememberedBytes = 16 * 1024 * 1024;
};

// How much processor time of its thread reading a page (parsing, measuring and checking the
// markup prepared for layout) and laying it out (building the layout engine's tree, matching
// styles, layout) may take. The counts above bound every cost; these catch what they let
// through. An ordinary article takes tens of milliseconds in a release build and a few hundred
// under the sanitizers; processor time, not wall time, so that a loaded machine does not
// judge a page slow. A page that reads too slowly is refused, one that lays out too slowly
// is shown as plain text from then on.
struct HtmlTimeBudget {
  std::chrono::milliseconds reading{2000};
  std::chrono::milliseconds layout{2000};
};

}  // namespace platform
