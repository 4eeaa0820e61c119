/*
 * Holds either a file path or text from construction. parse loads the file only when no text is
 * held, then cuts the text into rows of fields in one pass, pushing each field where its end is
 * found and each row at a row end or the end of the text.
 */
#include "shared/vxcc/advice/config/CsvReader.h"

#include <algorithm>
#include <utility>

#include "shared/vxcc/advice/config/ConfigurationText.h"

CsvReader::CsvReader(std::string text, int kind) {
  if (kind == kPath) {
    path_ = std::move(text);
  } else {
    text_ = std::move(text);
  }
}

bool CsvReader::loadFile() {
  return !path_.empty() && readConfigurationText(path_, text_) && !text_.empty();
}

bool CsvReader::parse(char quote, char separator, char lineEnd) {
  rows_.clear();
  if (text_.empty() && !loadFile()) {
    return false;
  }
  const std::string_view text = text_;
  // '\r' and '\n' end a row whatever lineEnd is; a '\n' right after a row end is skipped, so
  // "\r\n" makes one break.
  const auto isRowEnd = [&](char c) { return c == lineEnd || c == '\r' || c == '\n'; };
  const auto endsField = [&](char c) { return c == separator || isRowEnd(c); };
  Row row;
  std::size_t at = 0;
  while (true) {
    std::size_t end = at;
    std::string field;
    if (at < text.size() && text[at] == quote) {
      // A quoted field ends at a separator or row end right after a closing quote, at
      // least two characters after the opening one; without one it runs to the end.
      end = at + 2;
      while (end < text.size() && !(endsField(text[end]) && text[end - 1] == quote)) {
        ++end;
      }
      end = std::min(end, text.size());
      const bool closed = end >= at + 2 && text[end - 1] == quote;
      const std::string_view inner = text.substr(at + 1, end - at - 1 - (closed ? 1 : 0));
      field.reserve(inner.size());
      for (std::size_t i = 0; i < inner.size(); ++i) {
        field += inner[i];
        // A doubled quote inside is kept once.
        if (inner[i] == quote && i + 1 < inner.size() && inner[i + 1] == quote) {
          ++i;
        }
      }
    } else {
      while (end < text.size() && !endsField(text[end])) {
        ++end;
      }
      field.assign(text.substr(at, end - at));
    }
    row.push_back(std::move(field));
    // The text's end closes the last row, so a trailing line break yields one more row holding a
    // single empty field.
    if (end >= text.size()) {
      rows_.push_back(std::move(row));
      break;
    }
    at = end + 1;
    if (isRowEnd(text[end])) {
      rows_.push_back(std::move(row));
      row = Row();
      if (at < text.size() && text[at] == '\n') {
        ++at;
      }
    }
  }
  return !rows_.empty();
}
