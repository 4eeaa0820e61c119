#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/ui/web/WebPageReport.h"

namespace platform {

// A page as the web view lays it out, decided from its bytes once: parsed within the
// reading budget, measured and written back as markup within HtmlLimits, and that markup
// read once more, as the layout engine will read it, to see that it stays within them.
struct PreparedPage {
  WebPageOutcome outcome = WebPageOutcome::Whole;
  std::string reason;
  // What the layout engine gets; empty for a refused page.
  std::string markup;
  // The page's text, for a switch to plain text should styling or layout pass their
  // budgets; empty once shown as plain text.
  std::string text;
  // What style matching will cost: the tags, and the selectors of the style elements.
  std::size_t tags = 0;
  std::size_t styleRules = 0;

  std::size_t bytes() const { return reason.size() + markup.size() + text.size(); }
  void showAsPlainText(std::string why);
};

PreparedPage preparePage(std::string_view html, std::chrono::milliseconds readingTime);

}  // namespace platform
