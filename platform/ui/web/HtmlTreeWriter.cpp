#include "platform/ui/web/HtmlTreeWriter.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/ui/web/HtmlLimits.h"
#include "platform/ui/web/StyleRuleCount.h"
#include "platform/ui/web/TableGridCount.h"

namespace platform {

bool HtmlTreeMeasure::withinLimits() const {
  return elements <= HtmlLimits::kMaximumElements && depth <= HtmlLimits::kMaximumNesting &&
         tableCells <= HtmlLimits::kMaximumTableCells && tableNesting <= HtmlLimits::kMaximumTableNesting;
}

namespace {

constexpr std::size_t kLongestName = 64;
constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The ideographs the layout engine makes an element of each, U+4E00 to U+9FCC: three bytes
// of UTF-8 from E4 B8 80 to E9 BF 8C.
bool isIdeographAt(std::string_view text, std::size_t at) {
  if (at + 2 >= text.size()) {
    return false;
  }
  const auto b0 = static_cast<unsigned char>(text[at]);
  const auto b1 = static_cast<unsigned char>(text[at + 1]);
  const auto b2 = static_cast<unsigned char>(text[at + 2]);
  if ((b0 & 0xF0) != 0xE0 || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) {
    return false;
  }
  const unsigned code = (b0 & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);
  return code >= 0x4E00 && code <= 0x9FCC;
}

// The elements the layout engine makes of a text, counted up to `limit`: each blank
// character and each ideograph alone, and each run of other characters. `fits` gets the
// bytes those pieces hold, the whole text when all fit; a cut falls between characters.
std::size_t countPieces(std::string_view text, std::size_t limit, std::size_t& fits) {
  std::size_t pieces = 0;
  bool inWord = false;
  for (std::size_t at = 0; at < text.size();) {
    const bool ideograph = isIdeographAt(text, at);
    const bool alone = ideograph || isBlank(text[at]);
    if (alone || !inWord) {
      if (pieces == limit) {
        fits = at;
        return pieces;
      }
      ++pieces;
    }
    inWord = !alone;
    at += ideograph ? 3 : 1;
  }
  fits = text.size();
  return pieces;
}

void appendEscaped(std::string& out, std::string_view text, bool attribute) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      case '\0':
        out += "\xEF\xBF\xBD";
        break;
      default:
        out += c;
    }
  }
}

// The HTML standard's rules for parsing non-negative integers: blanks, an optional '+',
// then digits (here saturating); nothing without digits.
std::optional<long> nonNegativeInteger(const char* text) {
  while (isBlank(*text)) {
    ++text;
  }
  if (*text == '+') {
    ++text;
  }
  if (std::isdigit(static_cast<unsigned char>(*text)) == 0) {
    return std::nullopt;
  }
  constexpr long kSaturated = 1000000000;
  long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)) != 0; ++text) {
    value = value >= kSaturated / 10 ? kSaturated : value * 10 + (*text - '0');
  }
  return value;
}

// Spans as the HTML standard reads them: a missing, bad or zero colspan is 1; a missing or
// bad rowspan is 1 and zero stays (to the end of its row group).
long colspanOf(const char* value) {
  const auto number = value != nullptr ? nonNegativeInteger(value) : std::nullopt;
  return !number || *number == 0 ? 1 : std::min(*number, HtmlLimits::kMaximumColspan);
}

long rowspanOf(const char* value) {
  const auto number = value != nullptr ? nonNegativeInteger(value) : std::nullopt;
  return !number ? 1 : std::min(*number, HtmlLimits::kMaximumRowspan);
}

const char* attributeValue(const GumboElement& element, const char* name) {
  const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, name);
  return attribute != nullptr ? attribute->value : nullptr;
}

bool isNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.' || c == ':';
}

// The element's name as the markup writes it: the parser's for the tags it knows, the
// tag's own in lower case for others, or empty when that is no plain name.
std::string elementName(const GumboElement& element) {
  if (element.tag == GUMBO_TAG_PLAINTEXT) {
    // Its text runs to the end of the document; written as what it shows.
    return "pre";
  }
  if (element.tag != GUMBO_TAG_UNKNOWN) {
    return gumbo_normalized_tagname(element.tag);
  }
  GumboStringPiece piece = element.original_tag;
  if (piece.length == 0) {
    return {};
  }
  gumbo_tag_from_original_text(&piece);
  if (piece.length == 0 || piece.length > kLongestName ||
      std::isalpha(static_cast<unsigned char>(piece.data[0])) == 0) {
    return {};
  }
  std::string name;
  for (std::size_t i = 0; i < piece.length; ++i) {
    if (!isNameCharacter(piece.data[i])) {
      return {};
    }
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(piece.data[i])));
  }
  return name;
}

bool isPlainAttributeName(const char* name) {
  const std::string_view text(name);
  return !text.empty() && text.size() <= kLongestName && std::all_of(text.begin(), text.end(), [](char c) {
    return isNameCharacter(c) && std::isupper(static_cast<unsigned char>(c)) == 0;
  });
}

bool isVoid(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_IMAGE:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_WBR:
      return true;
    default:
      return false;
  }
}

// Elements whose text the parser reads raw, up to their own end tag.
bool isRawText(GumboTag tag) {
  return tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_XMP || tag == GUMBO_TAG_IFRAME || tag == GUMBO_TAG_NOEMBED ||
         tag == GUMBO_TAG_NOFRAMES;
}

// Elements after whose start tag the parser drops one line break.
bool dropsLeadingLineBreak(GumboTag tag) {
  return tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_LISTING || tag == GUMBO_TAG_TEXTAREA || tag == GUMBO_TAG_PLAINTEXT;
}

// Elements that end a line of the page's plain text.
bool endsLine(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_P:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_UL:
      return true;
    default:
      return false;
  }
}

bool isText(const GumboNode* node) {
  return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA;
}

// The text of a raw-text element, or nothing when it holds anything but text or a text
// that would end it early once written (the parser never builds either).
std::optional<std::string> rawTextOf(const GumboElement& element, const std::string& name) {
  std::string text;
  for (unsigned i = 0; i < element.children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
    if (!isText(child)) {
      return std::nullopt;
    }
    text += child->v.text.text;
  }
  for (auto at = text.find("</"); at != std::string::npos; at = text.find("</", at + 2)) {
    const std::string_view after = std::string_view(text).substr(at + 2, name.size());
    if (std::equal(after.begin(), after.end(), name.begin(), name.end(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; })) {
      return std::nullopt;
    }
  }
  return text;
}

// The page's text as a reader sees it: blanks collapsed, a line break at each block.
class PlainText {
 public:
  void append(std::string_view text) {
    for (const char c : text) {
      if (isBlank(c)) {
        pendingBlank_ = !text_.empty() && text_.back() != '\n';
      } else {
        if (pendingBlank_) {
          text_ += ' ';
          pendingBlank_ = false;
        }
        text_ += c;
      }
    }
  }
  void lineBreak() {
    if (!text_.empty() && text_.back() != '\n') {
      text_ += '\n';
    }
    pendingBlank_ = false;
  }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
  bool pendingBlank_ = false;
};

// How the text below an element is read.
struct Context {
  // Of the element, or of the nearest written one for an element not written.
  int depth = 0;
  int cellDepth = 0;
  // Whether its text belongs to the page's plain text.
  bool plainText = true;
};

struct OpenElement {
  OpenElement(const GumboNode* node, Context context, std::string endTag = {})
      : node(node), context(context), endTag(std::move(endTag)) {}

  const GumboNode* node;
  Context context;
  // Empty when the element was not written.
  std::string endTag;
  bool table = false;
  bool endsLine = false;
  unsigned next = 0;
};

// One pass over the tree in document order, without recursion. When writing, what passes
// the limits is left out; when measuring, everything is counted.
class TreeWalker {
 public:
  explicit TreeWalker(bool writing) : writing_(writing) {}

  WrittenHtml walk(const GumboNode* root) {
    if (root == nullptr) {
      return std::move(result_);
    }
    const GumboNode* document = root->parent;
    const bool quirks = document != nullptr && document->type == GUMBO_NODE_DOCUMENT &&
                        document->v.document.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS;
    if (writing_ && !quirks) {
      // The same mode again, so that the parser nests the markup as it did the page.
      result_.markup += "<!DOCTYPE html>";
    }
    enter(root, Context{});
    while (!open_.empty()) {
      OpenElement& top = open_.back();
      const GumboVector& children = top.node->v.element.children;
      if (top.next >= children.length || stopped_) {
        leave(top);
        open_.pop_back();
        continue;
      }
      const auto* child = static_cast<const GumboNode*>(children.data[top.next++]);
      const Context context = top.context;
      if (child->type == GUMBO_NODE_ELEMENT || child->type == GUMBO_NODE_TEMPLATE) {
        enter(child, context);
      } else if (isText(child)) {
        text(child->v.text.text, context);
      }
    }
    result_.text = plain_.take();
    return std::move(result_);
  }

 private:
  void cut(const char* reason) {
    if (result_.cut.empty()) {
      result_.cut = reason;
    }
  }

  void enter(const GumboNode* node, const Context& parent) {
    const GumboElement& element = node->v.element;
    // Templates are inert and no script runs: neither is any of the page.
    if (node->type == GUMBO_NODE_TEMPLATE || element.tag == GUMBO_TAG_SCRIPT) {
      return;
    }
    std::string name = element.tag_namespace == GUMBO_NAMESPACE_HTML ? elementName(element) : std::string();
    if (name.empty()) {
      // Drawings and formulas the layout engine cannot show: their text stays, without
      // their elements, except a drawing's style.
      if (element.tag != GUMBO_TAG_STYLE) {
        open_.emplace_back(node, parent);
      }
      return;
    }
    HtmlTreeMeasure& measure = result_.measure;
    const int depth = parent.depth + 1;
    if (writing_ && depth > HtmlLimits::kMaximumNesting) {
      cut("nested too deeply");
      return;
    }
    std::optional<std::string> rawText;
    std::size_t rawPieces = 0;
    if (isRawText(element.tag)) {
      rawText = rawTextOf(element, name);
      if (!rawText) {
        return;
      }
      // A style's text becomes style rules, not elements.
      std::size_t fits = 0;
      rawPieces = element.tag == GUMBO_TAG_STYLE ? 0 : countPieces(*rawText, kUnlimited, fits);
    }
    if (writing_ && measure.elements + 1 + rawPieces > HtmlLimits::kMaximumElements) {
      stopped_ = true;
      cut("too many elements");
      return;
    }
    const bool isCell = element.tag == GUMBO_TAG_TD || element.tag == GUMBO_TAG_TH;
    const bool isRow = element.tag == GUMBO_TAG_TR;
    const int cellDepth = parent.cellDepth + (isCell ? 1 : 0);
    if (writing_ && cellDepth > HtmlLimits::kMaximumTableNesting) {
      cut("tables nested too deeply");
      return;
    }
    if ((isRow || isCell) && !tables_.empty() && !fitsGrid(element, isRow)) {
      return;
    }
    measure.elements += 1 + rawPieces;
    measure.tags += 1;
    measure.depth = std::max(measure.depth, depth + (rawPieces > 0 ? 1 : 0));
    measure.tableNesting = std::max(measure.tableNesting, cellDepth);
    if (element.tag == GUMBO_TAG_TABLE) {
      tables_.emplace_back();
    }
    if (writing_) {
      writeStartTag(element, name);
    }
    if (rawText) {
      if (element.tag == GUMBO_TAG_STYLE) {
        measure.styleRules += styleRuleBound(*rawText);
      }
      if (writing_) {
        result_.markup += *rawText;
        result_.markup += "</" + name + ">";
      }
      return;
    }
    if (isVoid(element.tag)) {
      if (endsLine(element.tag)) {
        plain_.lineBreak();
      }
      return;
    }
    const bool plainText = parent.plainText && element.tag != GUMBO_TAG_TITLE;
    OpenElement open(node, Context{depth, cellDepth, plainText}, std::move(name));
    open.table = element.tag == GUMBO_TAG_TABLE;
    open.endsLine = endsLine(element.tag);
    if (open.endsLine) {
      plain_.lineBreak();
    }
    open_.push_back(std::move(open));
  }

  // Whether a row or cell keeps the page's table grid within its budget; if so, it is
  // counted in the innermost table. Measuring, everything is kept: past the budget the
  // count stays just over it, and nothing more is allocated.
  bool fitsGrid(const GumboElement& element, bool isRow) {
    TableGridCount& table = tables_.back();
    const long colspan = colspanOf(attributeValue(element, "colspan"));
    const std::size_t slots = isRow ? table.slotsWithRow() : table.slotsWithCell(colspan);
    std::size_t& cells = result_.measure.tableCells;
    if (cells > HtmlLimits::kMaximumTableCells || cells - table.slots() + slots > HtmlLimits::kMaximumTableCells) {
      if (writing_) {
        cut("table too large");
        return false;
      }
      cells = HtmlLimits::kMaximumTableCells + 1;
      return true;
    }
    cells = cells - table.slots() + slots;
    if (isRow) {
      table.addRow();
    } else {
      table.addCell(colspan, rowspanOf(attributeValue(element, "rowspan")));
    }
    return true;
  }

  void writeStartTag(const GumboElement& element, const std::string& name) {
    std::string& out = result_.markup;
    out += '<';
    out += name;
    for (unsigned i = 0; i < element.attributes.length; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
      if (!isPlainAttributeName(attribute->name)) {
        continue;
      }
      const std::string_view attributeName(attribute->name);
      out += ' ';
      out += attributeName;
      out += "=\"";
      // The layout engine reads spans of any element it lays out as a cell.
      if (attributeName == "colspan") {
        out += std::to_string(colspanOf(attribute->value));
      } else if (attributeName == "rowspan") {
        out += std::to_string(rowspanOf(attribute->value));
      } else {
        appendEscaped(out, attribute->value, true);
      }
      out += '"';
    }
    out += '>';
    if (dropsLeadingLineBreak(element.tag) && element.children.length > 0) {
      const auto* first = static_cast<const GumboNode*>(element.children.data[0]);
      if (isText(first) && first->v.text.text[0] == '\n') {
        out += '\n';
      }
    }
  }

  void text(std::string_view text, const Context& parent) {
    if (text.empty()) {
      return;
    }
    HtmlTreeMeasure& measure = result_.measure;
    const int depth = parent.depth + 1;
    if (writing_ && depth > HtmlLimits::kMaximumNesting) {
      cut("nested too deeply");
      return;
    }
    std::size_t fits = 0;
    measure.elements +=
        countPieces(text, writing_ ? HtmlLimits::kMaximumElements - measure.elements : kUnlimited, fits);
    measure.depth = std::max(measure.depth, depth);
    if (fits < text.size()) {
      stopped_ = true;
      cut("too many elements");
    }
    if (writing_) {
      appendEscaped(result_.markup, text.substr(0, fits), false);
      if (parent.plainText) {
        plain_.append(text.substr(0, fits));
      }
    }
  }

  void leave(const OpenElement& open) {
    if (writing_ && !open.endTag.empty()) {
      result_.markup += "</" + open.endTag + ">";
    }
    if (open.table) {
      tables_.pop_back();
    }
    if (open.endsLine) {
      plain_.lineBreak();
    }
  }

  const bool writing_;
  bool stopped_ = false;
  WrittenHtml result_;
  std::vector<OpenElement> open_;
  std::vector<TableGridCount> tables_;
  PlainText plain_;
};

}  // namespace

WrittenHtml writeHtmlWithinLimits(const GumboNode* root) {
  return TreeWalker(true).walk(root);
}

HtmlTreeMeasure measureHtml(const GumboNode* root) {
  return TreeWalker(false).walk(root).measure;
}

std::string plainTextMarkup(std::string_view text) {
  std::string markup = "<!DOCTYPE html><html><head></head><body><div>";
  // The four elements above.
  std::size_t room = HtmlLimits::kMaximumElements - 4;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (start > 0) {
      if (room == 0) {
        break;
      }
      markup += "<br>";
      --room;
    }
    const std::string_view line = text.substr(start, end - start);
    std::size_t fits = 0;
    room -= countPieces(line, room, fits);
    appendEscaped(markup, line.substr(0, fits), false);
    if (fits < line.size()) {
      break;
    }
    start = end + 1;
  }
  return markup + "</div></body></html>";
}

}  // namespace platform
