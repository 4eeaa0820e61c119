/*
 * Builds a text bucket from names that include a duplicate and an empty string, then checks the
 * ids it hands out, the size of its blob and that a KeyedBlobCache reads each text back from that
 * blob. A second test checks that finish() refuses over-long texts, texts that start with a byte
 * below 32, and bucket numbers outside 1..4095. The calls run in a fixed order: add() each text,
 * then finish(), and only then textCount(), textId() and blob().
 */
#include <gtest/gtest.h>

#include <string>

#include "shared/vxcc/base/codecs/KeyedBlobCache.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "tools/mapc/compile/TextBucketBuilder.h"

namespace {

TEST(TextBucketBuilderTest, SortedTextsReadBackByTheirIds) {
  // Bucket 7 sets the upper bits of every id. The lower 20 bits hold the text's 1-based place in
  // sorted order.
  mapc::TextBucketBuilder bucket(7);
  for (const char* text : {"Rue Grimaldi", "Boulevard Albert 1er", "Rue Grimaldi", "", "A7",
                           "Boulevard du Larvotto"}) {
    bucket.add(text);
  }
  ASSERT_TRUE(bucket.finish());
  // Six texts are added, but the repeated "Rue Grimaldi" and the empty string add nothing, which
  // leaves 4.
  EXPECT_EQ(bucket.textCount(), 4u);
  // Both the empty text and a text never added map to 0, so no real text ever gets id 0.
  EXPECT_EQ(bucket.textId(""), 0u);
  EXPECT_EQ(bucket.textId("missing"), 0u);
  // "A7" sorts first, so its id is 7 << 20 = 7340032, plus 1, giving 7340033.
  EXPECT_EQ(bucket.textId("A7"), 7u << 20 | 1);
  EXPECT_EQ(bucket.textId("Boulevard Albert 1er"), 7u << 20 | 2);
  // Sorted neighbours share a prefix.
  EXPECT_LT(bucket.blob().size(), std::string("A7Boulevard Albert 1erBoulevard du "
                                              "LarvottoRue Grimaldi")
                                          .size() +
                                      4);
  // The blob is copied because MemoryStream takes a non-const byte pointer.
  std::string blob = bucket.blob();
  MemoryStream stream(reinterpret_cast<uint8_t*>(blob.data()), blob.size());
  KeyedBlobCache cache;
  // The blob goes into the cache under key 7, the same number as the bucket, and each getField
  // below passes that key.
  ASSERT_TRUE(cache.insert(stream, 7));
  for (const char* text : {"A7", "Boulevard Albert 1er", "Boulevard du Larvotto", "Rue Grimaldi"}) {
    std::string read;
    // Masking with 0xFFFFF drops the bucket bits and leaves the field's place in the blob.
    ASSERT_TRUE(cache.getField(static_cast<int32_t>(bucket.textId(text) & 0xFFFFF), read, 7));
    EXPECT_EQ(read, text);
  }
}

TEST(TextBucketBuilderTest, UnwritableBucketsAreRefused) {
  mapc::TextBucketBuilder tooLong(1);
  // A single text of 1024 bytes is enough to make finish() fail.
  tooLong.add(std::string(1024, 'x'));
  EXPECT_FALSE(tooLong.finish());
  mapc::TextBucketBuilder control(1);
  control.add("\x01starts with a control byte");
  EXPECT_FALSE(control.finish());
  // Bucket numbers 0 and 4096 are refused, while 4095 is accepted even with no texts. 4095 shifted
  // left by 20 still fits in 32 bits.
  EXPECT_FALSE(mapc::TextBucketBuilder(0).finish());
  EXPECT_FALSE(mapc::TextBucketBuilder(4096).finish());
  EXPECT_TRUE(mapc::TextBucketBuilder(4095).finish());
}

}  // namespace
