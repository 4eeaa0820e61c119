/*
 * Scans HTML text once, both to measure it and to prepare a copy for the parser. It walks tags and
 * text, counts text runs and start tags as nodes, and tracks the depth of open elements (a table
 * weighs four) to find the deepest nesting. The copy has NULs turned into spaces and each stray
 * '<' escaped. Comments, declarations and the bodies of raw-text elements are copied unchanged and
 * their contents are not counted. htmlRefusal checks size, nesting and node count against
 * HtmlLimits.
 */
#include "platform/ui/web/HtmlLimits.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform {

namespace {

bool isNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool isNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == ':' || c == '_';
}

// Returns the name lower-cased and cut to its first 16 characters, but moves at past the whole
// name: a 20-letter tag name returns its first 16 letters.
std::string lowerName(std::string_view html, std::size_t& at) {
  std::string name;
  while (at < html.size() && isNameCharacter(html[at]) && name.size() < 16) {
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[at])));
    ++at;
  }
  while (at < html.size() && isNameCharacter(html[at])) {
    ++at;
  }
  return name;
}

bool oneOf(const std::string& name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* candidate) { return name == candidate; });
}

bool isVoid(const std::string& name) {
  return oneOf(name, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img",
                      "input", "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

// Elements whose end tags may be left out neither add nor remove depth, so a page that omits them
// does not pile up depth.
bool omitsEndTag(const std::string& name) {
  return oneOf(name, {"p", "li", "dt", "dd", "rb", "rt", "rtc", "rp", "optgroup", "option", "colgroup", "thead",
                      "tbody", "tfoot", "tr", "td", "th", "html", "head", "body"});
}

bool isRawText(const std::string& name) {
  return oneOf(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "plaintext"});
}

// Skips to just after the '>' closing a tag, stepping over quoted attribute values.
std::size_t skipTag(std::string_view html, std::size_t at) {
  // An unclosed quote runs to the end of the text.
  char quote = 0;
  for (; at < html.size(); ++at) {
    const char c = html[at];
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return at + 1;
    }
  }
  return html.size();
}

// The position after the end tag "</name", case-insensitive, or the end of the text.
std::size_t skipRawText(std::string_view html, std::size_t at, const std::string& name) {
  // Returns the index of the '<' of the matching end tag, so that tag is then scanned as an
  // ordinary end tag. A '</' naming another element, such as '</b>' inside a script, is stepped
  // over.
  while (at < html.size()) {
    const auto open = html.find("</", at);
    if (open == std::string_view::npos) {
      return html.size();
    }
    std::size_t cursor = open + 2;
    if (lowerName(html, cursor) == name) {
      return open;
    }
    at = open + 2;
  }
  return html.size();
}

}  // namespace

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Copies text content, counting its runs and escaping what the parser would complain of.
void copyText(std::string_view text, HtmlScan& scan, bool& inBlank) {
  for (const char c : text) {
    const bool blank = isBlank(c);
    // A node is counted at each switch between blank and non-blank text, and at the very first
    // character when nothing has been counted yet.
    if (blank != inBlank || scan.nodes == 0) {
      ++scan.nodes;
      inBlank = blank;
    }
    if (c == '\0') {
      scan.prepared += ' ';
    } else {
      scan.prepared += c;
    }
  }
}

}  // namespace

HtmlScan scanHtml(std::string_view html) {
  HtmlScan scan;
  scan.prepared.reserve(html.size() + html.size() / 8);
  int depth = 0;
  bool inBlank = true;
  std::size_t at = 0;
  auto copyRaw = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      scan.prepared += html[i] == '\0' ? ' ' : html[i];
    }
  };
  while (at < html.size()) {
    const auto open = html.find('<', at);
    copyText(html.substr(at, open == std::string_view::npos ? std::string_view::npos : open - at), scan, inBlank);
    if (open == std::string_view::npos) {
      break;
    }
    at = open + 1;
    // A comment runs to '-->', or to the end of the text if unclosed, and is copied without being
    // counted.
    if (at < html.size() && html.compare(at, 3, "!--") == 0) {
      const auto close = html.find("-->", at + 3);
      const std::size_t end = close == std::string_view::npos ? html.size() : close + 3;
      copyRaw(open, end);
      at = end;
      continue;
    }
    if (at < html.size() && (html[at] == '!' || html[at] == '?')) {
      const std::size_t end = skipTag(html, at);
      copyRaw(open, end);
      at = end;
      continue;
    }
    // An end tag lowers the depth by the weight its start tag added, never below zero; void and
    // omissible names change nothing.
    if (at < html.size() && html[at] == '/' && at + 1 < html.size() && isNameStart(html[at + 1])) {
      std::size_t cursor = at + 1;
      const std::string name = lowerName(html, cursor);
      if (!isVoid(name) && !omitsEndTag(name)) {
        depth = std::max(0, depth - (name == "table" ? 4 : 1));
      }
      const std::size_t end = skipTag(html, cursor);
      copyRaw(open, end);
      at = end;
      continue;
    }
    if (at >= html.size() || !isNameStart(html[at])) {
      // Not a tag: text that happens to hold a '<'.
      scan.prepared += "&lt;";
      // The escaped '<' counts as text, starting a new run after blank text or a tag.
      if (inBlank || scan.nodes == 0) {
        ++scan.nodes;
        inBlank = false;
      }
      continue;
    }
    std::size_t cursor = at;
    const std::string name = lowerName(html, cursor);
    const std::size_t end = skipTag(html, cursor);
    copyRaw(open, end);
    at = end;
    // Every start tag is a node, and the text after it starts a new run.
    ++scan.nodes;
    inBlank = true;
    // plaintext has no end tag, so the rest of the input is copied unchanged.
    if (name == "plaintext") {
      copyRaw(at, html.size());
      break;
    }
    if (isRawText(name)) {
      const std::size_t close = skipRawText(html, at, name);
      copyRaw(at, close);
      at = close;
      continue;
    }
    if (!isVoid(name) && !omitsEndTag(name)) {
      // A table adds four levels, so a table inside a div reaches nesting 5.
      depth += name == "table" ? 4 : 1;
      scan.nesting = std::max(scan.nesting, depth);
    }
  }
  return scan;
}

int htmlNestingDepth(std::string_view html) {
  return scanHtml(html).nesting;
}

std::optional<std::string> htmlRefusal(std::string_view html, const HtmlScan& scan) {
  if (html.size() > HtmlLimits::kMaximumDocumentBytes) {
    return "too large";
  }
  if (scan.nesting > HtmlLimits::kMaximumNesting) {
    return "nested too deeply";
  }
  if (scan.nodes > HtmlLimits::kMaximumNodes) {
    return "too many elements";
  }
  return std::nullopt;
}

std::optional<std::string> htmlRefusal(std::string_view html) {
  // Size is checked first, so an oversized document is refused without being scanned.
  if (html.size() > HtmlLimits::kMaximumDocumentBytes) {
    return "too large";
  }
  return htmlRefusal(html, scanHtml(html));
}

}  // namespace platform
