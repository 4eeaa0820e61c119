// The globe border file's reader: hand files of every count the format can hold or claim.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "shared/vxcc/render/passes/GlobeBorders.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

// Builds border files by hand in little-endian order: a 32-bit polyline count N, then for each
// polyline two 32-bit header words, the second being its point count M, followed by M points of
// three floats each.
class BorderBytes {
 public:
  // The low byte goes first, so 0x01020304 is appended as 04 03 02 01.
  BorderBytes& word(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
      bytes_.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
    }
    return *this;
  }
  // Copying the float's bit pattern into a word keeps NaN and the infinities exactly as written.
  BorderBytes& point(float x, float y, float z) {
    for (const float value : {x, y, z}) {
      uint32_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      word(bits);
    }
    return *this;
  }
  // A polyline of `points` points (i, 2i, 3i).
  BorderBytes& polyline(uint32_t points) {
    // A header with a fixed first word, then the point count; polyline(4) takes 8 + 4 × 12 = 56
    // bytes.
    word(0xDEADBEEF).word(points);
    for (uint32_t i = 0; i < points; ++i) {
      point(static_cast<float>(i), 2.0f * static_cast<float>(i), 3.0f * static_cast<float>(i));
    }
    return *this;
  }
  // Drops bytes from the end so that the file stops partway through a record; `bytes` must not be
  // larger than what is already written.
  BorderBytes& cut(std::size_t bytes) {
    bytes_.resize(bytes_.size() - bytes);
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Reduces the parse result to point counts per polyline, so one vector comparison checks a whole
// case.
std::vector<std::size_t> sizesOf(const std::vector<GlobeBorders::Polyline>& polylines) {
  std::vector<std::size_t> sizes;
  for (const auto& polyline : polylines) {
    sizes.push_back(polyline.size());
  }
  return sizes;
}

TEST(GlobeBordersTest, ParsesWholePolylinesOnly) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<std::size_t> sizes;
  };
  // Each expected list holds only the polylines whose header and every point fit. Cutting 6 bytes
  // from the last point of polyline(5) keeps {4}. A lone extra word after two polylines is half a
  // header and keeps {4, 5}. An N of 1 stops after the first of two written polylines.
  const std::vector<Case> cases{
      {"0 bytes", {}, {}},
      {"3 bytes", {1, 0, 0}, {}},
      {"N = 0", BorderBytes().word(0).polyline(3).bytes(), {}},
      {"N = -1", BorderBytes().word(0xFFFFFFFF).polyline(3).bytes(), {}},
      {"N = 2^31 - 1 in 12 bytes", BorderBytes().word(0x7FFFFFFF).word(0).word(0).bytes(), {0}},
      {"M = 0 and M = 1", BorderBytes().word(2).polyline(0).polyline(1).bytes(), {0, 1}},
      {"M = 2^30",
       BorderBytes().word(2).polyline(2).word(0).word(1u << 30).point(1, 2, 3).bytes(),
       {2}},
      {"M = 2^32 - 1", BorderBytes().word(1).word(0).word(0xFFFFFFFF).point(1, 2, 3).bytes(), {}},
      {"cut inside a point", BorderBytes().word(3).polyline(4).polyline(5).cut(6).bytes(), {4}},
      {"cut inside a header",
       BorderBytes().word(3).polyline(4).polyline(5).word(0).bytes(),
       {4, 5}},
      {"N smaller than the file", BorderBytes().word(1).polyline(2).polyline(2).bytes(), {2}},
      {"NaN and infinities",
       BorderBytes().word(1).word(0).word(2).point(kNaN, kInf, -kInf).point(1, 1, 1).bytes(),
       {2}},
  };
  for (const Case& c : cases) {
    // Tags any failure with the case name, since every case shares the one assertion below.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sizesOf(GlobeBorders::parse(c.bytes.data(), c.bytes.size())), c.sizes);
  }
}

TEST(GlobeBordersTest, KeepsPointsAndNonFiniteCoordinatesAsWritten) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const auto bytes = BorderBytes()
                         .word(1)
                         .word(7)
                         .word(2)
                         .point(1.5f, -2.5f, 6553600.0f)
                         .point(std::nanf(""), kInf, -kInf)
                         .bytes();
  const auto polylines = GlobeBorders::parse(bytes.data(), bytes.size());
  ASSERT_EQ(polylines.size(), 1u);
  // Equality with 6553600 shows that coordinates come back unscaled and unrounded.
  EXPECT_EQ(polylines[0][0], (GlobeBorders::Point{1.5f, -2.5f, 6553600.0f}));
  EXPECT_TRUE(std::isnan(polylines[0][1][0]));
  EXPECT_EQ(polylines[0][1][1], kInf);
  EXPECT_EQ(polylines[0][1][2], -kInf);
}

TEST(GlobeBordersTest, ParsesTenMegabytesOfPolylines) {
  BorderBytes file;
  constexpr uint32_t kPolylines = 800;
  file.word(kPolylines);
  for (uint32_t i = 0; i < kPolylines; ++i) {
    file.polyline(1100);
  }
  // 4 + 800 × (8 + 1100 × 12) = 10,566,404 bytes, which is over the ten-million floor.
  ASSERT_GT(file.bytes().size(), 10u * 1000u * 1000u);
  const auto polylines = GlobeBorders::parse(file.bytes().data(), file.bytes().size());
  ASSERT_EQ(polylines.size(), kPolylines);
  // The last point of polyline(1100) has i = 1099, which gives (1099, 2198, 3297).
  EXPECT_EQ(polylines.back().back(), (GlobeBorders::Point{1099.0f, 2198.0f, 3297.0f}));
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Truncation makes each write replace the whole file, so a shorter file leaves no stale tail
  // from the one before.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

TEST(GlobeBordersTest, TriesAgainUntilSomethingLoadsThenKeepsIt) {
  ScratchFolder folder;
  GlobeBorders borders(folder.path() + "/");
  // The path is the folder passed to the constructor joined with the file name borders.p3d.
  EXPECT_EQ(borders.path(), folder / "borders.p3d");
  // Missing, then holding no polyline: each globe frame tries again.
  EXPECT_FALSE(borders.ensureLoaded());
  writeFile(borders.path(), BorderBytes().word(0).bytes());
  EXPECT_FALSE(borders.ensureLoaded());
  writeFile(borders.path(), BorderBytes().word(1).polyline(2).bytes());
  EXPECT_TRUE(borders.ensureLoaded());
  // Loaded once: a later change of the file is not seen.
  writeFile(borders.path(), BorderBytes().word(2).polyline(3).polyline(3).bytes());
  EXPECT_TRUE(borders.ensureLoaded());
  // Only the first successful load is kept (one polyline of 2 points), not the two polylines of 3
  // written afterwards.
  EXPECT_EQ(sizesOf(borders.polylines()), (std::vector<std::size_t>{2}));
}

}  // namespace
