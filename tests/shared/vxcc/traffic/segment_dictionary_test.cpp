/*
 * Exercises SegmentDictionary, from its binary code records to the TrafficSegmentRecords it makes.
 * dictionaryOf feeds a DictionaryBytes image through addCodes. record builds one provider record
 * for kCode. The conversion tests check the splits, buckets, used lengths and km/h speeds that
 * convertCode writes for each chain element. A chain's positions start at minus its start trim,
 * and the parts of an element outside the covered stretch get bucket 255. Other tests cover file
 * loading, the speed-to-bucket mapping, refused input and, with mergeSegmentRecords, that heavy
 * sub-segment input still leaves one bucket more than splits.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/traffic/SegmentDictionary.h"
#include "shared/vxcc/traffic/SegmentRecordMerge.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/traffic/DictionaryBytes.h"

namespace {

// The code that record() stamps on every record and that the conversion chains are stored under;
// the other codes in those tests are built as kCode plus an offset.
constexpr int32_t kCode = 77;

// Builds the dictionary from the whole byte image in one addCodes call and ignores its return
// value; the tests that need the count call addCodes themselves.
SegmentDictionary dictionaryOf(const DictionaryBytes& file) {
  SegmentDictionary dictionary;
  dictionary.addCodes(file.bytes().data(), file.bytes().size());
  return dictionary;
}

// The reference speed is fixed at 100, so the speed given is also its percentage of the reference.
// The conversion tests show that unusedMinusOne and unusedMaximum act as the covered stretch's
// start and end in metres along the chain, and the defaults -1 and INT_MAX cover it from the
// code's start to its end.
VXInrixTrafficInfo record(int32_t speed, int32_t startOffset = -1, int32_t endOffset = INT_MAX) {
  VXInrixTrafficInfo info;
  info.code = kCode;
  info.speed = speed;
  info.referenceSpeed = 100;
  info.unusedMinusOne = startOffset;
  info.unusedMaximum = endOffset;
  return info;
}

// The example chain: trims of 30 m, then elements of 100 m and 200 m.
SegmentDictionary twoElementChain(int direction) {
  // With direction 1 the first element runs from -30 to 70 along the chain and the second from 70
  // to 270, so the code covers 270 m past its trim.
  return dictionaryOf(DictionaryBytes()
                          .code(kCode, 30, 0, 2)
                          .element(5, 1, direction, 100)
                          .element(5, 2, direction, 200));
}

// The two records for code 2 combine: the second record's trims 7 and 8 replace the first's, and
// its element is appended after tile 9's, giving a chain of two. A count of -1 leaves code 3 with
// an empty chain, and a length of -5 is kept as read.
TEST(SegmentDictionaryFile, ReadsCodeRecordsUntilOneIsCut) {
  const SegmentDictionary dictionary = dictionaryOf(DictionaryBytes()
                                                        .code(1, 3, 4, 0)
                                                        .code(2, 0, 0, 1)
                                                        .element(9, 0x1234, 1, 288)
                                                        .code(3, 0, 0, -1)
                                                        .code(4, 0, 0, 1)
                                                        .element(9, 5, 0, -5)
                                                        .code(2, 7, 8, 1)
                                                        .element(10, 6, 0, 12)
                                                        .code(5, 0, 0, 32767)
                                                        .element(9, 1, 0, 1));
  const DictionaryCode* empty = dictionary.findCode(1);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->startTrim, 3);
  EXPECT_EQ(empty->endTrim, 4);
  EXPECT_TRUE(empty->chain.empty());

  const DictionaryCode* twice = dictionary.findCode(2);
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->startTrim, 7);
  EXPECT_EQ(twice->endTrim, 8);
  ASSERT_EQ(twice->chain.size(), 2u);
  EXPECT_EQ(twice->chain[0].tileId, 9);
  EXPECT_EQ(twice->chain[0].segmentIndex, 0x1234);
  EXPECT_EQ(twice->chain[0].direction, 1);
  EXPECT_EQ(twice->chain[0].length, 288);
  EXPECT_EQ(twice->chain[1].tileId, 10);

  ASSERT_NE(dictionary.findCode(3), nullptr);
  EXPECT_TRUE(dictionary.findCode(3)->chain.empty());
  ASSERT_NE(dictionary.findCode(4), nullptr);
  EXPECT_EQ(dictionary.findCode(4)->chain[0].length, -5);
  // The count asks for more elements than the file holds: the code is cut and not kept.
  EXPECT_EQ(dictionary.findCode(5), nullptr);

  // Each prefix shorter than ten bytes of a record with no elements adds no code, and addCodes
  // returns 0 for it.
  for (std::size_t cut = 0; cut < 10; ++cut) {
    const DictionaryBytes header = DictionaryBytes().code(6, 0, 0, 0);
    SegmentDictionary partial;
    EXPECT_EQ(partial.addCodes(header.bytes().data(), cut), 0u) << cut;
    EXPECT_EQ(partial.findCode(6), nullptr) << cut;
  }
}

TEST(SegmentDictionaryFile, LoadsRegularFilesWithinTheBound) {
  ScratchFolder folder;
  TrafficTileEntry tile;
  tile.fc = kTrafficFlowMinor;
  tile.tileId = 1234;

  SegmentDictionary dictionary;
  // A missing path, a directory, a FIFO and a 64 MiB file each make loadDictionaryTile fail, and
  // none of them marks the tile loaded. mkfifo supplies a path that exists but is no regular file.
  EXPECT_FALSE(dictionary.loadDictionaryTile(folder / "missing.bin", tile));
  EXPECT_FALSE(dictionary.loadDictionaryTile(folder.path(), tile));
  const std::string fifo = folder / "fifo.bin";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(dictionary.loadDictionaryTile(fifo, tile));
  const std::string huge = folder / "huge.bin";
  {
    std::FILE* file = std::fopen(huge.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // 64 MiB of one-element codes, written sparse.
    ASSERT_EQ(ftruncate(fileno(file), 64 << 20), 0);
    std::fclose(file);
  }
  EXPECT_FALSE(dictionary.loadDictionaryTile(huge, tile));
  EXPECT_FALSE(dictionary.isLoaded(tile));

  // A regular file holding one code with one element loads, marks the tile loaded and makes kCode
  // findable.
  const DictionaryBytes bytes = DictionaryBytes().code(kCode, 0, 0, 1).element(1234, 3, 1, 50);
  const std::string path = folder / "csegExp1234FC3.bin";
  ASSERT_TRUE(writeFile(path, bytes.bytes().data(), bytes.bytes().size()));
  EXPECT_TRUE(dictionary.loadDictionaryTile(path, tile));
  EXPECT_TRUE(dictionary.isLoaded(tile));
  ASSERT_NE(dictionary.findCode(kCode), nullptr);
  // Loaded once: a second call reads nothing again.
  ASSERT_TRUE(removeRecursive(path));
  EXPECT_TRUE(dictionary.loadDictionaryTile(path, tile));
}

// At reference 100 the speed is a percentage, and the cases pin each edge: 18 stays in bucket 1
// and 19 moves to 2, 33 and 34 part buckets 2 and 3, 64 and 65 part 3 and 4, and 120 stays in 4.
// Speed 255 gives bucket 0, and a reference of 0 or below gives 4 whatever the speed.
TEST(ProviderSpeedBucket, ComparesTheSpeedWithTheReference) {
  const std::vector<std::vector<int32_t>> cases{
      // speed, reference, bucket
      {45, 100, 3}, {15, 100, 1}, {18, 100, 1},  {19, 100, 2},  {33, 100, 2}, {34, 100, 3},
      {64, 100, 3}, {65, 100, 4}, {120, 100, 4}, {255, 100, 0}, {40, 0, 4},   {40, -3, 4},
  };
  for (const std::vector<int32_t>& c : cases) {
    EXPECT_EQ(providerSpeedBucket(c[0], c[1]), c[2]) << c[0] << " against " << c[1];
  }
}

TEST(SegmentDictionaryConversion, CutsTheCoveredStretchOutOfTheChain) {
  const SegmentDictionary dictionary = twoElementChain(1);
  std::vector<TrafficSegmentRecord> out;
  // The covered stretch runs from 50 to 120 m on a chain that starts at -30. Bucket 3 is 45
  // percent of the reference, 255 marks each part outside the stretch, and 45 mph is 72.4 km/h,
  // stored as 72.
  ASSERT_TRUE(dictionary.convertCode(record(45, 50, 120), out));
  ASSERT_EQ(out.size(), 2u);
  // The first element spans -30 to 70: its first 80 m lie before the covered start.
  EXPECT_EQ(out[0].segmentIndex, 1);
  EXPECT_EQ(out[0].splits, std::vector<float>{0.8f});
  EXPECT_EQ(out[0].buckets, (std::vector<uint8_t>{255, 3}));
  EXPECT_EQ(out[0].usedLength, 20);
  // The second spans 70 to 270: its last 150 m lie past the covered end.
  EXPECT_EQ(out[1].segmentIndex, 2);
  EXPECT_EQ(out[1].splits, std::vector<float>{0.25f});
  EXPECT_EQ(out[1].buckets, (std::vector<uint8_t>{3, 255}));
  EXPECT_EQ(out[1].usedLength, 50);
  // 45 mph over the covered metres.
  EXPECT_EQ(out[0].speed, 72);
  EXPECT_EQ(out[1].speed, 72);
}

TEST(SegmentDictionaryConversion, StoresMilesPerHourAsKilometresPerHour) {
  const SegmentDictionary dictionary = twoElementChain(0);
  std::vector<TrafficSegmentRecord> out;
  // The default offsets cover the chain from 0, just after the 30 m start trim. With direction 0
  // the trim's 30 m fall at the first element's end: split 0.7, bucket 2 for 30 percent before it
  // and 255 after. 30 mph is 48.3 km/h, stored as 48.
  ASSERT_TRUE(dictionary.convertCode(record(30), out));
  ASSERT_EQ(out.size(), 2u);
  // From the code's start: the start trim is the only gap, measured against direction 0.
  EXPECT_EQ(out[0].splits, std::vector<float>{0.7f});
  EXPECT_EQ(out[0].buckets, (std::vector<uint8_t>{2, 255}));
  EXPECT_TRUE(out[1].splits.empty());
  EXPECT_EQ(out[1].buckets, std::vector<uint8_t>{2});
  EXPECT_EQ(out[0].speed, 48);
  EXPECT_EQ(out[1].speed, 48);
}

TEST(SegmentDictionaryConversion, ClosedRecordsCloseEverySegment) {
  const SegmentDictionary dictionary = dictionaryOf(
      DictionaryBytes().code(kCode, 0, 0, 2).element(5, 1, 1, 100).element(5, 2, 0, 80));
  VXInrixTrafficInfo closed = record(40);
  // The closed flag overrides speed 40 and both elements' directions: each output covers its whole
  // segment with bucket 0 and speed 0.
  closed.isClosed = 1;
  std::vector<TrafficSegmentRecord> out;
  ASSERT_TRUE(dictionary.convertCode(closed, out));
  ASSERT_EQ(out.size(), 2u);
  for (const TrafficSegmentRecord& made : out) {
    EXPECT_TRUE(made.splits.empty());
    EXPECT_EQ(made.buckets, std::vector<uint8_t>{0});
    EXPECT_EQ(made.speed, 0);
  }
}

TEST(SegmentDictionaryConversion, SubSegmentsBecomePiecesInTheSegmentsDirection) {
  for (const int direction : {0, 1}) {
    const SegmentDictionary dictionary =
        dictionaryOf(DictionaryBytes().code(kCode, 0, 0, 1).element(5, 1, direction, 1000));
    VXInrixTrafficInfo info = record(70);
    // Each sub-segment gives a start, an end and a speed along the chain. Base speed 70 is bucket
    // 4. The 15 mph stretch from 200 to 400 m becomes bucket 1, while the 0 mph and 120 mph
    // stretches add no split. Direction 0 mirrors the element, so 0.2 and 0.4 become 0.8 and 0.6,
    // listed ascending.
    info.subSegments = {{200, 400, 15}, {500, 600, 0}, {700, 800, 120}};
    std::vector<TrafficSegmentRecord> out;
    // The mean is taken over time: 1000 / (800/70 + 200/15) ≈ 40.38 mph, which is 64.99 km/h,
    // stored as 64.
    ASSERT_TRUE(dictionary.convertCode(info, out));
    ASSERT_EQ(out.size(), 1u);
    const std::vector<float> splits =
        direction == 1 ? std::vector<float>{0.2f, 0.4f} : std::vector<float>{0.6f, 0.8f};
    EXPECT_EQ(out[0].splits, splits) << direction;
    EXPECT_EQ(out[0].buckets, (std::vector<uint8_t>{4, 1, 4})) << direction;
    // 800 m at 70 mph and 200 m at 15 mph average 40.4 mph.
    EXPECT_EQ(out[0].speed, 64) << direction;
  }
}

TEST(SegmentDictionaryConversion, RefusesWhatCoversNoSegment) {
  const SegmentDictionary dictionary = dictionaryOf(DictionaryBytes()
                                                        .code(kCode, 30, 0, 2)
                                                        .element(5, 1, 1, 100)
                                                        .element(5, 2, 1, 200)
                                                        .code(kCode + 1, 0, 0, 0)
                                                        .code(kCode + 2, 0, 0, 2)
                                                        .element(5, 3, 1, 0)
                                                        .element(5, 4, 1, -100));
  // With its 30 m start trim, code kCode covers 0 to 270 m. An end before its start, a stretch
  // starting past 270 m and a start of INT_MAX are each refused, and out stays empty.
  const std::vector<VXInrixTrafficInfo> refused{
      record(40, 120, 50),     // inverted
      record(40, 1000, 2000),  // beyond the chain
      record(40, INT_MAX, INT_MAX),
  };
  for (const VXInrixTrafficInfo& info : refused) {
    std::vector<TrafficSegmentRecord> out;
    EXPECT_FALSE(dictionary.convertCode(info, out)) << info.unusedMinusOne;
    EXPECT_TRUE(out.empty());
  }
  VXInrixTrafficInfo unknown = record(40);
  unknown.code = kCode + 9;
  VXInrixTrafficInfo empty = record(40);
  empty.code = kCode + 1;
  VXInrixTrafficInfo lengthless = record(40);
  lengthless.code = kCode + 2;
  // An unknown code, a code with no elements and a code whose element lengths sum to -100 are
  // refused as well.
  for (const VXInrixTrafficInfo& info : {unknown, empty, lengthless}) {
    std::vector<TrafficSegmentRecord> out;
    EXPECT_FALSE(dictionary.convertCode(info, out)) << info.code;
  }

  // An end past the chain covers to the chain's end without a trailing gap.
  std::vector<TrafficSegmentRecord> out;
  ASSERT_TRUE(dictionary.convertCode(record(40, -1, 1'000'000'000), out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[1].splits.empty());
}

TEST(SegmentDictionaryConversion, ManyOrDisorderedSubSegmentsStayConsistent) {
  const SegmentDictionary dictionary = dictionaryOf(
      DictionaryBytes().code(kCode, 0, 0, 2).element(5, 1, 1, 500).element(5, 2, 0, 500));
  VXInrixTrafficInfo info = record(50);
  // The starts run from -100 to 1099, past both ends of the 1000 m chain. Every third sub-segment
  // is inverted, and the speeds run from 1 to 89.
  for (int i = 0; i < 100'000; ++i) {
    const int from = (i * 7919) % 1200 - 100;
    info.subSegments.push_back({from, from + (i % 3 == 0 ? -40 : 40), 1 + i % 89});
  }
  // A last sub-segment spans the whole int range at speed 255.
  info.subSegments.push_back({INT_MIN, INT_MAX, 255});
  std::vector<TrafficSegmentRecord> out;
  ASSERT_TRUE(dictionary.convertCode(info, out));
  // After merging, each segment's record must still hold one bucket more than splits, with every
  // split within 0 to 1.
  mergeSegmentRecords(out);
  ASSERT_EQ(out.size(), 2u);
  for (const TrafficSegmentRecord& made : out) {
    EXPECT_EQ(made.buckets.size(), made.splits.size() + 1);
    for (const float split : made.splits) {
      EXPECT_GE(split, 0.0f);
      EXPECT_LE(split, 1.0f);
    }
  }
}

}  // namespace
