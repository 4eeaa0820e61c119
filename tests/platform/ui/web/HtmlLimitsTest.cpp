/*
 * Checks the scan that runs over HTML before any parsing. htmlNestingDepth counts only elements
 * that can hold others, and htmlRefusal turns that scan into a refusal reason when the depth, size
 * or element count is too high. scanHtml's prepared text is checked as well: stray angle brackets
 * become entities and NULs become blanks before the parser sees the input.
 */
#include <gtest/gtest.h>

#include "platform/ui/web/HtmlLimits.h"

namespace platform {
namespace {

// Builds `times` copies of piece; zero or a negative count gives an empty string.
std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) {
    text += piece;
  }
  return text;
}

// Paragraphs that the next `<p>` closes count nothing. Void elements, quoted attribute values,
// comments and the contents of script and style are skipped. Closing tags with nothing open leave
// the depth at zero, so a later `<div>` counts as 1.
TEST(HtmlLimits, TheScanCountsOnlyElementsThatNest) {
  const struct {
    std::string html;
    int depth;
  } cases[] = {
      {"", 0},
      {"<p>a<p>b<p>c", 0},
      {"<div><div></div></div>", 2},
      {"<div><br><img src=x><hr/></div>", 1},
      {"<ul><li><ul><li>", 2},
      {"<table><tr><td>x</td></tr></table>", 4},
      {"<div title=\"<div><div>\">", 1},
      {"<!-- <div><div> --><div>", 1},
      {"<script><div><div></script><div>", 1},
      {"<STYLE>p{}</style><DIV>", 1},
      {"</div></div><div>", 1},
      {"< div>< <3 >", 0},
      {"<plaintext><div><div>", 0},
      {repeat("<span>", 600), 600},
      {"<div attr='unterminated", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(htmlNestingDepth(c.html), c.depth) << c.html.substr(0, 60);
  }
  // The depth limit is inclusive: 512 nested divs pass and 513 are refused. Words count as
  // elements: 99000 pass and 100001 are refused.
  EXPECT_EQ(htmlRefusal(repeat("<div>", 512)), std::nullopt);
  EXPECT_EQ(htmlRefusal(repeat("<div>", 513)), "nested too deeply");
  EXPECT_EQ(htmlRefusal(std::string(HtmlLimits::kMaximumDocumentBytes + 1, 'a')), "too large");
  EXPECT_EQ(htmlRefusal(repeat("word ", 100001)), "too many elements");
  EXPECT_EQ(htmlRefusal(repeat("word ", 99000)), std::nullopt);
}

TEST(HtmlLimits, StrayAngleBracketsReachTheParserAsTextAndNULsAsBlanks) {
  // In "<<x>" only the first bracket is escaped, because the second one opens a tag. Inside a
  // style element or an attribute value, '<' stays as written.
  EXPECT_EQ(scanHtml("a < b <3 <<x>").prepared, "a &lt; b &lt;3 &lt;<x>");
  EXPECT_EQ(scanHtml(std::string("<p>\0</p>", 8)).prepared, "<p> </p>");
  EXPECT_EQ(scanHtml("<style>a<b{}</style>").prepared, "<style>a<b{}</style>");
  EXPECT_EQ(scanHtml("<p title='<'>").prepared, "<p title='<'>");
}

}  // namespace
}  // namespace platform
