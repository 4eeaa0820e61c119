/*
 * Shows a page in a scrolling view. A load first passes the delegate's approval, then gets its
 * markup from the caller or from a file read through the sandbox. That markup is prepared, or
 * taken from the shared cache of prepared pages, built into a layout document under style-match
 * and tree-size checks, laid out at the view's width, and drawn with cairo. A judged page that
 * passes a budget while being built or laid out falls back to plain text, and that verdict is
 * remembered under the page's key. The finish is reported to the delegate later on the main queue,
 * and a tap that barely moves follows a link through the same load path.
 */
#include "platform/ui/web/WebView.h"

#include <cairo.h>

#include <litehtml/litehtml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/runloop/Dispatch.h"
#include "platform/ui/toolkit/Touch.h"
#include "platform/ui/web/HtmlDocumentContainer.h"
#include "platform/ui/web/HtmlLimits.h"
#include "platform/ui/web/LayoutTreeMeasure.h"
#include "platform/ui/web/MasterStyleSheet.h"
#include "platform/ui/web/PreparedPages.h"
#include "platform/ui/web/StyleRuleCount.h"
#include "platform/ui/web/WebURL.h"

namespace platform {

namespace {

// A single budget is shared by every web view in the process; setTimeBudget changes it for all of
// them.
HtmlTimeBudget& currentTimeBudget() {
  static HtmlTimeBudget budget;
  return budget;
}

// The context is made on first use and never deleted, so the master style sheet is parsed only
// once and lasts until the process exits.
litehtml::context& masterContext() {
  static litehtml::context* context = [] {
    auto* made = new litehtml::context;
    made->load_master_stylesheet(masterStyleSheet());
    return made;
  }();
  return *context;
}

// The selectors of the master style sheet, tried on every tag of every page.
std::size_t masterStyleRules() {
  static const std::size_t rules = styleRuleBound(masterStyleSheet());
  return rules;
}

// What the view shows in place of a page it refused.
std::string refusalMarkup(const std::string& reason) {
  // The reason lands in the paragraph's text, where '<' and '&' are the characters that would
  // start markup.
  std::string markup = "<!DOCTYPE html><html><head></head><body><p>This page cannot be shown: ";
  for (const char c : reason) {
    markup += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
  }
  return markup + ".</p></body></html>";
}

// The element under the point and its ancestors; the first "a" with an href wins.
const char* linkAt(const litehtml::element::ptr& start) {
  // Walks up from the element that was hit, so a tap on a word inside a link finds the link. The
  // nearest "a" ends the search whatever its href holds.
  for (auto element = start; element; element = element->parent()) {
    const char* tag = element->get_tagName();
    if (tag != nullptr && std::string_view(tag) == "a") {
      return element->get_attr("href");
    }
  }
  return nullptr;
}

// Where an element lies in the content. An inline element, a link inside a line, has no
// box of its own: it covers the boxes of the words and pictures inside it.
litehtml::position placementOf(const litehtml::element::ptr& element) {
  litehtml::position place = element->get_placement();
  if (place.width > 0 && place.height > 0) {
    return place;
  }
  // Takes the union of the boxes of positive size among all descendants, walked with a stack
  // instead of recursion. For example, words at (10,5,30,12) and (45,5,20,12) give (10,5,55,12).
  bool found = false;
  int left = 0, top = 0, right = 0, bottom = 0;
  std::vector<litehtml::element::ptr> pending;
  for (std::size_t i = 0; i < element->get_children_count(); ++i) {
    pending.push_back(element->get_child(static_cast<int>(i)));
  }
  while (!pending.empty()) {
    const auto child = pending.back();
    pending.pop_back();
    const litehtml::position box = child->get_placement();
    if (box.width > 0 && box.height > 0) {
      left = found ? std::min(left, box.x) : box.x;
      top = found ? std::min(top, box.y) : box.y;
      right = found ? std::max(right, box.x + box.width) : box.x + box.width;
      bottom = found ? std::max(bottom, box.y + box.height) : box.y + box.height;
      found = true;
    }
    for (std::size_t i = 0; i < child->get_children_count(); ++i) {
      pending.push_back(child->get_child(static_cast<int>(i)));
    }
  }
  return found ? litehtml::position(left, top, right - left, bottom - top) : place;
}

// An href that does not resolve against the base is skipped. Children are always searched too, so
// links nested inside links are collected as well.
void collectLinks(const litehtml::element::ptr& element, const std::string& base, std::vector<WebLink>& links) {
  const char* tag = element->get_tagName();
  if (tag != nullptr && std::string_view(tag) == "a") {
    if (const char* href = element->get_attr("href")) {
      if (auto url = resolveURL(base, href)) {
        litehtml::tstring text;
        element->get_text(text);
        const litehtml::position place = placementOf(element);
        links.push_back({text, *url, {{double(place.x), double(place.y)}, {double(place.width), double(place.height)}}});
      }
    }
  }
  for (std::size_t i = 0; i < element->get_children_count(); ++i) {
    collectLinks(element->get_child(static_cast<int>(i)), base, links);
  }
}

}  // namespace

WebView::WebView() {
  setBackgroundColor(Color{1, 1, 1, 1});
}

WebView::WebView(const Rect& frame) : ScrollView(frame) {
  setBackgroundColor(Color{1, 1, 1, 1});
}

WebView::~WebView() {
  // The document refers to its container.
  document_.reset();
}

// Once a document is built, the container holds the base address it was built with.
const std::string& WebView::baseURL() const {
  return container_ ? container_->baseURL() : baseURL_;
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  start(baseURL.empty() ? "about:blank" : baseURL, WebNavigationType::Other, html);
}

void WebView::loadRequest(const std::string& url) {
  start(url, WebNavigationType::Other, std::nullopt);
}

// The strong reference keeps the view alive while delegate calls run, even if one of them drops
// its last other owner. Only an explicit false stops the load, and then before it is counted; no
// answer lets it go on.
void WebView::start(const std::string& url, WebNavigationType type, const std::optional<std::string>& html) {
  auto keep = weak_from_this().lock();
  if (auto delegate = delegate_.lock()) {
    if (delegate->shouldStartLoad(*this, url, type) == std::optional<bool>(false)) {
      return;
    }
  }
  // Counted here and counted down by the block that finishLater queues; every path through show or
  // fail ends there.
  ++pendingLoads_;
  if (auto delegate = delegate_.lock()) {
    delegate->didStartLoad(*this);
  }
  if (html) {
    show(*html, url);
    return;
  }
  // Only the caller's markup, about:blank and "file" addresses are loaded. Any other scheme fails,
  // and the error names that scheme.
  const std::string scheme = urlScheme(url);
  if (url == "about:blank") {
    show("", url);
    return;
  }
  if (scheme == "file") {
    const auto path = filePathOfURL(url);
    if (!path) {
      fail(url, "not a local file address");
      return;
    }
    std::string error;
    const auto bytes = sandbox_.read(*path, kMaximumFileBytes, error);
    if (!bytes) {
      fail(url, error);
      return;
    }
    show(*bytes, url);
    return;
  }
  fail(url, (scheme.empty() ? std::string("this address") : "\"" + scheme + "\" addresses") +
                " cannot be loaded in a web view");
}

void WebView::setTimeBudget(HtmlTimeBudget budget) {
  currentTimeBudget() = budget;
}

HtmlTimeBudget WebView::timeBudget() {
  return currentTimeBudget();
}

// A remembered page is reused as it stands when it is a refusal or still has its markup. A
// remembered verdict without markup, from a page too large to keep, means the page is prepared
// again. A plain-text verdict is then reapplied, so a page that was too slow to lay out is not
// laid out again.
void WebView::show(const std::string& html, const std::string& baseURL) {
  std::string key = PreparedPages::keyOf(baseURL, html);
  auto remembered = PreparedPages::shared().find(key);
  PreparedPage page;
  if (remembered && (remembered->outcome == WebPageOutcome::Refused || !remembered->markup.empty())) {
    page = std::move(*remembered);
  } else {
    page = preparePage(html, timeBudget().reading);
    // Of a page too large to keep prepared, its verdict.
    if (remembered && remembered->outcome == WebPageOutcome::PlainText && page.outcome != WebPageOutcome::Refused) {
      page.showAsPlainText(remembered->reason);
    }
  }
  document_.reset();
  container_.reset();
  html_ = html;
  baseURL_ = baseURL;
  page_ = std::move(page);
  pageKey_ = std::move(key);
  report_ = {};
  report_.remembered = remembered.has_value();
  // Building may switch page_ to plain text, and so may the first layout below. Both run before
  // remember, so the stored page carries that verdict.
  buildDocument();
  // -1 matches no width, so the layout below always runs.
  laidOutWidth_ = -1;
  setContentOffset({0, 0});
  layoutDocument();
  PreparedPages::shared().remember(pageKey_, page_);
  setNeedsLayout();
  setNeedsDisplay();
  if (page_.outcome == WebPageOutcome::Refused) {
    fail(baseURL, page_.reason);
  } else {
    finishLater(false, {});
  }
}

// A plain-text or refused page skips every check. This is what stops the recursion through
// showAsPlainText, which sets the plain-text outcome before building again.
void WebView::buildDocument() {
  auto container = std::make_unique<HtmlDocumentContainer>(baseURL_, sandbox_);
  container->setViewport(bounds().size);
  litehtml::context& context = masterContext();
  // The page's own cost from here: what the process sets up once (fonts, the master style
  // sheet) is no page's.
  layoutStart_ = ThreadCpuClock::now();
  const bool judged = page_.outcome == WebPageOutcome::Whole || page_.outcome == WebPageOutcome::Truncated;
  if (judged) {
    // Style matching tries every selector on every tag before layout begins.
    const std::size_t allowed = HtmlLimits::kMaximumStyleMatches / std::max<std::size_t>(page_.tags, 1);
    const std::size_t own = masterStyleRules() + page_.styleRules;
    if (own > allowed) {
      showAsPlainText("too many style rules");
      return;
    }
    container->allowStyleRules(allowed - own);
  }
  const std::string markup = page_.outcome == WebPageOutcome::Refused ? refusalMarkup(page_.reason) : page_.markup;
  auto document = litehtml::document::createFromUTF8(markup.c_str(), container.get(), &context);
  const HtmlTreeMeasure measure = document ? measureLayoutTree(document->root()) : HtmlTreeMeasure{};
  // Refused style rules, a missing document or root, or a tree past the limits sends a judged page
  // to plain text. A page that is not judged is kept however it was built.
  if (judged && (container->styleRulesRefused() || !document || !document->root() || !measure.withinLimits())) {
    const char* reason = container->styleRulesRefused() ? "too many style rules" : "too large to lay out";
    // Gone before its plain text is built.
    document.reset();
    showAsPlainText(reason);
    return;
  }
  // The document refers to its container.
  document_.reset();
  container_ = std::move(container);
  document_ = std::move(document);
  // The report is filled only once a document is kept, so a page that fell back reports the counts
  // of its plain-text document.
  report_.outcome = page_.outcome;
  report_.reason = page_.reason;
  report_.elements = measure.elements;
  report_.depth = measure.depth;
  report_.tableCells = measure.tableCells;
  report_.tableNesting = measure.tableNesting;
}

void WebView::showAsPlainText(std::string reason) {
  std::fprintf(stderr, "WebView: %s shown as plain text: %s\n", urlForLog(baseURL_).c_str(), reason.c_str());
  page_.showAsPlainText(std::move(reason));
  buildDocument();
}

void WebView::fail(const std::string& url, const std::string& error) {
  std::fprintf(stderr, "WebView: %s not loaded: %s\n", urlForLog(url).c_str(), error.c_str());
  finishLater(true, error);
}

// The result is delivered on a later turn of the main queue, so the delegate never hears of the
// finish inside the call that started the load. The weak reference drops the message if the view
// is gone by then.
void WebView::finishLater(bool failed, const std::string& error) {
  std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
  mainQueue().async([weak, failed, error] {
    auto self = weak.lock();
    if (!self) {
      return;
    }
    --self->pendingLoads_;
    if (auto delegate = self->delegate_.lock()) {
      if (failed) {
        delegate->didFailLoad(*self, error);
      } else {
        delegate->didFinishLoad(*self);
      }
    }
  });
}

// Lays out only when the width differs from the last layout; show and the slow-layout fallback set
// -1 to force a new one.
void WebView::layoutDocument() {
  if (!document_) {
    setContentSize({bounds().size.width, 0});
    return;
  }
  const double width = bounds().size.width;
  if (width == laidOutWidth_) {
    return;
  }
  laidOutWidth_ = width;
  container_->setViewport(bounds().size);
  // The first layout of a document counts with the building of it.
  const auto start = layoutStart_.value_or(ThreadCpuClock::now());
  layoutStart_.reset();
  // The engine gets a width of at least 1 even when the view is zero wide.
  document_->render(std::max(1, static_cast<int>(width)));
  const bool judged = page_.outcome == WebPageOutcome::Whole || page_.outcome == WebPageOutcome::Truncated;
  // A judged page over the layout budget is rebuilt as plain text and remembered, so later
  // openings go straight to that. The nested call lays out the plain-text document, which is not
  // judged, so it cannot fall back again.
  if (judged && ThreadCpuClock::now() - start > timeBudget().layout) {
    showAsPlainText("too slow to lay out");
    PreparedPages::shared().remember(pageKey_, page_);
    laidOutWidth_ = -1;
    layoutDocument();
    return;
  }
  // A negative document height counts as 0.
  setContentSize({width, static_cast<double>(std::max(0, document_->height()))});
}

void WebView::layoutSubviews() {
  layoutDocument();
}

std::string WebView::title() const {
  return container_ ? container_->caption() : "";
}

WebPageReport WebView::pageReport() const {
  WebPageReport report = report_;
  report.decodedPictureBytes = container_ ? container_->decodedImageBytes() : 0;
  return report;
}

std::string WebView::documentText() const {
  if (!document_ || !document_->root()) {
    return {};
  }
  litehtml::tstring text;
  document_->root()->get_text(text);
  return text;
}

std::vector<WebLink> WebView::links() const {
  std::vector<WebLink> links;
  if (document_ && document_->root()) {
    collectLinks(document_->root(), baseURL(), links);
  }
  return links;
}

void WebView::draw(cairo_t* cr, const Rect& bounds) {
  if (!document_) {
    return;
  }
  // Lays out first in case the width changed since the last layout pass.
  layoutDocument();
  cairo_save(cr);
  cairo_rectangle(cr, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
  cairo_clip(cr);
  // Rounded outward and widened by one pixel, so boxes only partly inside the area are still
  // drawn.
  const litehtml::position clip(static_cast<int>(std::floor(bounds.origin.x)), static_cast<int>(std::floor(bounds.origin.y)),
                                static_cast<int>(std::ceil(bounds.size.width)) + 1,
                                static_cast<int>(std::ceil(bounds.size.height)) + 1);
  container_->beginDrawing(cr);
  document_->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, 0, &clip);
  container_->endDrawing();
  cairo_restore(cr);
}

void WebView::tapAt(Point point) {
  if (!document_ || !document_->root()) {
    return;
  }
  layoutDocument();
  const int x = static_cast<int>(std::floor(point.x));
  const int y = static_cast<int>(std::floor(point.y));
  // The link is resolved against the current base and loaded through start as a link click, so the
  // delegate may still refuse it.
  const char* href = linkAt(document_->root()->get_element_by_point(x, y, x, y));
  if (href == nullptr) {
    return;
  }
  const auto url = resolveURL(baseURL(), href);
  if (!url) {
    return;
  }
  start(*url, WebNavigationType::LinkClicked, std::nullopt);
}

void WebView::touchesBegan(const TouchSet& touches, const TouchEvent&) {
  // Only the first touch is tracked, and in window coordinates, which the view's own scrolling
  // does not shift. A tap is a touch that ends less than kTapMovement from where it began.
  tapStart_ = touches.front()->locationInWindow();
}

void WebView::touchesMoved(const TouchSet& touches, const TouchEvent&) {
  if (tapStart_) {
    const Point now = touches.front()->locationInWindow();
    if (std::hypot(now.x - tapStart_->x, now.y - tapStart_->y) >= kTapMovement) {
      tapStart_.reset();
    }
  }
}

void WebView::touchesEnded(const TouchSet& touches, const TouchEvent& event) {
  // The movement check runs once more with the final position before the touch is taken as a tap.
  touchesMoved(touches, event);
  if (tapStart_) {
    tapStart_.reset();
    tapAt(touches.front()->locationInView(this));
  }
}

void WebView::touchesCancelled(const TouchSet&, const TouchEvent&) {
  tapStart_.reset();
}

}  // namespace platform
