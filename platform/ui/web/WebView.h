#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock/ThreadCpuClock.h"
#include "platform/ui/toolkit/ScrollView.h"
#include "platform/ui/web/HtmlLimits.h"
#include "platform/ui/web/PreparedPage.h"
#include "platform/ui/web/WebPageReport.h"
#include "platform/ui/web/WebSandbox.h"

namespace litehtml {
class context;
class document;
}  // namespace litehtml

namespace platform {

class HtmlDocumentContainer;
class WebView;

enum class WebNavigationType { LinkClicked, Other };

// Every answer is optional: a delegate that says nothing lets the load go.
class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  virtual std::optional<bool> shouldStartLoad(WebView&, const std::string& /*url*/, WebNavigationType) {
    return std::nullopt;
  }
  virtual void didStartLoad(WebView&) {}
  virtual void didFinishLoad(WebView&) {}
  virtual void didFailLoad(WebView&, const std::string& /*error*/) {}
};

// A link of the shown document: its text, its address resolved against the base and
// where it lies in the content.
struct WebLink {
  std::string text;
  std::string url;
  Rect rect;
};

// A scroll view showing an HTML document laid out by litehtml with the web view's own
// style sheet. Every load asks the delegate first (a tapped link as link-clicked, the
// rest as other; an HTML string with its base address); a refused load changes nothing,
// and a document the delegate loads while deciding completes first. Only "file" addresses
// inside the view's sandbox (regular files of at most 8 MiB, shown with the file as base)
// and "about:blank" load; every other scheme fails with the shown document kept. Nothing
// is fetched from the network and no script runs. Did-finish and did-fail come on the next
// main-loop turn.
//
// A document is shown within HtmlLimits (see PreparedPage): whole, truncated to what fits,
// or as its plain text once styling or layout would pass their budgets; one that cannot be
// read within its budget fails, and a short error takes its place. The verdict on a page
// is remembered in the process (PreparedPages): opened again, the page is not read and
// judged at full cost again. pageReport() tells what was laid out.
class WebView : public ScrollView {
 public:
  static constexpr std::uintmax_t kMaximumFileBytes = 8 * 1024 * 1024;
  static constexpr double kTapMovement = 10;

  WebView();
  explicit WebView(const Rect& frame);
  ~WebView() override;
  const char* className() const override { return "WebView"; }

  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
  // Where the view reads files from, for the next load; the application's bundle until set.
  void setSandbox(WebSandbox sandbox) { sandbox_ = std::move(sandbox); }

  // The time budgets of every web view of the process (tests under sanitizers lengthen them).
  static void setTimeBudget(HtmlTimeBudget budget);
  static HtmlTimeBudget timeBudget();

  void loadHTMLString(const std::string& html, const std::string& baseURL);
  void loadRequest(const std::string& url);
  // True from an allowed load until its did-finish or did-fail was delivered.
  bool isLoading() const { return pendingLoads_ > 0; }

  const std::string& html() const { return html_; }
  const std::string& baseURL() const;
  std::string title() const;
  std::string documentText() const;
  // How the shown page was laid out: its outcome and what the layout engine built.
  WebPageReport pageReport() const;
  std::vector<WebLink> links() const;
  // Taps the link as a finger would (the driver, tests).
  void tapAt(Point pointInContent);

  void draw(cairo_t* cr, const Rect& bounds) override;
  void touchesBegan(const TouchSet& touches, const TouchEvent& event) override;
  void touchesMoved(const TouchSet& touches, const TouchEvent& event) override;
  void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
  void touchesCancelled(const TouchSet& touches, const TouchEvent& event) override;

 protected:
  void layoutSubviews() override;

 private:
  void start(const std::string& url, WebNavigationType type, const std::optional<std::string>& html);
  void show(const std::string& html, const std::string& baseURL);
  void fail(const std::string& url, const std::string& error);
  void finishLater(bool failed, const std::string& error);
  void layoutDocument();
  // Builds the layout engine's document of page_, within the style budget and the limits,
  // or of its plain text past them.
  void buildDocument();
  // From now on the page is shown as its plain text.
  void showAsPlainText(std::string reason);

  std::weak_ptr<WebViewDelegate> delegate_;
  WebSandbox sandbox_;
  std::string html_;
  std::string baseURL_ = "about:blank";
  // The page shown, and its key among the prepared pages.
  PreparedPage page_;
  std::string pageKey_;
  WebPageReport report_;
  std::unique_ptr<HtmlDocumentContainer> container_;
  std::shared_ptr<litehtml::document> document_;
  // When building the shown document began, until its first layout is timed with it.
  std::optional<ThreadCpuClock::time_point> layoutStart_;
  double laidOutWidth_ = -1;
  int pendingLoads_ = 0;
  std::optional<Point> tapStart_;
};

}  // namespace platform
