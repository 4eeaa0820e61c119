#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/web/HtmlLimits.h"
#include "platform/ui/web/PreparedPages.h"
#include "platform/ui/web/WebURL.h"
#include "platform/ui/web/WebView.h"
#include "tests/platform/ui/toolkit/ToolkitTestSupport.h"
#include "tests/platform/ui/web/HostilePages.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Pages written to cost the view what it has: each shows truncated, as plain text or as a
// short error, within the limits as the view reports them, and is judged once.
class HostilePagesTest : public testing::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    folder_ = fs::temp_directory_path() / ("ypk-hostile-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    PreparedPages::shared().clear();
    // The counts decide here, not the clock of a loaded machine.
    WebView::setTimeBudget({600s, 600s});
  }
  void TearDown() override {
    WebView::setTimeBudget({});
    PreparedPages::shared().clear();
    fs::remove_all(folder_);
    ToolkitTest::TearDown();
  }

  // A new view, as an article screen opens one, showing the page laid out and drawn.
  WebPageReport open(const std::string& html) {
    auto web = std::make_shared<WebView>(Rect{{0, 0}, {320, 480}});
    web->setSandbox(WebSandbox({folder_}));
    web->loadHTMLString(html, fileURLOfPath(folder_) + "/");
    pump();
    web->layoutIfNeeded();
    renderView(*web, 1);
    return web->pageReport();
  }

  fs::path folder_;
};

TEST_F(HostilePagesTest, EachShowsWithinTheLimitsAndIsJudgedOnce) {
  testing::writeHostilePictures(folder_);
  for (const auto& page : testing::hostilePages()) {
    for (const bool again : {false, true}) {
      const WebPageReport report = open(page.html);
      const std::string what = page.name + (again ? ", opened again" : "");
      EXPECT_EQ(report.outcome, page.outcome) << what << ": " << report.reason;
      EXPECT_EQ(report.remembered, again) << what;
      EXPECT_GT(report.elements, 0u) << what;
      EXPECT_LE(report.elements, HtmlLimits::kMaximumElements) << what;
      EXPECT_LE(report.depth, HtmlLimits::kMaximumNesting) << what;
      EXPECT_LE(report.tableCells, HtmlLimits::kMaximumTableCells) << what;
      EXPECT_LE(report.tableNesting, HtmlLimits::kMaximumTableNesting) << what;
      EXPECT_LE(report.decodedPictureBytes, HtmlLimits::kMaximumDecodedImageBytes) << what;
    }
  }
  // The large picture is refused from its header; the small one decoded once for its
  // twenty addresses.
  const WebPageReport pictures = open(testing::hostilePages().back().html);
  EXPECT_EQ(pictures.decodedPictureBytes, std::size_t{testing::kSmallPictureSide} * testing::kSmallPictureSide * 4);
}

TEST_F(HostilePagesTest, PagesPastTheirBudgetsAreRefusedOrShownAsPlainText) {
  const std::string tags = [] {
    std::string html;
    for (int i = 0; i < 500000; ++i) {
      html += "<p>";
    }
    return html;
  }();
  const std::string article = "<p class=\"x\">A <b>short</b> article.</p><p>Two paragraphs.</p>";
  const struct {
    const char* name;
    HtmlTimeBudget budget;
    std::string html;
    WebPageOutcome outcome;
    const char* reason;
  } cases[] = {
      {"over 8 MiB", {600s, 600s}, std::string(HtmlLimits::kMaximumDocumentBytes + 1, 'x'), WebPageOutcome::Refused,
       "too large"},
      {"past the parser's memory", {600s, 600s}, tags, WebPageOutcome::Refused, "too large"},
      {"past the reading time", {0s, 600s}, article + tags.substr(0, 3000), WebPageOutcome::Refused,
       "too slow to read"},
      {"past the layout time", {600s, 0s}, article, WebPageOutcome::PlainText, "too slow to lay out"},
  };
  for (const auto& c : cases) {
    PreparedPages::shared().clear();
    WebView::setTimeBudget(c.budget);
    auto web = std::make_shared<WebView>(Rect{{0, 0}, {320, 480}});
    web->loadHTMLString(c.html, "about:blank");
    pump();
    const WebPageReport report = web->pageReport();
    EXPECT_EQ(report.outcome, c.outcome) << c.name;
    EXPECT_EQ(report.reason, c.reason) << c.name;
    if (c.outcome == WebPageOutcome::Refused) {
      EXPECT_EQ(web->documentText(), std::string("This page cannot be shown: ") + c.reason + ".") << c.name;
    } else {
      EXPECT_EQ(web->documentText(), "A short article.Two paragraphs.") << c.name;
    }
    // Opened again, the verdict stands without the page being read or laid out.
    WebView::setTimeBudget({600s, 600s});
    web->loadHTMLString(c.html, "about:blank");
    pump();
    EXPECT_TRUE(web->pageReport().remembered) << c.name;
    EXPECT_EQ(web->pageReport().outcome, c.outcome) << c.name;
  }
}

}  // namespace
}  // namespace platform
