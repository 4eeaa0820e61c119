/*
 * Exercises VertexBatch::appendStrip, which joins a source strip onto a destination strip. Each
 * vertex has three position floats, two texture floats and four colour bytes. A join repeats the
 * destination's last vertex and the source's first, so the strips meet through degenerate
 * triangles, and returns 1. A refused join returns 0 and leaves the destination unchanged.
 */
#include "shared/vxcc/items/texts/VertexBatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

VertexBatch oneVertex(float x, uint8_t colour) {
  VertexBatch batch;
  batch.positions = {x, x + 1.0f, x + 2.0f};
  batch.textureCoordinates = {x * 0.1f, x * 0.2f};
  batch.colours = {colour, colour, colour, 255};
  return batch;
}

TEST(VertexBatch, OneVertexOntoOneGivesFourWithTheDegenerateRepeats) {
  VertexBatch destination = oneVertex(1.0f, 10);
  const VertexBatch source = oneVertex(5.0f, 20);
  // Destination vertex 1 and source vertex 5 each appear twice, so 3 floats become 12. Texture
  // index 2 is the repeated 0.1 and index 4 is the source's 5 × 0.1.
  ASSERT_EQ(VertexBatch::appendStrip(destination, source), 1);
  EXPECT_EQ(destination.positions, (std::vector<float>{1, 2, 3, 1, 2, 3, 5, 6, 7, 5, 6, 7}));
  EXPECT_EQ(destination.textureCoordinates.size(), 8u);
  EXPECT_FLOAT_EQ(destination.textureCoordinates[2], 0.1f);
  EXPECT_FLOAT_EQ(destination.textureCoordinates[4], 0.5f);
  EXPECT_EQ(destination.colours, (std::vector<uint8_t>{10, 10, 10, 255, 10, 10, 10, 255, 20, 20, 20,
                                                       255, 20, 20, 20, 255}));
}

// The same batch used as both destination and source joins as two copies of it would.
TEST(VertexBatch, JoinsOntoItself) {
  VertexBatch batch = oneVertex(1.0f, 10);
  ASSERT_EQ(VertexBatch::appendStrip(batch, batch), 1);
  EXPECT_EQ(batch.positions.size(), 12u);
  EXPECT_EQ(batch.colours.size(), 16u);
}

TEST(VertexBatch, RefusalsChangeNothing) {
  const struct {
    const char* name;
    void (*spoil)(VertexBatch& destination, VertexBatch& source);
  } cases[] = {
      {"source colours onto none", [](VertexBatch& d, VertexBatch&) { d.colours.clear(); }},
      {"no colours on either",
       [](VertexBatch& d, VertexBatch& s) {
         d.colours.clear();
         s.colours.clear();
       }},
      {"three colour bytes", [](VertexBatch&, VertexBatch& s) { s.colours.pop_back(); }},
      {"two position floats", [](VertexBatch& d, VertexBatch&) { d.positions.pop_back(); }},
      {"no source positions", [](VertexBatch&, VertexBatch& s) { s.positions.clear(); }},
      {"one texture float", [](VertexBatch&, VertexBatch& s) { s.textureCoordinates.pop_back(); }},
      {"no destination texture",
       [](VertexBatch& d, VertexBatch&) { d.textureCoordinates.clear(); }},
  };
  for (const auto& c : cases) {
    VertexBatch destination = oneVertex(1.0f, 10);
    VertexBatch source = oneVertex(5.0f, 20);
    // Each case breaks one array so it no longer holds whole vertices or matches the other side's
    // layout. The copy taken before the call shows nothing was written.
    c.spoil(destination, source);
    const VertexBatch before = destination;
    EXPECT_EQ(VertexBatch::appendStrip(destination, source), 0) << c.name;
    EXPECT_EQ(destination.positions, before.positions) << c.name;
    EXPECT_EQ(destination.textureCoordinates, before.textureCoordinates) << c.name;
    EXPECT_EQ(destination.colours, before.colours) << c.name;
  }
  VertexBatch destination = oneVertex(1.0f, 10);
  // With 0 as the third argument the call also returns 0 and the single vertex stays.
  EXPECT_EQ(VertexBatch::appendStrip(destination, oneVertex(2.0f, 0), 0), 0);
  EXPECT_EQ(destination.positions.size(), 3u);
}

}  // namespace
