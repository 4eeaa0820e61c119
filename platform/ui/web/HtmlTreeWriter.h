#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct GumboInternalNode;

namespace platform {

// What the layout engine builds of a parsed document, counted as it counts: an element
// for every tag, every word, every blank character and every CJK ideograph of the text.
struct HtmlTreeMeasure {
  std::size_t elements = 0;
  // The elements that style rules are tried on: the tags.
  std::size_t tags = 0;
  // The deepest nesting, the root "html" element at 1 and text one below its element.
  int depth = 0;
  // Table grid slots, summed over the tables (TableGridCount).
  std::size_t tableCells = 0;
  // The most table cells stacked inside one another.
  int tableNesting = 0;
  // The most selectors the document's style elements can make (styleRuleBound).
  std::size_t styleRules = 0;

  // Whether the counts are within HtmlLimits.
  bool withinLimits() const;
};

// A parsed document written back as markup the layout engine cannot be made to exceed the
// limits with: every element closed by its own end tag, spans clamped to the HTML
// standard's limits, no scripts, templates or comments, and what passes HtmlLimits left
// out (an element nested too deeply or a table row or cell past the grid budget with its
// subtree, everything after the element budget is spent).
struct WrittenHtml {
  HtmlTreeMeasure measure;
  // Why part of the document was left out (the first reason), or empty.
  std::string cut;
  std::string markup;
  // The text of what was kept, blanks collapsed, a line break after each block.
  std::string text;
};

WrittenHtml writeHtmlWithinLimits(const GumboInternalNode* root);

// The counts of the whole document, nothing left out.
HtmlTreeMeasure measureHtml(const GumboInternalNode* root);

// A text as a page of its own: escaped, a line break for each line end, cut where the
// layout engine's elements would pass HtmlLimits::kMaximumElements.
std::string plainTextMarkup(std::string_view text);

}  // namespace platform
