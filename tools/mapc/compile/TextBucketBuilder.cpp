/*
 * Collects distinct texts, numbers them in sorted order and writes them as one text blob; ids are
 * valid only after finish has succeeded.
 */
#include "tools/mapc/compile/TextBucketBuilder.h"

#include "tools/mapc/format/TextBlobWriter.h"

namespace mapc {

void TextBucketBuilder::add(const std::string& text) {
  if (!text.empty()) {
    // emplace leaves an existing entry alone, so a text added twice is stored once.
    numbers_.emplace(text, 0);
  }
}

bool TextBucketBuilder::finish() {
  if (bucketId_ == 0 || bucketId_ > kMaxBucketId || numbers_.size() > kMaxTexts) {
    return false;
  }
  TextBlobWriter writer;
  uint32_t number = 0;
  for (auto& [text, textNumber] : numbers_) {
    if (!writer.append(text)) {
      return false;
    }
    // Numbers follow the map's sorted order and start at 1.
    textNumber = ++number;
  }
  blob_ = writer.bytes();
  return true;
}

uint32_t TextBucketBuilder::textId(const std::string& text) const {
  const auto found = numbers_.find(text);
  if (found == numbers_.end() || found->second == 0) {
    return 0;
  }
  // For example, bucket 3 and number 5 give 3 << 20 | 5 = 3145733.
  return bucketId_ << 20 | found->second;
}

}  // namespace mapc
