#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What a document may be before the HTML parser and the layout engine see it. Both
// recurse once per level of nesting, so the nesting is bounded by a linear scan first.
struct HtmlLimits {
  static constexpr std::size_t kMaximumDocumentBytes = 8 * 1024 * 1024;
  static constexpr int kMaximumNesting = 512;
  static constexpr std::size_t kMaximumNodes = 200000;
  // Table layout measures every cell again for each table around it, so its cost grows
  // by a factor per level: cells (by markup or by style) may nest this deep.
  static constexpr int kMaximumTableNesting = 8;
  static constexpr std::size_t kMaximumStyleSheetBytes = 1024 * 1024;
  static constexpr int kMaximumImportDepth = 4;
  static constexpr std::size_t kMaximumDecodedImageBytes = 64ull * 1024 * 1024;
};

// What one linear pass over the markup finds, and the markup as the parser gets it.
struct HtmlScan {
  // The deepest nesting the markup can reach: start tags of elements that are neither
  // void nor allowed to omit their end tag count one level up (a table four, for the
  // sections, rows and cells the parser adds under it), end tags one down. Comments, the
  // contents of raw-text elements and attribute values are skipped; unterminated ones
  // run to the end.
  int nesting = 0;
  // Start tags and runs of words and of blanks in text: each becomes an element of the
  // layout engine, which spends hundreds of bytes on it.
  std::size_t nodes = 0;
  // The markup with every '<' that starts no tag written as "&lt;" (the parser reads it
  // as text all the same, but records an error for each) and NULs as blanks.
  std::string prepared;
};

HtmlScan scanHtml(std::string_view html);
int htmlNestingDepth(std::string_view html);

// Why the document must not be parsed ("too large", "nested too deeply", "too many
// elements"), or nothing.
std::optional<std::string> htmlRefusal(std::string_view html, const HtmlScan& scan);
std::optional<std::string> htmlRefusal(std::string_view html);

}  // namespace platform
