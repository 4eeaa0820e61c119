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
#include "platform/ui/web/MasterStyleSheet.h"
#include "platform/ui/web/WebSandbox.h"
#include "platform/ui/web/WebURL.h"

namespace platform {

namespace {

litehtml::context& masterContext() {
  static litehtml::context* context = [] {
    auto* made = new litehtml::context;
    made->load_master_stylesheet(masterStyleSheet());
    return made;
  }();
  return *context;
}

// The element under the point and its ancestors; the first "a" with an href wins.
const char* linkAt(const litehtml::element::ptr& start) {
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

// The most table cells (by markup or by style) stacked inside one another, walked without
// recursion; parsing is done, layout has not begun.
int tableCellNesting(const litehtml::element::ptr& root) {
  int deepest = 0;
  std::vector<std::pair<litehtml::element::ptr, int>> pending{{root, 0}};
  while (!pending.empty()) {
    auto [element, depth] = pending.back();
    pending.pop_back();
    if (element->get_display() == litehtml::display_table_cell) {
      ++depth;
      deepest = std::max(deepest, depth);
    }
    for (std::size_t i = 0; i < element->get_children_count(); ++i) {
      pending.emplace_back(element->get_child(static_cast<int>(i)), depth);
    }
  }
  return deepest;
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

const std::string& WebView::baseURL() const {
  return container_ ? container_->baseURL() : baseURL_;
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  start(baseURL.empty() ? "about:blank" : baseURL, WebNavigationType::Other, html);
}

void WebView::loadRequest(const std::string& url) {
  start(url, WebNavigationType::Other, std::nullopt);
}

void WebView::start(const std::string& url, WebNavigationType type, const std::optional<std::string>& html) {
  auto keep = weak_from_this().lock();
  if (auto delegate = delegate_.lock()) {
    if (delegate->shouldStartLoad(*this, url, type) == std::optional<bool>(false)) {
      return;
    }
  }
  ++pendingLoads_;
  if (auto delegate = delegate_.lock()) {
    delegate->didStartLoad(*this);
  }
  if (html) {
    show(*html, url);
    return;
  }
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
    const auto bytes = WebSandbox::shared().read(*path, kMaximumFileBytes, error);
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

void WebView::show(const std::string& html, const std::string& baseURL) {
  if (html.size() > HtmlLimits::kMaximumDocumentBytes) {
    fail(baseURL, "too large");
    return;
  }
  const HtmlScan scan = scanHtml(html);
  if (const auto refusal = htmlRefusal(html, scan)) {
    fail(baseURL, *refusal);
    return;
  }
  auto container = std::make_unique<HtmlDocumentContainer>(baseURL);
  container->setViewport(bounds().size);
  auto document = litehtml::document::createFromUTF8(scan.prepared.c_str(), container.get(), &masterContext());
  if (!document || !document->root()) {
    fail(baseURL, "cannot be parsed");
    return;
  }
  if (tableCellNesting(document->root()) > HtmlLimits::kMaximumTableNesting) {
    fail(baseURL, "tables nested too deeply");
    return;
  }
  document_.reset();
  container_ = std::move(container);
  document_ = std::move(document);
  html_ = html;
  baseURL_ = baseURL;
  laidOutWidth_ = -1;
  setContentOffset({0, 0});
  layoutDocument();
  setNeedsLayout();
  setNeedsDisplay();
  finishLater(false, {});
}

void WebView::fail(const std::string& url, const std::string& error) {
  std::fprintf(stderr, "WebView: %s not loaded: %s\n", urlForLog(url).c_str(), error.c_str());
  finishLater(true, error);
}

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
  document_->render(std::max(1, static_cast<int>(width)));
  setContentSize({width, static_cast<double>(std::max(0, document_->height()))});
}

void WebView::layoutSubviews() {
  layoutDocument();
}

std::string WebView::title() const {
  return container_ ? container_->caption() : "";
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
  layoutDocument();
  cairo_save(cr);
  cairo_rectangle(cr, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
  cairo_clip(cr);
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
