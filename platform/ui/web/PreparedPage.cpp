#include "platform/ui/web/PreparedPage.h"

#include "platform/clock/ThreadCpuClock.h"
#include "platform/ui/web/HtmlLimits.h"
#include "platform/ui/web/HtmlParse.h"
#include "platform/ui/web/HtmlTreeWriter.h"

namespace platform {

namespace {

PreparedPage refused(std::string reason) {
  PreparedPage page;
  page.outcome = WebPageOutcome::Refused;
  page.reason = std::move(reason);
  return page;
}

const char* reasonOf(HtmlParse::Status status) {
  return status == HtmlParse::Status::TooSlow ? "too slow to read" : "too large";
}

}  // namespace

void PreparedPage::showAsPlainText(std::string why) {
  outcome = WebPageOutcome::PlainText;
  reason = std::move(why);
  markup = plainTextMarkup(text);
  text.clear();
  tags = 0;
  styleRules = 0;
}

PreparedPage preparePage(std::string_view html, std::chrono::milliseconds readingTime) {
  if (html.size() > HtmlLimits::kMaximumDocumentBytes) {
    return refused("too large");
  }
  const auto deadline = ThreadCpuClock::now() + readingTime;
  PreparedPage page;
  {
    // Errors are of no use here, and each would copy the parser's stack.
    const HtmlParse parse(html, HtmlLimits::kMaximumParseBytes, deadline, 0);
    if (parse.status() != HtmlParse::Status::Parsed) {
      return refused(reasonOf(parse.status()));
    }
    WrittenHtml written = writeHtmlWithinLimits(parse.root());
    page.outcome = written.cut.empty() ? WebPageOutcome::Whole : WebPageOutcome::Truncated;
    page.reason = std::move(written.cut);
    page.markup = std::move(written.markup);
    page.text = std::move(written.text);
    page.tags = written.measure.tags;
    page.styleRules = written.measure.styleRules;
  }
  // The layout engine parses the markup again, recording every error. The same parse
  // within the budget tells what it will allocate and build.
  const HtmlParse check(page.markup, HtmlLimits::kMaximumParseBytes, deadline, -1);
  if (check.status() == HtmlParse::Status::TooSlow) {
    return refused(reasonOf(check.status()));
  }
  if (check.status() != HtmlParse::Status::Parsed || !measureHtml(check.root()).withinLimits()) {
    page.showAsPlainText("cannot be laid out safely");
  }
  return page;
}

}  // namespace platform
