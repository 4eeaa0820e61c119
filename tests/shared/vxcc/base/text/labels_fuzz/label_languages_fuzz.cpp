// Composes labels and transliterates arbitrary bytes under each label setting the
// first input byte selects; nothing may read past the text, and the results stay
// within a bound of the input size.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shared/vxcc/base/text/LabelLanguages.h"
#include "shared/vxcc/base/text/Transliterator.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "label property broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  const uint8_t selector = data[0];
  // An exact-size copy, so any read past the text shows under the sanitizers.
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  setLabelLanguageOptions(selector & 3, (selector >> 2) & 3, (selector & 16) != 0,
                          (selector & 32) != 0);
  setMapLabelLanguage((selector >> 6) == 3 ? 6 : (selector >> 6) + 1);
  std::string label;
  composeBilingualLabel(label, text);
  if (label.size() > 2 * (4 * text.size()) + 4) {
    fail("label longer than its parts");
  }
  if (Transliterator::toLatin(text).size() > 2 * text.size()) {
    fail("latin text more than doubled");
  }
  if (Transliterator::transliterate(text).size() > 4 * text.size()) {
    fail("cyrillic text grew past four times");
  }
  return 0;
}
