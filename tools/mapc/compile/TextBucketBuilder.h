#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace mapc {

// The texts of one text bucket (one per road tile): each distinct text is numbered from 1
// after sorting, so that neighbours share prefixes in the written blob. A text id is the
// bucket id << 20 | the number; 0 names no text.
class TextBucketBuilder {
 public:
  static constexpr uint32_t kMaxBucketId = 4095;
  static constexpr uint32_t kMaxTexts = (1u << 20) - 1;

  explicit TextBucketBuilder(uint32_t bucketId) : bucketId_(bucketId) {}

  // Collects a text; the empty text is not collected (it has id 0).
  void add(const std::string& text);
  // Numbers the texts and writes the blob; false when a text cannot be written (over 1,023
  // bytes, a NUL inside, or a first byte below 32) or there are too many.
  bool finish();

  // The text's id after finish; 0 for the empty or an unknown text.
  uint32_t textId(const std::string& text) const;
  const std::string& blob() const { return blob_; }
  uint32_t bucketId() const { return bucketId_; }
  size_t textCount() const { return numbers_.size(); }

 private:
  uint32_t bucketId_;
  std::map<std::string, uint32_t> numbers_;  // sorted; numbers set by finish
  std::string blob_;
};

}  // namespace mapc
