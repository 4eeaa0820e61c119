/*
 * Tests how uniform holders store values without a GL context: how many components set copies,
 * when a holder is marked for sending, how pointer holders are repointed, and how floats are
 * converted into integer holders. The state is forced by hand before each set or update, so the
 * test can see whether the call changed the mark.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "shared/vxcc/style/gl/UniformHolders.h"

// Storing values needs no GL: set and update only copy and mark.
namespace {

using namespace opengl;
using namespace opengl::detail;

// A holder of signed bytes, a value type the built-in programs do not use.
class ByteHolder final : public IUniform {
 public:
  // Two components of GL_BYTE, with data pointing at the holder's own array; apply does nothing,
  // so no GL is needed.
  ByteHolder() : IUniform(2, GL_BYTE) { data = values; }
  void apply() override {}
  int8_t values[2] = {};
};

TEST(UniformHolderTest, CopiesAtMostItsComponents) {
  UniformA<float, 2> pair;
  const float source[] = {1.5f, 2.5f, 3.5f, 4.5f};
  pair.state = IUniform::kUpToDate;
  // A count of 0 copies nothing and keeps the state, as does a null source with count 4 below.
  pair.set(source, 0);
  EXPECT_EQ(pair.state, IUniform::kUpToDate);
  EXPECT_FLOAT_EQ(static_cast<float*>(pair.data)[0], 0.0f);
  pair.set(static_cast<const float*>(nullptr), 4);
  EXPECT_EQ(pair.state, IUniform::kUpToDate);
  // Four source values go into a two-component holder, so only the first two are copied, and the
  // change marks it kSendOnce.
  pair.set(source, 4);
  EXPECT_FLOAT_EQ(static_cast<float*>(pair.data)[0], 1.5f);
  EXPECT_FLOAT_EQ(static_cast<float*>(pair.data)[1], 2.5f);
  EXPECT_EQ(pair.state, IUniform::kSendOnce);

  UniformA<float, 4> four;
  // Only two of the four components are given, so the rest keep their zero.
  four.set(source, 2);
  EXPECT_FLOAT_EQ(static_cast<float*>(four.data)[1], 2.5f);
  EXPECT_FLOAT_EQ(static_cast<float*>(four.data)[2], 0.0f);
}

TEST(UniformHolderTest, OnlyAChangeMarksTheHolder) {
  Uniform<float> value;
  const float one = 1.0f;
  value.set(&one, 1);
  value.state = IUniform::kUpToDate;
  value.set(&one, 1);
  EXPECT_EQ(value.state, IUniform::kUpToDate);
  // Setting an equal value marks nothing, and update with the same value reports false.
  EXPECT_FALSE(value.update(&one, 1));
  const float two = 2.0f;
  EXPECT_TRUE(value.update(&two, 1));
  EXPECT_EQ(value.state, IUniform::kSendOnce);
  // A change seen earlier still counts.
  EXPECT_TRUE(value.update(&two, 1));
  // kSendAlways survives a set, so a set never lowers the mark to kSendOnce.
  value.state = IUniform::kSendAlways;
  value.set(&one, 1);
  EXPECT_EQ(value.state, IUniform::kSendAlways);
}

TEST(UniformHolderTest, PointerHoldersAreRepointedAndMarked) {
  const float first[4] = {1, 2, 3, 4};
  const float same[4] = {1, 2, 3, 4};
  UniformP<float, 4> colour(first, 1);
  colour.state = IUniform::kUpToDate;
  // The pointer is replaced even though the contents are equal, and the holder is still marked.
  colour.set(same, 1);
  EXPECT_EQ(colour.data, same);
  EXPECT_EQ(colour.state, IUniform::kSendOnce);
  EXPECT_EQ(colour.valueType, IUniform::kPointerValue);

  UniformMatrixP<float, 4> unset(nullptr, 1);
  EXPECT_EQ(unset.data, nullptr);
  // Nothing to read: nothing is sent (no GL call is made without a context either way).
  unset.apply();
  unset.set(static_cast<const float*>(nullptr), 1);
  EXPECT_EQ(unset.data, nullptr);
}

TEST(UniformHolderTest, FloatsIntoIntegersSaturate) {
  struct Case {
    float value;
    int expected;
  };
  // Floats are truncated toward zero, NaN becomes 0, and values out of range, infinity included,
  // saturate to INT_MAX or INT_MIN.
  const Case cases[] = {{2.9f, 2},
                        {-2.9f, -2},
                        {std::numeric_limits<float>::quiet_NaN(), 0},
                        {1e20f, INT_MAX},
                        {-1e20f, INT_MIN},
                        {std::numeric_limits<float>::infinity(), INT_MAX}};
  for (const Case& c : cases) {
    Uniform<int> holder;
    holder.set(&c.value, 1);
    EXPECT_EQ(*static_cast<int*>(holder.data), c.expected) << c.value;
  }
  ByteHolder bytes;
  const float values[] = {2.9f, -7.5f};
  bytes.set(values, 2);
  EXPECT_EQ(bytes.values[0], 2);
  EXPECT_EQ(bytes.values[1], -7);
  const int wide[] = {300, -1};
  // Integer sources are narrowed by plain conversion rather than saturated, so 300 becomes
  // whatever static_cast<int8_t> gives, not 127.
  bytes.set(wide, 2);
  EXPECT_EQ(bytes.values[0], static_cast<int8_t>(300));
}

}  // namespace
