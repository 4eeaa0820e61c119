/*
 * Runs HTML through HtmlParse and writeHtmlWithinLimits and checks several results: the markup
 * written back, the reason for any cut, the measure of elements, depth and table cells, and the
 * plain text. Every written page must parse back into identical markup, so the tree that was
 * measured is the tree that gets laid out. The last test covers HtmlParse's own limits on memory,
 * CPU time and the number of errors it keeps.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/clock/ThreadCpuClock.h"
#include "platform/ui/web/HtmlLimits.h"
#include "platform/ui/web/HtmlParse.h"
#include "platform/ui/web/HtmlTreeWriter.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) {
    text += piece;
  }
  return text;
}

// The deadline sits ten minutes ahead on the thread's CPU clock, so only the byte budget can stop
// the parse. The last argument, which caps the errors kept, is 0.
WrittenHtml written(const std::string& html) {
  const HtmlParse parse(html, HtmlLimits::kMaximumParseBytes, ThreadCpuClock::now() + 600s, 0);
  EXPECT_EQ(parse.status(), HtmlParse::Status::Parsed);
  return writeHtmlWithinLimits(parse.root());
}

// Returns what lies between the first `<body>` and the last `</body>`; 6 is the length of
// "<body>". If either tag is missing, the whole markup is returned.
std::string bodyOf(const std::string& markup) {
  const auto start = markup.find("<body>");
  const auto end = markup.rfind("</body>");
  return start == std::string::npos || end == std::string::npos ? markup : markup.substr(start + 6, end - start - 6);
}

// Spans are clamped: colspan 1000000 becomes 1000, rowspan 70000 becomes 65534, colspan 0 or a
// non-number becomes 1, rowspan 0 stays 0, and ' +7' reads as 7. A div's colspan is clamped in the
// same way.
TEST(HtmlTreeWriter, WritesTheParsedTreeBackClosedClampedAndWithoutScripts) {
  const struct {
    std::string html;
    std::string body;
  } cases[] = {
      {"<p>a<b>b</p>c", "<p>a<b>b</b></p><b>c</b>"},
      {"a < b & c <3", "a &lt; b &amp; c &lt;3"},
      {std::string("<p>\0x</p>", 9), "<p>x</p>"},
      {"<p title='say \"hi\" & <go>'>t</p>", "<p title=\"say &quot;hi&quot; &amp; &lt;go&gt;\">t</p>"},
      {"<ul><li>one<li>two</ul>", "<ul><li>one</li><li>two</li></ul>"},
      {"<div><br><img src=x><hr/></div>", "<div><br><img src=\"x\"><hr></div>"},
      {"<script>alert(1)</script><!-- note --><template><p>t</p></template>ok", "ok"},
      {"<svg><text>drawn</text><style>p{}</style></svg><math><mi>x</mi></math>", "drawnx"},
      {"<My-Tag Data-X=1 \"odd=2>x</My-Tag>", "<my-tag data-x=\"1\">x</my-tag>"},
      {"<table><tr><td colspan=1000000 rowspan=70000>a<td colspan=0 rowspan=0>b<td colspan=x rowspan=' +7'>c"
       "</table>",
       "<table><tbody><tr><td colspan=\"1000\" rowspan=\"65534\">a</td><td colspan=\"1\" rowspan=\"0\">b</td>"
       "<td colspan=\"1\" rowspan=\"7\">c</td></tr></tbody></table>"},
      {"<div colspan=5000 style=\"display:table-cell\">d</div>",
       "<div colspan=\"1000\" style=\"display:table-cell\">d</div>"},
      {"<pre>\n\nline</pre><textarea>\n\nt &amp; <b></textarea>",
       "<pre>\n\nline</pre><textarea>\n\nt &amp; &lt;b&gt;</textarea>"},
      {"x<style>p > a { color: red }</style><xmp><b>raw</b></xmp>",
       "x<style>p > a { color: red }</style><xmp><b>raw</b></xmp>"},
      {"<plaintext><p>all text", "<pre>&lt;p&gt;all text</pre>"},
      {"<b><p>misnested</b> text</p>", "<b></b><p><b>misnested</b> text</p>"},
  };
  // Each case must need no cut, and writing the written markup again must give the same markup.
  for (const auto& c : cases) {
    const WrittenHtml page = written(c.html);
    EXPECT_EQ(bodyOf(page.markup), c.body) << c.html;
    EXPECT_TRUE(page.cut.empty()) << c.html;
    // Read again, the markup is the same tree: the layout engine builds what was measured.
    EXPECT_EQ(written(page.markup).markup, page.markup) << c.html;
  }
  // A page without a doctype stays in quirks mode, where the parser nests tables in paragraphs.
  EXPECT_EQ(written("<p>x").markup.rfind("<!DOCTYPE html>", 0), std::string::npos);
  // rfind with position 0 only tests for a prefix, so this holds only when the doctype starts the
  // output.
  EXPECT_EQ(written("<!doctype html><p>x").markup.rfind("<!DOCTYPE html>", 0), 0u);
}

// tableCells counts the grid's rectangle. In "a table's spans" the first row's colspan 3 plus one
// cell makes 4 columns, and two rows make 2 * 4 = 8. In "a huge grid" the clamped colspan 1000
// fills the cell limit, and the expected element count keeps only a hundred rows of three elements
// each.
TEST(HtmlTreeWriter, CountsWhatTheLayoutEngineBuildsAndLeavesOutWhatPassesTheLimits) {
  // html, head and body are three elements, the body at depth 2.
  const struct {
    const char* name;
    std::string html;
    std::size_t elements;
    int depth;
    std::size_t tableCells;
    const char* cut;
  } cases[] = {
      {"words and blanks", "a  bc\td", 3 + 6, 3, 0, ""},
      {"ideographs alone", "\xE4\xB8\xAD\xE6\x96\x87x", 3 + 3, 3, 0, ""},
      {"a table's spans", "<table><tr><td colspan=3>a</td><td rowspan=2>b</td></tr><tr><td>c</td></tr></table>",
       3 + 7 + 3, 7, 2 * 4, ""},
      {"deep nesting", repeat("<div>", 600) + "x", 3 + HtmlLimits::kMaximumNesting - 2, HtmlLimits::kMaximumNesting, 0,
       "nested too deeply"},
      {"many words", repeat("w ", 60000), HtmlLimits::kMaximumElements, 3, 0, "too many elements"},
      {"a huge grid", "<table>" + repeat("<tr><td colspan=1000000>x</td></tr>", 200) + "</table>", 3 + 2 + 100 * 3,
       7, HtmlLimits::kMaximumTableCells, "table too large"},
      // Eight tables with a cell each, and a ninth whose cell is left out.
      {"cells in cells", repeat("<table><tr><td>", 10), 3 + 9 * 4 - 1, 2 + 9 * 4 - 1, 8, "tables nested too deeply"},
  };
  for (const auto& c : cases) {
    const WrittenHtml page = written(c.html);
    EXPECT_EQ(page.measure.elements, c.elements) << c.name;
    EXPECT_EQ(page.measure.depth, c.depth) << c.name;
    EXPECT_EQ(page.measure.tableCells, c.tableCells) << c.name;
    EXPECT_EQ(page.cut, c.cut) << c.name;
    EXPECT_TRUE(page.measure.withinLimits()) << c.name;
    // The written markup is parsed again, this time keeping up to 64 errors. Its measure must also
    // be within the limits.
    const HtmlParse again(page.markup, HtmlLimits::kMaximumParseBytes, ThreadCpuClock::now() + 600s, 64);
    // A page without a doctype is written without one, the one error of its markup.
    EXPECT_EQ(again.errors(), 1u) << c.name;
    EXPECT_TRUE(measureHtml(again.root()).withinLimits()) << c.name;
  }
}

// The title and style give no text. Runs of whitespace collapse to one blank, and paragraphs, br
// and table rows each end in a newline. Cells in a row are joined with no separator, which gives
// "fg".
TEST(HtmlTreeWriter, KeepsThePlainTextOfWhatItWrote) {
  const WrittenHtml page = written("<title>T</title><style>p{}</style><p>a <b>b</b></p><p>c\n\n  d</p><br>e<table>"
                                   "<tr><td>f</td><td>g</td></tr></table>");
  EXPECT_EQ(page.text, "a b\nc d\ne\nfg\n");
  // plainTextMarkup escapes the text, turns each newline into `<br>` and wraps everything in one
  // div.
  EXPECT_EQ(bodyOf(plainTextMarkup(page.text)), "<div>a b<br>c d<br>e<br>fg<br></div>");
  EXPECT_EQ(bodyOf(plainTextMarkup("x < y & z")), "<div>x &lt; y &amp; z</div>");
}

// The 60000 bytes of `<p>` tags are refused under a 1 MiB limit, so the limit applies to what the
// parse builds, not to the input's length. A deadline of now gives TooSlow. A thousand stray
// `</b>` are parsed, but only five errors are kept.
TEST(HtmlParse, StopsAtItsBudgetsAndBoundsItsErrors) {
  const auto later = ThreadCpuClock::now() + 600s;
  const std::string tags = repeat("<p>", 20000);
  EXPECT_EQ(HtmlParse(tags, 1024 * 1024, later, 0).status(), HtmlParse::Status::TooLarge);
  EXPECT_EQ(HtmlParse(tags, HtmlLimits::kMaximumParseBytes, ThreadCpuClock::now(), 0).status(),
            HtmlParse::Status::TooSlow);
  const HtmlParse parsed(repeat("<div></b>", 1000), HtmlLimits::kMaximumParseBytes, later, 5);
  ASSERT_EQ(parsed.status(), HtmlParse::Status::Parsed);
  EXPECT_EQ(parsed.errors(), 5u);
  EXPECT_LT(parsed.bytesUsed(), 2u * 1024 * 1024);
}

}  // namespace
}  // namespace platform
