/*
 * Turns a PlistValue tree into XML property-list text, or only checks that it could be turned. One
 * walker class does both jobs. writePlistXml gives it a string to append to and wraps the result
 * in the fixed header and footer. isPlistWritable gives it no string, so every check runs the same
 * way but nothing is written. The walk recurses through arrays and dictionaries with a depth
 * count, and the first refusal stops it and keeps its reason for the caller.
 */
#include "platform/plist/PlistXmlWriter.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/plist/Base64.h"
#include "platform/plist/PlistDate.h"
#include "platform/plist/PlistLimits.h"
#include "platform/plist/XmlText.h"

namespace platform {
namespace {

constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist>\n"
    "<plist version=\"1.0\">\n";
constexpr std::string_view kFooter = "</plist>\n";

// NaN and the infinities get fixed words. Any finite value goes through to_chars with no format,
// which gives the shortest text that parses back to the same double: 0.1 writes as "0.1" rather
// than 0.10000000000000001.
std::string formatReal(double value) {
  if (std::isnan(value)) {
    return "nan";
  }
  if (std::isinf(value)) {
    return value > 0 ? "+infinity" : "-infinity";
  }
  // The shortest text that reads back as the same double.
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Walks a value once, either checking it (no output) or also writing it.
class PlistXmlWriter {
 public:
  // With a null out the writer only checks: element and line skip their output, and textElement
  // returns before escaping, so the walk costs no string building.
  explicit PlistXmlWriter(std::string* out) : out_(out) {}

  const std::string& error() const { return error_; }

  // depth counts the enclosing containers and is also the number of tabs before each line. Every
  // caller passes a false straight up, so the first refusal ends the whole walk with its message
  // in error_.
  bool writeValue(const PlistValue& value, int depth) {
    switch (value.type()) {
      case PlistType::Null:
        return fail("null has no property-list form outside a dictionary");
      case PlistType::Boolean:
        return line(depth, *value.get<bool>() ? "<true/>" : "<false/>");
      case PlistType::Integer:
        return element(depth, "integer", std::to_string(*value.get<std::int64_t>()));
      case PlistType::Real:
        return element(depth, "real", formatReal(*value.get<double>()));
      case PlistType::String:
        return textElement(depth, "string", *value.get<std::string>());
      case PlistType::Date: {
        const auto text = formatPlistDate(*value.get<PlistDate>());
        if (!text) {
          return fail("date outside the years 0001 to 9999");
        }
        return element(depth, "date", *text);
      }
      case PlistType::Data:
        return element(depth, "data", encodeBase64(*value.get<PlistData>()));
      case PlistType::Array:
        return writeArray(*value.get<PlistArray>(), depth);
      case PlistType::Dictionary:
        return writeDictionary(*value.get<PlistDictionary>(), depth);
    }
    return fail("unknown value type");
  }

 private:
  bool writeArray(const PlistArray& array, int depth) {
    // The root container sits at depth 0, so at most kMaxPlistDepth containers can nest before
    // this refuses.
    if (depth >= kMaxPlistDepth) {
      return fail("nested too deeply");
    }
    if (array.empty()) {
      return line(depth, "<array/>");
    }
    line(depth, "<array>");
    for (const PlistValue& item : array) {
      if (item.isNull()) {
        return fail("null inside an array");
      }
      if (!writeValue(item, depth + 1)) {
        return false;
      }
    }
    return line(depth, "</array>");
  }

  bool writeDictionary(const PlistDictionary& dictionary, int depth) {
    if (depth >= kMaxPlistDepth) {
      return fail("nested too deeply");
    }
    // A dictionary whose entries are all null writes as empty, since null entries are skipped
    // below. A map with no entries also counts, because all_of is true on no elements.
    const bool empty = std::all_of(dictionary.begin(), dictionary.end(),
                                   [](const auto& entry) { return entry.second.isNull(); });
    if (empty) {
      return line(depth, "<dict/>");
    }
    line(depth, "<dict>");
    for (const auto& [key, item] : dictionary) {
      if (item.isNull()) {
        continue;
      }
      // A key is checked like any string, so a key that is not XML-safe refuses the whole value,
      // not just its entry.
      if (!textElement(depth + 1, "key", key) || !writeValue(item, depth + 1)) {
        return false;
      }
    }
    return line(depth, "</dict>");
  }

  // Strings and keys. The XML parser drops text of white space only, so such
  // text goes in a CDATA section, which it keeps.
  bool textElement(int depth, std::string_view name, const std::string& text) {
    if (!isXmlSafeText(text)) {
      return fail("text that is not UTF-8 or holds a control character: use data");
    }
    // The empty string is not counted as white space only and takes the escaped path, giving an
    // empty element such as <string></string>.
    const bool whiteSpaceOnly =
        !text.empty() && std::all_of(text.begin(), text.end(), isXmlWhiteSpace);
    if (!whiteSpaceOnly) {
      if (!out_) {
        return true;
      }
      std::string escaped;
      // EncodeString turns the XML special characters into entities, so text such as a<b cannot
      // end the element early.
      TiXmlBase::EncodeString(text, &escaped);
      return element(depth, name, escaped);
    }
    if (text.find('\r') != std::string::npos) {
      return fail("white-space text with a carriage return cannot be read back");
    }
    // Example: a key of two spaces writes as <key><![CDATA[  ]]></key>. Text of white space only
    // cannot hold the ]]> sequence, so the section cannot close early.
    return element(depth, name, "<![CDATA[" + text + "]]>");
  }

  bool element(int depth, std::string_view name, std::string_view content) {
    if (out_) {
      indent(depth);
      *out_ += '<';
      *out_ += name;
      *out_ += '>';
      *out_ += content;
      *out_ += "</";
      *out_ += name;
      *out_ += ">\n";
    }
    return true;
  }

  bool line(int depth, std::string_view text) {
    if (out_) {
      indent(depth);
      *out_ += text;
      *out_ += '\n';
    }
    return true;
  }

  // Only reached when out_ is set, because element and line check it first; depth 2 adds two tabs.
  void indent(int depth) { out_->append(static_cast<std::size_t>(depth), '\t'); }

  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  std::string* out_;
  std::string error_;
};

}  // namespace

// The header is already in xml before the walk, and the footer is added only on success, so a
// failure never returns part of a document.
std::optional<std::string> writePlistXml(const PlistValue& root, std::string* error) {
  std::string xml(kHeader);
  PlistXmlWriter writer(&xml);
  if (!writer.writeValue(root, 0)) {
    if (error) {
      *error = writer.error();
    }
    return std::nullopt;
  }
  xml += kFooter;
  return xml;
}

bool isPlistWritable(const PlistValue& value, std::string* error) {
  PlistXmlWriter checker(nullptr);
  if (!checker.writeValue(value, 0)) {
    if (error) {
      *error = checker.error();
    }
    return false;
  }
  return true;
}

}  // namespace platform
