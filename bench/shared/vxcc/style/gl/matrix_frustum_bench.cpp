/*
 * Times MatrixStack operations and Frustum tests, and counts heap allocations where that matters.
 * runMatrix does one operation before counting, so any allocation made on first use is left out.
 * The frustum benchmarks share one perspective frustum and the same 1,024 random boxes. The box
 * test through intersectsPoints is set beside a plain loop over one point at a time.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "shared/vxcc/style/gl/Frustum.h"
#include "shared/vxcc/style/gl/MatrixStack.h"

// Matrix operations and frustum tests, with the allocations seen after warm-up.
namespace {

template <typename Operation>
void runMatrix(benchmark::State& state, Operation operation) {
  MatrixStack stack;
  operation(stack);
  const std::size_t before = allocationCount();
  for (auto _ : state) {
    // The operation builds on the same stack on every pass, so translations and rotations pile up
    // on its current matrix instead of starting afresh.
    operation(stack);
    benchmark::DoNotOptimize(stack.top(kMatrixModelView));
  }
  state.counters["allocations"] = static_cast<double>(allocationCount() - before);
}

void BM_MatrixTranslate(benchmark::State& state) {
  runMatrix(state, [](MatrixStack& stack) { stack.translate(1.5f, -2.0f, 0.25f); });
}
BENCHMARK(BM_MatrixTranslate);

void BM_MatrixRotate(benchmark::State& state) {
  runMatrix(state, [](MatrixStack& stack) { stack.rotate(12.5f, 0.3f, 0.4f, 0.5f); });
}
BENCHMARK(BM_MatrixRotate);

void BM_MatrixMultiply(benchmark::State& state) {
  Matrix4 other = Matrix4::identity();
  other[12] = 3;
  other[5] = 0.999f;
  runMatrix(state, [&other](MatrixStack& stack) { stack.multiply(other); });
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixPushPop(benchmark::State& state) {
  runMatrix(state, [](MatrixStack& stack) {
    stack.push();
    stack.pop();
  });
}
BENCHMARK(BM_MatrixPushPop);

Frustum perspectiveFrustum() {
  MatrixStack stack;
  stack.matrixMode(kMatrixProjection);
  // The near plane is at 1 and the far plane at 500; the model-view is tilted 40 degrees about x
  // and moved 300 units along z.
  stack.frustum(-1, 1, -0.75f, 0.75f, 1, 500);
  stack.matrixMode(kMatrixModelView);
  stack.rotate(40, 1, 0, 0);
  stack.translate(0, 0, -300);
  Frustum frustum;
  stack.getMatrix(kMatrixProjection, frustum.projection.m.data());
  stack.getMatrix(kMatrixModelView, frustum.modelView.m.data());
  frustum.extractPlanes();
  return frustum;
}

void BM_FrustumExtractPlanes(benchmark::State& state) {
  Frustum frustum = perspectiveFrustum();
  for (auto _ : state) {
    frustum.extractPlanes();
    benchmark::DoNotOptimize(frustum.planes);
  }
}
BENCHMARK(BM_FrustumExtractPlanes);

std::vector<float> boxCorners(int boxes) {
  // Each box is 30 x 30 x 10, placed at a random x and y in [-400, 400]. Corner bits pick the far
  // side: bit 0 for x, bit 1 for y, bit 2 for z. For example, corner 5 is (x+30, y, 10). Each box
  // uses 24 floats.
  std::mt19937 random(5);
  std::uniform_real_distribution<float> position(-400, 400);
  std::vector<float> corners;
  for (int box = 0; box < boxes; ++box) {
    const float x = position(random);
    const float y = position(random);
    for (int corner = 0; corner < 8; ++corner) {
      corners.push_back(x + ((corner & 1) ? 30.0f : 0.0f));
      corners.push_back(y + ((corner & 2) ? 30.0f : 0.0f));
      corners.push_back((corner & 4) ? 10.0f : 0.0f);
    }
  }
  return corners;
}

void BM_FrustumContainsPoint(benchmark::State& state) {
  const Frustum frustum = perspectiveFrustum();
  const auto corners = boxCorners(1024);
  std::size_t index = 0;
  for (auto _ : state) {
    // Cycles through all 8,192 corners (24,576 floats / 3).
    const float* p = corners.data() + (index++ % (corners.size() / 3)) * 3;
    benchmark::DoNotOptimize(frustum.containsPoint(p[0], p[1], p[2]));
  }
}
BENCHMARK(BM_FrustumContainsPoint);

// Eight box corners, four at a time (the record's own test) ...
void BM_FrustumBoxFourAtATime(benchmark::State& state) {
  const Frustum frustum = perspectiveFrustum();
  const auto corners = boxCorners(1024);
  const std::size_t before = allocationCount();
  std::size_t box = 0;
  for (auto _ : state) {
    // box % 1024 times 24 gives the box's first float; for example, box 1025 starts at float 24.
    benchmark::DoNotOptimize(frustum.intersectsPoints(8, corners.data() + (box++ % 1024) * 24));
  }
  // One box counts as one item per iteration.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["allocations"] = static_cast<double>(allocationCount() - before);
}
BENCHMARK(BM_FrustumBoxFourAtATime);

// ... against the plain loop over one point at a time.
int intersectsOneByOne(const Frustum& frustum, int n, const float* points) {
  // Returns 0 as soon as some plane has all n points on or behind it, and 1 otherwise. A box whose
  // corners fall outside different planes therefore still counts as intersecting.
  for (const auto& plane : frustum.planes) {
    int outside = 0;
    for (int index = 0; index < n; ++index) {
      const float* p = points + index * 3;
      // The negated test also counts a NaN distance as outside.
      if (!(plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3] > 0.0f)) {
        ++outside;
      }
    }
    if (outside == n) {
      return 0;
    }
  }
  return 1;
}

void BM_FrustumBoxOneByOne(benchmark::State& state) {
  const Frustum frustum = perspectiveFrustum();
  const auto corners = boxCorners(1024);
  std::size_t box = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(intersectsOneByOne(frustum, 8, corners.data() + (box++ % 1024) * 24));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FrustumBoxOneByOne);

}  // namespace
