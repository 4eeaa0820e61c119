/*
 * Exercises WebView over a temporary bundle directory that is its only sandbox root. A Recorder
 * delegate logs each navigation question, finished load and failure. The tests cover a full load
 * with style sheets, links and a tapped link, refused schemes and paths that keep the current
 * document, and a delegate that loads a document while deciding. They also cover hostile documents
 * within the HTML limits, table nesting outcomes, and the URL helpers.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "platform/ui/toolkit/Window.h"
#include "platform/ui/web/HtmlLimits.h"
#include "platform/ui/web/WebSandbox.h"
#include "platform/ui/web/WebURL.h"
#include "platform/ui/web/WebView.h"
#include "tests/platform/ui/toolkit/ToolkitTestSupport.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::pixelNear;

// Logs every URL and navigation type it is asked about. Before answering with allow, it runs
// onAsk, which may load into the same view.
class Recorder : public WebViewDelegate {
 public:
  std::optional<bool> shouldStartLoad(WebView& view, const std::string& url, WebNavigationType type) override {
    asked.push_back({url, type});
    if (onAsk) {
      onAsk(view, url);
    }
    return allow;
  }
  void didFinishLoad(WebView&) override { ++finished; }
  void didFailLoad(WebView&, const std::string& error) override { failures.push_back(error); }

  std::vector<std::pair<std::string, WebNavigationType>> asked;
  std::function<void(WebView&, const std::string&)> onAsk;
  bool allow = true;
  int finished = 0;
  std::vector<std::string> failures;
};

class WebViewTest : public testing::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    // The directory name carries the process id, so each test process has its own bundle. Removing
    // it first clears anything an earlier run left under the same id.
    root_ = fs::temp_directory_path() / ("ypk-web-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "bundle" / "css");
    fs::create_directories(root_ / "outside");
    // page.css imports more.css, and more.css imports itself; the first test still expects exactly
    // one finished load.
    write(root_ / "bundle" / "css" / "page.css", "@import url(more.css);\n.x { background: #AAC833; }\n");
    write(root_ / "bundle" / "css" / "more.css", "@import url(more.css);\n.y { color: #FF0000; }\n");
    write(root_ / "bundle" / "page.html",
          "<html><head><title>Monaco</title><link rel=stylesheet href=\"css/page.css\"></head>"
          "<body style=\"margin:0\"><p class=\"x\" style=\"height:100px;margin:0\">Hello</p>"
          "<p><a href=\"second.html\">Second page</a> and <a href=\"\">no link</a></p></body></html>");
    write(root_ / "outside" / "secret.html", "<p>secret</p>");
    // A symlink inside the bundle points at a file outside it; loading link.html is expected to
    // fail.
    fs::create_symlink(root_ / "outside" / "secret.html", root_ / "bundle" / "link.html");
    // The counts decide here, not the clock of a loaded machine.
    WebView::setTimeBudget({std::chrono::minutes(10), std::chrono::minutes(10)});
    window_ = std::make_shared<Window>();
    window_->makeKeyAndVisible();
    web_ = std::make_shared<WebView>(Rect{{0, 0}, {320, 480}});
    web_->setSandbox(WebSandbox({root_ / "bundle"}));
    recorder_ = std::make_shared<Recorder>();
    web_->setDelegate(recorder_);
    window_->addSubview(web_);
  }
  // The time budget is static, so clearing it here keeps the ten-minute budget from reaching later
  // tests.
  void TearDown() override {
    ToolkitTest::TearDown();
    WebView::setTimeBudget({});
    fs::remove_all(root_);
  }
  static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // Builds the file URL of a path under the temporary root.
  std::string url(const std::string& relative) { return fileURLOfPath(root_ / relative); }

  fs::path root_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<WebView> web_;
  std::shared_ptr<Recorder> recorder_;
};

// At scale 2, pixel (300, 150) is point (150, 75), which lies inside the 100-point-high paragraph
// of class x. Its background #AAC833 is RGB (170, 200, 51).
TEST_F(WebViewTest, AFileFromTheBundleLoadsWithItsStyleSheetsAndLinks) {
  web_->loadRequest(url("bundle/page.html"));
  EXPECT_TRUE(web_->isLoading());
  pump();
  EXPECT_FALSE(web_->isLoading());
  EXPECT_EQ(recorder_->finished, 1);
  EXPECT_EQ(web_->title(), "Monaco");
  EXPECT_EQ(web_->baseURL(), url("bundle/page.html"));
  EXPECT_NE(web_->documentText().find("Hello"), std::string::npos);
  const Bitmap bitmap = renderWindow(*window_, 2);
  EXPECT_TRUE(pixelNear(bitmap, 300, 150, {170, 200, 51}));

  const auto links = web_->links();
  ASSERT_EQ(links.size(), 1u) << "an empty href is not a link";
  EXPECT_EQ(links[0].text, "Second page");
  EXPECT_EQ(links[0].url, url("bundle/second.html"));
  // Refusing before the tap checks that a refused link leaves the page as it was. The first of the
  // two questions came from the initial loadRequest.
  recorder_->allow = false;
  // The link's rect is in the web view's coordinates; converting to a nil view gives window
  // coordinates for the tap.
  const Point center{links[0].rect.origin.x + links[0].rect.size.width / 2,
                     links[0].rect.origin.y + links[0].rect.size.height / 2};
  TouchSynthesizer(*window_).tap(web_->convertPointToView(center, nullptr));
  ASSERT_EQ(recorder_->asked.size(), 2u);
  EXPECT_EQ(recorder_->asked[1], std::make_pair(url("bundle/second.html"), WebNavigationType::LinkClicked));
  EXPECT_EQ(web_->title(), "Monaco") << "a refused load changes nothing";
}

// The eleven addresses cover other schemes, a path outside the roots, `..` escaping the bundle,
// the symlink, a directory and a missing file. Each must fail and keep "<p>kept</p>", so eleven
// failures and only the one finished load are expected.
TEST_F(WebViewTest, OnlyFilesInsideTheRootsLoadAndFailuresKeepTheDocument) {
  web_->loadHTMLString("<p>kept</p>", url("bundle/"));
  pump();
  for (const std::string& address :
       {std::string("https://example.com/"), std::string("back://"), std::string("mailto:a@b.c"),
        std::string("tel:123"), std::string("javascript:alert(1)"), std::string("data:text/html,x"), url("outside/secret.html"),
        url("bundle/../outside/secret.html"), url("bundle/link.html"), url("bundle/css"), url("bundle/none.html")}) {
    web_->loadRequest(address);
    pump();
    EXPECT_EQ(web_->html(), "<p>kept</p>") << address;
  }
  EXPECT_EQ(recorder_->failures.size(), 11u);
  EXPECT_EQ(recorder_->finished, 1);

  // resize_file pads the page with zero bytes to one byte past kMaximumFileBytes, and that file is
  // refused as well.
  fs::resize_file(root_ / "bundle" / "page.html", WebView::kMaximumFileBytes + 1);
  web_->loadRequest(url("bundle/page.html"));
  pump();
  EXPECT_EQ(web_->html(), "<p>kept</p>");
  web_->loadRequest("about:blank");
  pump();
  EXPECT_EQ(web_->html(), "");
}

TEST_F(WebViewTest, ADocumentTheDelegateLoadsWhileDecidingStays) {
  recorder_->onAsk = [](WebView& view, const std::string& address) {
    if (address == "back://") {
      view.loadHTMLString("<p>rebuilt</p>", "about:blank");
    }
  };
  web_->loadRequest("back://");
  pump();
  EXPECT_EQ(web_->html(), "<p>rebuilt</p>");
  EXPECT_EQ(recorder_->finished, 1);
  ASSERT_EQ(recorder_->failures.size(), 1u);
  EXPECT_EQ(recorder_->asked.size(), 2u);
}

// Each hostile document must load, render and stay within the nesting limit without reporting a
// failure. The empty and blank hrefs give no links.
TEST_F(WebViewTest, HostileDocumentsRenderWithoutHarm) {
  const std::string hostile[] = {
      "<p class=\"unterminated", "<!-- never closed <div><div>", "<div><span><b>open tags", "&bogus; &#xFFFFFFFF; &#0; &amp",
      std::string("\xff\xfe<p>\xc3\x28 bad \0 bytes</p>", 23), std::string(5 * 1024 * 1024, '<'),
      "<a href=\"\">empty</a><a href=\"  \">blank</a>", "<table><tr><td><table><tr><td>cells</table>",
      "<style>@import url(\"x.css\"); p { color: red }</style><p>styled</p>",
      "<img src=\"file:///etc/passwd\" width=40 height=30><img src=\"http://example.com/x.png\">",
      // As deep as the limits let through, every level with a box of its own.
      [] {
        // Levels alternate between a padded div and a bordered span, so every level has its own
        // box.
        std::string deep;
        for (int i = 0; i < HtmlLimits::kMaximumNesting; ++i) {
          deep += i % 2 == 0 ? "<div style=\"padding-left:1px\">" : "<span style=\"border:1px solid red\">";
        }
        return deep + "bottom";
      }(),
  };
  for (const auto& html : hostile) {
    web_->loadHTMLString(html, url("bundle/"));
    pump();
    renderView(*web_, 1);
    EXPECT_LE(web_->pageReport().depth, HtmlLimits::kMaximumNesting);
  }
  EXPECT_TRUE(recorder_->failures.empty());
  EXPECT_TRUE(web_->links().empty());

  // Table layout grows by a factor per level: cells nested too deeply are left out, or the
  // page shown as plain text when its style makes them.
  auto nested = [](const std::string& open, int depth) {
    std::string html;
    for (int i = 0; i < depth; ++i) {
      html += open;
    }
    return html + "cell";
  };
  const struct {
    std::string html;
    WebPageOutcome outcome;
    std::string reason;
  } tables[] = {
      {nested("<table><tr><td>", HtmlLimits::kMaximumTableNesting), WebPageOutcome::Whole, ""},
      {nested("<table><tr><td>", HtmlLimits::kMaximumTableNesting + 1), WebPageOutcome::Truncated,
       "tables nested too deeply"},
      {nested("<div style=\"display:table-cell\">", 30), WebPageOutcome::PlainText, "too large to lay out"},
  };
  for (const auto& table : tables) {
    web_->loadHTMLString(table.html, "about:blank");
    pump();
    EXPECT_EQ(web_->pageReport().outcome, table.outcome) << table.reason;
    EXPECT_EQ(web_->pageReport().reason, table.reason);
    EXPECT_LE(web_->pageReport().tableNesting, HtmlLimits::kMaximumTableNesting);
  }
  EXPECT_TRUE(recorder_->failures.empty());
}

// resolveURL drops dot segments that climb above the root. It returns a reference with its own
// scheme unchanged and gives nullopt for a blank or empty reference or an about:blank base.
// filePathOfURL decodes percent escapes and drops the query and fragment. It refuses a host, an
// encoded NUL and any scheme other than file.
TEST(WebURL, ResolvesReferencesAndReadsFileAddresses) {
  const struct {
    const char* base;
    const char* reference;
    std::optional<std::string> resolved;
  } cases[] = {
      {"file:///app/Resources/", "Previewintro.html", "file:///app/Resources/Previewintro.html"},
      {"file:///app/Resources/page.html", "../x/./y.css", "file:///app/x/y.css"},
      {"file:///app/page.html", "/../../etc/passwd", "file:///etc/passwd"},
      {"file:///app/page.html", "#top", "file:///app/page.html#top"},
      {"http://host/a/b?q=1", "c?d", "http://host/a/c?d"},
      {"http://host/a/b", "//other/x", "http://other/x"},
      {"file:///app/page.html", "profile://author.html", "profile://author.html"},
      {"about:blank", "relative.html", std::nullopt},
      {"file:///app/page.html", "  ", std::nullopt},
      {"file:///app/page.html", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolveURL(c.base, c.reference), c.resolved) << c.base << " + " << c.reference;
  }
  EXPECT_EQ(urlScheme("HTTPS://x"), "https");
  EXPECT_EQ(urlScheme("no scheme here"), "");
  EXPECT_EQ(filePathOfURL("file:///a%20b/c%C3%BC.html?x#y"), fs::path("/a b/c\xC3\xBC.html"));
  EXPECT_EQ(filePathOfURL("file://remote/share"), std::nullopt);
  EXPECT_EQ(filePathOfURL("file:///a%00b"), std::nullopt);
  EXPECT_EQ(filePathOfURL("http://x/y"), std::nullopt);
  EXPECT_EQ(fileURLOfPath("/a b/ü.html"), "file:///a%20b/%C3%BC.html");
}

}  // namespace
}  // namespace platform
