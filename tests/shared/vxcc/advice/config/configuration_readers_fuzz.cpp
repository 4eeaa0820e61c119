// Feeds the same bytes, from memory, to each reader of the advice configuration: key and
// value lines, comma-separated rows, word forms and word rules. Nothing may crash, and what a
// reader keeps must stay within what the bytes hold.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shared/vxcc/advice/config/AdvicePlaceholders.h"
#include "shared/vxcc/advice/config/AdviceSyntaxRules.h"
#include "shared/vxcc/advice/config/CsvReader.h"
#include "shared/vxcc/advice/config/KeyValueFile.h"
#include "shared/vxcc/advice/config/PluralRule.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "advice configuration property broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  KeyValueFile keyValues("");
  keyValues.readText(text);
  for (const auto& [key, value] : keyValues.entries()) {
    if (key.empty() || key.size() > KeyValueFile::kMaxTextLength ||
        value.size() > KeyValueFile::kMaxTextLength) {
      fail("a key or value beyond its bounds");
    }
  }

  CsvReader csv{std::string(text), CsvReader::kText};
  if (csv.parse('"', ',', '\n') == text.empty()) {
    fail("rows answer");
  }
  std::size_t fieldBytes = 0;
  for (const CsvReader::Row& row : csv.rows()) {
    if (row.empty()) {
      fail("a row without field");
    }
    for (const std::string& field : row) {
      fieldBytes += field.size();
    }
  }
  if (fieldBytes > size) {
    fail("fields hold more than the text");
  }

  PluralRules plurals;
  readPluralsText(text, plurals);
  for (const auto& [key, rules] : plurals) {
    for (const PluralRule& rule : rules) {
      if (rule.text.empty() || rule.text.find_first_of("->") != std::string::npos) {
        fail("a word form with a separator");
      }
    }
  }

  AdviceSyntaxRules syntax;
  syntax.loadText(text);
  std::string word(text.substr(0, 64));
  syntax.apply(placeholderCode("$name"), word);
  return 0;
}
