#include "platform/plist/PlistXmlReader.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>

#include "platform/plist/Base64.h"
#include "platform/plist/PlistDate.h"
#include "platform/plist/PlistLimits.h"
#include "platform/plist/XmlText.h"

namespace platform {
namespace {

// The XML parser would otherwise collapse runs of white space inside strings.
// It is a process-wide switch, so it is set once before any thread starts;
// nothing else in the process may turn it back on.
const bool kWhiteSpaceKept = [] {
  TiXmlBase::SetCondenseWhiteSpace(false);
  return true;
}();

// Elements of a property list sit at most this much deeper than the values
// they belong to (<plist>, then the innermost scalar inside a container).
constexpr int kMaxElementDepth = kMaxPlistDepth + 3;

// Standard XML readers turn CR LF and lone CR into LF before anything else.
std::string normalizeLineBreaks(std::string_view xml) {
  std::string text;
  text.reserve(xml.size());
  for (std::size_t i = 0; i < xml.size(); ++i) {
    if (xml[i] == '\r') {
      text += '\n';
      if (i + 1 < xml.size() && xml[i + 1] == '\n') {
        ++i;
      }
    } else {
      text += xml[i];
    }
  }
  return text;
}

bool isWhiteSpaceOnly(std::string_view text) {
  return std::all_of(text.begin(), text.end(), isXmlWhiteSpace);
}

// The text handed to the XML parser, and how deeply its elements nest.
struct PreparedXml {
  std::string text;
  int depth = 0;
};

// One pass over the raw text, without recursion, that
// - measures the nesting depth, so that a hostile file is refused before the
//   recursive XML parser sees it (it stops early once past `limit`);
// - wraps the content of <string> and <key> elements made of white space only
//   in CDATA: the XML parser drops such text, other writers keep it plain.
PreparedXml prepare(std::string_view xml, int limit) {
  PreparedXml prepared;
  std::string& out = prepared.text;
  out.reserve(xml.size());
  int depth = 0;
  std::size_t pos = 0;
  auto copyPast = [&](std::string_view end) {
    const std::size_t found = xml.find(end, pos);
    const std::size_t stop = found == std::string_view::npos ? xml.size() : found + end.size();
    out.append(xml.substr(pos, stop - pos));
    pos = stop;
  };
  while (pos < xml.size() && prepared.depth <= limit) {
    const std::size_t open = xml.find('<', pos);
    if (open == std::string_view::npos) {
      out.append(xml.substr(pos));
      break;
    }
    out.append(xml.substr(pos, open - pos));
    pos = open;
    const std::string_view rest = xml.substr(pos);
    if (rest.starts_with("<!--")) {
      copyPast("-->");
    } else if (rest.starts_with("<![CDATA[")) {
      copyPast("]]>");
    } else if (rest.starts_with("<?")) {
      copyPast("?>");
    } else if (rest.starts_with("<!")) {
      copyPast(">");
    } else if (rest.starts_with("</")) {
      --depth;
      copyPast(">");
    } else {
      // A start tag: its end is the first ">" outside quoted attribute values.
      char quote = 0;
      std::size_t end = pos + 1;
      for (; end < xml.size(); ++end) {
        const char c = xml[end];
        if (quote) {
          quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      const std::string_view tag = xml.substr(pos, end + 1 - pos);
      out.append(tag);
      pos = end + 1;
      if (tag.ends_with("/>")) {
        continue;
      }
      prepared.depth = std::max(prepared.depth, ++depth);
      if (tag == "<string>" || tag == "<key>") {
        const std::size_t next = xml.find('<', pos);
        const std::string_view content = xml.substr(pos, next - pos);
        if (next != std::string_view::npos && !content.empty() && isWhiteSpaceOnly(content) &&
            xml.substr(next).starts_with("</")) {
          out.append("<![CDATA[").append(content).append("]]>");
          pos = next;
        }
      }
    }
  }
  return prepared;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isXmlWhiteSpace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isXmlWhiteSpace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Numbers may carry a leading "+", which from_chars does not take.
bool dropPlusSign(std::string_view& text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    return !text.starts_with('-');
  }
  return true;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
  text = trimmed(text);
  if (!dropPlusSign(text)) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> parseReal(std::string_view text) {
  text = trimmed(text);
  if (!dropPlusSign(text)) {
    return std::nullopt;
  }
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Text that is more than the indentation between elements.
bool isStrayText(const TiXmlNode& node) {
  const TiXmlText* text = node.ToText();
  return text && !trimmed(text->ValueStr()).empty();
}

class PlistXmlReader {
 public:
  const std::string& error() const { return error_; }

  std::optional<PlistValue> readValue(const TiXmlElement& element, int depth) {
    const std::string_view name = element.ValueStr();
    if (name == "dict") {
      return readDictionary(element, depth);
    }
    if (name == "array") {
      return readArray(element, depth);
    }
    if (name == "true" || name == "false") {
      if (!hasNoContent(element)) {
        return fail("<" + element.ValueStr() + "/> with content");
      }
      return PlistValue(name == "true");
    }
    auto text = readText(element);
    if (!text) {
      return std::nullopt;
    }
    if (name == "string") {
      return PlistValue(std::move(*text));
    }
    if (name == "integer") {
      const auto value = parseInteger(*text);
      return value ? std::optional<PlistValue>(*value) : fail("bad integer \"" + *text + "\"");
    }
    if (name == "real") {
      const auto value = parseReal(*text);
      return value ? std::optional<PlistValue>(*value) : fail("bad real \"" + *text + "\"");
    }
    if (name == "date") {
      const auto value = parsePlistDate(trimmed(*text));
      return value ? std::optional<PlistValue>(*value) : fail("bad date \"" + *text + "\"");
    }
    if (name == "data") {
      auto value = decodeBase64(*text);
      return value ? std::optional<PlistValue>(std::move(*value)) : fail("bad base64 data");
    }
    return fail("unknown element <" + std::string(name) + ">");
  }

 private:
  std::optional<PlistValue> readArray(const TiXmlElement& element, int depth) {
    if (depth >= kMaxPlistDepth) {
      return fail("nested too deeply");
    }
    PlistArray array;
    for (const TiXmlNode* node = element.FirstChild(); node; node = node->NextSibling()) {
      if (isStrayText(*node)) {
        return fail("text outside an element in an <array>");
      }
      const TiXmlElement* item = node->ToElement();
      if (!item) {
        continue;
      }
      auto value = readValue(*item, depth + 1);
      if (!value) {
        return std::nullopt;
      }
      array.push_back(std::move(*value));
    }
    return std::optional<PlistValue>(std::in_place, std::move(array));
  }

  std::optional<PlistValue> readDictionary(const TiXmlElement& element, int depth) {
    if (depth >= kMaxPlistDepth) {
      return fail("nested too deeply");
    }
    PlistDictionary dictionary;
    std::optional<std::string> key;
    for (const TiXmlNode* node = element.FirstChild(); node; node = node->NextSibling()) {
      if (isStrayText(*node)) {
        return fail("text outside an element in a <dict>");
      }
      const TiXmlElement* child = node->ToElement();
      if (!child) {
        continue;
      }
      if (!key) {
        if (child->ValueStr() != "key") {
          return fail("<" + child->ValueStr() + "> where a <key> belongs in a <dict>");
        }
        key = readText(*child);
        if (!key) {
          return std::nullopt;
        }
        continue;
      }
      auto value = readValue(*child, depth + 1);
      if (!value) {
        return std::nullopt;
      }
      // A repeated key keeps its last value, as other readers do.
      dictionary.insert_or_assign(std::move(*key), std::move(*value));
      key.reset();
    }
    if (key) {
      return fail("<key> \"" + *key + "\" without a value");
    }
    return std::optional<PlistValue>(std::in_place, std::move(dictionary));
  }

  bool hasNoContent(const TiXmlElement& element) {
    for (const TiXmlNode* node = element.FirstChild(); node; node = node->NextSibling()) {
      if (node->ToElement() || isStrayText(*node)) {
        return false;
      }
    }
    return true;
  }

  // The text of a leaf element: its text and CDATA pieces joined, comments left out.
  std::optional<std::string> readText(const TiXmlElement& element) {
    std::string text;
    for (const TiXmlNode* node = element.FirstChild(); node; node = node->NextSibling()) {
      if (const TiXmlText* piece = node->ToText()) {
        text += piece->ValueStr();
      } else if (node->ToElement()) {
        fail("element <" + node->ValueStr() + "> inside <" + element.ValueStr() + ">");
        return std::nullopt;
      }
    }
    if (!isXmlSafeText(text)) {
      fail("text in <" + element.ValueStr() + "> is not valid UTF-8 XML text");
      return std::nullopt;
    }
    return text;
  }

  std::nullopt_t fail(std::string message) {
    error_ = std::move(message);
    return std::nullopt;
  }

  std::string error_;
};

}  // namespace

std::optional<PlistValue> parsePlistXml(std::string_view xml, std::string* error) {
  auto failWith = [error](std::string message) -> std::optional<PlistValue> {
    if (error) {
      *error = std::move(message);
    }
    return std::nullopt;
  };
  if (!kWhiteSpaceKept || TiXmlBase::IsWhiteSpaceCondensed()) {
    return failWith("XML white space condensing was switched on elsewhere in the process");
  }
  // The XML parser reads C strings: a NUL would silently end the document early.
  if (xml.find('\0') != std::string_view::npos) {
    return failWith("not XML: holds a NUL byte");
  }
  const PreparedXml prepared = prepare(normalizeLineBreaks(xml), kMaxElementDepth);
  if (prepared.depth > kMaxElementDepth) {
    return failWith("nested too deeply");
  }
  TiXmlDocument document;
  document.Parse(prepared.text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (document.Error()) {
    return failWith(std::string("not a well-formed XML document: ") + document.ErrorDesc());
  }
  const TiXmlElement* root = nullptr;
  for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
    if (const TiXmlElement* element = node->ToElement()) {
      if (root) {
        return failWith("more than one root element");
      }
      root = element;
    }
  }
  if (!root || root->ValueStr() != "plist") {
    return failWith("the root element is not <plist>");
  }
  const TiXmlElement* valueElement = nullptr;
  for (const TiXmlNode* node = root->FirstChild(); node; node = node->NextSibling()) {
    if (const TiXmlElement* element = node->ToElement()) {
      if (valueElement) {
        return failWith("<plist> holds more than one value");
      }
      valueElement = element;
    } else if (isStrayText(*node)) {
      return failWith("text directly inside <plist>");
    }
  }
  if (!valueElement) {
    return failWith("<plist> holds no value");
  }
  PlistXmlReader reader;
  auto value = reader.readValue(*valueElement, 0);
  if (!value) {
    return failWith(reader.error());
  }
  return value;
}

}  // namespace platform
